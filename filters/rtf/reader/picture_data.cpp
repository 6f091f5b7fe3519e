#include "reader/picture_data.h"

#include "pvx/stream.h"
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

}  // namespace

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
