#include "reader/picture_data.h"

#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

int NextRawByte(PictureState& p) {
    if (p.binary_left <= 0) return -1;
    --p.binary_left;
    int byte = InByte();
    if (byte == -1) p.binary_left = 0;
    return byte;
}

// A backslash inside hexadecimal data. The letters of a control word would otherwise be
// taken for digits; \bin switches to raw bytes. True when the data continues raw.
bool ReadControlWordInData(RtfReader& r) {
    int c = NextRtfByte();
    if (!IsLetter(c)) return false;  // a control symbol, or the end of the input
    UnreadByte(c);
    if (ReadKeywordId(r) == kw::kBin) {
        StartBinaryRun(r, ReadRtfNumberLoose());
        return true;
    }
    DropKeywordParameter();
    return false;
}

// A byte queue stops at 2 GiB; a megabyte is left for the record's frame and the paragraph
// around it.
constexpr int64_t kRealLimit = (kQueueMostBytes - (int64_t{1} << 20)) / 2;
int64_t g_limit = kRealLimit;

constexpr int32_t kSpoolBlock = 1 << 16;

}  // namespace

int64_t PictureByteLimit() {
    return g_limit;
}

void SetPictureByteLimit(int64_t bytes) {
    g_limit = bytes > 0 ? bytes : kRealLimit;
}

ByteSource LimitedPictureSource(RtfReader& r, bool& too_large) {
    too_large = false;
    return [&r, &too_large, count = int64_t{0}]() mutable {
        if (too_large) return -1;
        int byte = ReadPictureByte(r);
        if (byte < 0) return -1;
        if (++count > PictureByteLimit()) {
            too_large = true;
            return -1;
        }
        return byte;
    };
}

void NotePictureTooLarge() {
    Warn(kExitWarningPartial, why::kPictureTooLarge);
}

int SpoolPictureData(RtfReader& r, bool& too_large) {
    too_large = false;
    // Raw data says its size at once.
    if (r.pictures.binary && r.pictures.binary_left > PictureByteLimit()) {
        too_large = true;
        NotePictureTooLarge();
        return -1;
    }
    int queue = QueueNew(kSpoolBlock);
    if (queue < 0) return -1;
    ByteSource source = LimitedPictureSource(r, too_large);
    for (int byte = source(); byte >= 0; byte = source())
        QueuePut(byte, queue);
    if (!too_large) return queue;
    QueueFree(queue);
    NotePictureTooLarge();
    return -1;
}

void StartBinaryRun(RtfReader& r, int32_t n) {
    r.pictures.binary = true;
    r.pictures.binary_left = n > 0 ? n : 0;
}

void SkipUndeliveredBinary(RtfReader& r) {
    PictureState& p = r.pictures;
    if (p.binary) SkipRawBytes(p.binary_left);
    p.binary = false;
    p.binary_left = 0;
}

int ReadPictureByte(RtfReader& r) {
    PictureState& p = r.pictures;
    if (p.binary) return NextRawByte(p);
    int high = -1;
    for (;;) {
        int c = NextRtfByte();
        switch (c) {
            case -1:
                return -1;
            case '}':
                UnreadByte(c);
                return -1;
            case '{':
                // A destination inside the data ({\*\blipuid ...}) holds no picture bytes.
                SkipGroupContent();
                if (InByte() != '}') return -1;
                continue;
            case '\\':
                if (ReadControlWordInData(r)) return NextRawByte(p);
                continue;
            default:
                break;
        }
        int digit = HexDigitValue(c);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
            continue;
        }
        return high * 16 + digit;
    }
}

ByteSource PictureByteSource(RtfReader& r) {
    return [&r] { return ReadPictureByte(r); };
}

}  // namespace pvx::rtf
