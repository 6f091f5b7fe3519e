#include "reader_state.h"

#include "cfb_read.h"
#include "pvx/cache.h"
#include "pvx/run.h"
#include "tables.h"

namespace word6::reader {
namespace {

// Read for every character, so kept plainly rather than per run: the document routine sets
// them afresh at the start of every run (ReadWord6Fib the header values, the routine the
// stream and file), and Word6Cleanup forgets the stream and file.
struct Open {
    Word6DocInfo doc;
    int stream = -1;
    int file = -1;
};
Open g_open;

void CloseTables() {
    CloseSectionTable();
    CloseParagraphPropertyPages();
    CloseCharacterPropertyPages();
    CloseStyleCaches();
    CloseFontTable();
    // The piece table's caches go with the others, whichever way the run ends.
    ClosePieceTable();
}

}  // namespace

Word6DocInfo& Doc() {
    return g_open.doc;
}

int& DocStream() {
    return g_open.stream;
}

int& DocFile() {
    return g_open.file;
}

int64_t ReadStreamAt(int64_t offset, void* buffer, int64_t count) {
    int stream = DocStream();
    if (stream < 0 || offset < 0 || count <= 0) return 0;
    int64_t size = cfb::CfbReadSize(stream);
    if (offset >= size) return 0;
    if (count > size - offset) count = size - offset;
    cfb::CfbReadSeek(stream, offset);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int chunk = static_cast<int>(std::min<int64_t>(count - done, 1 << 20));
        int got = cfb::CfbReadBytes(stream, out + done, chunk);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int32_t MainTextEnd() {
    return Doc().fcMin + Doc().ccpText;
}

void Word6Abort(int code) {
    CloseTables();
    if (code == pvx::kExitSuccess) {
        int recorded = pvx::RecordedExitCode();
        pvx::ExitConverter(pvx::IsWarning(recorded) ? recorded : pvx::kExitSuccess);
    }
    if (pvx::IsWarning(code)) pvx::ExitConverter(code);
    pvx::AbortConverter(code);
    pvx::ExitConverter(code);
}

void Word6AbortCallback(int code) {
    Word6Abort(code);
}

int Word6Cleanup() {
    CloseTables();
    FreeAssocStrings();
    Open& open = g_open;
    if (open.file >= 0) {
        cfb::CfbReadClose(open.file);
        open.file = -1;
        open.stream = -1;
    }
    return 0;
}

}  // namespace word6::reader
