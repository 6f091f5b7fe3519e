#include "reader/unconverted.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// The record carries raw RTF up to its RS: a frame byte in it would end the record or open
// a forged one, so those are left out.
void PutRaw(int c) {
    if (!IsFrameByte(c)) OutByte(c);
}

// After a backslash: a control symbol is copied whole, so that an escaped brace counts no
// group; \bin with its raw data is left out, the data being no text.
void CopyControl() {
    int c = NextRtfByte();
    if (c == -1) return;
    if (!IsLetter(c)) {
        PutRaw('\\');
        PutRaw(c);
        return;
    }
    UnreadByte(c);
    ControlWordArea word;
    ReadWordLetters(word, NextRtfByteBlank);
    if (LookUpWord(word) == kw::kBin) {
        SkipRawBytes(ReadRtfNumberLoose());
        return;
    }
    PutRaw('\\');
    for (int i = 0; i < word.length; ++i)
        PutRaw(static_cast<unsigned char>(word.letters[i]));
    // Its number, and a line end behind it as the blank that delimits it.
    int next = NextRtfByteBlank();
    while (IsDigit(next) || next == '-') {
        PutRaw(next);
        next = NextRtfByteBlank();
    }
    if (next == ' ')
        PutRaw(next);
    else if (next != -1)
        UnreadByte(next);
}

}  // namespace

void SkipDestination(RtfReader&, int id) {
    const char* name = RtfKeywordName(id);
    CodeBegin(codes::UnconvertedGroup);
    OutByte('{');
    OutByte('\\');
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p)
        PutRaw(static_cast<unsigned char>(*p));
    int depth = 1;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (c == '\\') {
            CopyControl();
            continue;
        }
        PutRaw(c);
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            UnreadByte(c);
            break;
        }
    }
    CodeEnd();
}

int PassDestination(RtfReader& r, int id, int) {
    SkipDestination(r, id);
    return 0;
}

}  // namespace pvx::rtf
