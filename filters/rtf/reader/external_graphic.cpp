// \NeXTGraphic: a picture the document keeps in a file of its own. The file name follows the
// keyword, then \width and \height; the picture routines find the file (only where a
// document may name one) and convert it.
#include <string>

#include "pvx/pictures.h"
#include "pvx/stream.h"
#include "reader/pending.h"
#include "reader/pictures.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr size_t kNameKept = 1001;
constexpr int kSizeWords = 2;
// A PictureHeader value is a 16-bit word.
constexpr int kLargestSize = 0xFFFF;

// A backslash followed by up to three more stands for one: the name may come with its
// backslashes doubled once or twice.
void DropDoubledBackslashes() {
    for (int more = 0; more < 3; ++more) {
        int c = NextRtfByte();
        if (c != '\\') {
            if (c != -1) UnreadByte(c);
            return;
        }
    }
}

// The name runs from its first non-blank to a blank (consumed) or a brace (given back).
// Returns the character that ended it, or -1 at the end of the input.
int ReadGraphicName(std::string& name) {
    int c = NextRtfByte();
    while (c == kBlank)
        c = NextRtfByte();
    for (;; c = NextRtfByte()) {
        if (c == -1 || c == kBlank) return c;
        if (c == '{' || c == '}') {
            UnreadByte(c);
            return c;
        }
        if (c == '\\') DropDoubledBackslashes();
        if (name.size() < kNameKept) name.push_back(static_cast<char>(c));
    }
}

// Up to two of \width and \height; any other control word is given back whole and ends the
// list, as does any other character.
void ReadGraphicSizes(RtfReader& r, int32_t& width, int32_t& height) {
    for (int words = 0; words < kSizeWords; ++words) {
        int c = NextRtfByte();
        if (c != '\\') {
            if (c != -1) UnreadByte(c);
            return;
        }
        int id = ReadKeywordId(r);
        if (id != kw::kWidth && id != kw::kHeight) {
            UnreadKeywordLetters(r);
            UnreadByte('\\');
            return;
        }
        int n = ReadTwips();
        if (n > 0) (id == kw::kWidth ? width : height) = n < kLargestSize ? n : kLargestSize;
    }
}

}  // namespace

int ReadExternalGraphic(RtfReader& r, int, int) {
    ReadRtfNumber();
    FlushIfPending(r);
    std::string name;
    int ended = ReadGraphicName(name);
    if (name.empty()) return 0;
    if (ended == kBlank) {
        int c = NextRtfByte();
        while (c == kBlank)
            c = NextRtfByte();
        if (c != -1) UnreadByte(c);
    }
    int32_t width = 0;
    int32_t height = 0;
    ReadGraphicSizes(r, width, height);
    PictureInfo info;
    info.kind = kPictureUnknown;
    info.width = width;
    info.height = height;
    EmitPictureFile(info, name.c_str(), 1);
    return 0;
}

}  // namespace pvx::rtf
