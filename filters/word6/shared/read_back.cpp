// Parameters read back from a byte queue the Word 6 reader holds output in, or from the run's
// input. Values accumulate in 32 bits, wrapping as the old code's did.
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"

namespace word6::reader {
namespace {

// Reads parameters byte by byte from a queue or the run's input, with the source number choosing
// between them on each read and put-back. A unit separator is consumed with its value, but a
// record separator is put back, so the caller still sees where the record ends.
int Get(int source) {
    return source == kRunInput ? pvx::InByte() : pvx::QueueGet(source);
}

void Unget(int byte, int source) {
    if (source == kRunInput)
        pvx::UnreadByte(byte);
    else
        pvx::QueueUnget(byte, source);
}

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Bytes that are not digits are skipped, a minus sign included, so "-5" reads as 5. A parameter
// without digits gives -1.
int32_t ReadDecimalFrom(int source) {
    uint32_t value = 0;
    bool digit = false;
    for (;;) {
        int c = Get(source);
        if (c == -1 || c == pvx::kUs || c == pvx::kRs) {
            if (c == pvx::kRs) Unget(c, source);
            return digit ? static_cast<int32_t>(value) : -1;
        }
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint32_t>(c - '0');
            digit = true;
        }
    }
}

int32_t ReadHexFrom(int source) {
    uint32_t value = 0;
    bool digit = false;
    for (;;) {
        int c = Get(source);
        if (c == -1) return digit ? static_cast<int32_t>(value) : -1;
        // Unlike the decimal reader, an empty parameter ended by a unit separator gives 0 here,
        // not -1.
        if (c == pvx::kUs) return static_cast<int32_t>(value);
        if (c == pvx::kRs) {
            Unget(c, source);
            return digit ? static_cast<int32_t>(value) : -1;
        }
        int v = HexDigit(c);
        if (v >= 0) {
            value = value * 16 + static_cast<uint32_t>(v);
            digit = true;
        }
    }
}

// Starts at depth 1 because the record's own opening has already been read; nested records are
// skipped with it, and the end of the source stops the loop too.
int SkipRecordFrom(int source) {
    int64_t depth = 1;
    for (;;) {
        int c = Get(source);
        if (c == -1) return 0;
        if (c == pvx::kEsc) ++depth;
        if (c == pvx::kRs && --depth <= 0) return 0;
    }
}

}  // namespace word6::reader
