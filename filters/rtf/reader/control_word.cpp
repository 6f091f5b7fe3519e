#include "reader/control_word.h"

#include <string_view>

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/dispatch.h"
#include "reader/double_byte.h"
#include "reader/number_text.h"
#include "reader/paragraph.h"
#include "reader/pending.h"
#include "reader/skip_group.h"
#include "reader/tab_stops.h"
#include "reader/tokenizer.h"
#include "reader/unicode.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// \template names a file; its name runs to a blank, a brace or a lone backslash, and a
// doubled backslash inside it belongs to it.
void DropTemplateName() {
    NextRtfByte();
    for (;;) {
        int c = NextRtfByte();
        if (c == -1 || c == kBlank) return;
        if (c == '{' || c == '}') {
            UnreadByte(c);
            return;
        }
        if (c != '\\') continue;
        int next = NextRtfByte();
        if (next == '\\') continue;
        if (next != -1) UnreadByte(next);
        UnreadByte('\\');
        return;
    }
}

// \listtext, like \pntext, begins a list item's number text, unless it waits for its
// paragraph's properties.
void BeginListText(RtfReader& r) {
    if (HoldNumberText(r)) return;
    BeginNumberText(r);
    DropKeywordParameter();
}

// Words that came after the keyword table and are read all the same.
struct LaterWord {
    std::string_view letters;
    void (*read)(RtfReader& r);
};

constexpr LaterWord kLaterWords[] = {
    {"u", ReadUnicodeCharacter},
    {"uc", SetUnicodeSkip},
    {"ansicpg", SetAnsiCodePage},
    {"listtext", BeginListText},
};

// A word the table does not know loses its number and one byte behind it, unless that byte
// starts the next control word or a group.
void DropUnknownWord(RtfReader& r) {
    const ControlWordArea& word = r.word;
    std::string_view letters(word.letters, static_cast<size_t>(word.length));
    for (const LaterWord& later : kLaterWords) {
        if (!word.overlong && later.letters == letters) {
            later.read(r);
            return;
        }
    }
    int next = DropParameterDigits();
    if (next == '\\' || next == '{' || next == '}') UnreadByte(next);
}

void ReadWord(RtfReader& r) {
    ReadWordLetters(r.word, NextRtfByteBlank);
    int id = LookUpWord(r.word);
    if (id < 0) {
        DropUnknownWord(r);
        return;
    }
    if (const RtfDispatchRow* row = FindDispatchRow(id)) {
        row->handler(r, id, row->code);
        return;
    }
    if (id == kw::kTemplate) {
        DropTemplateName();
        return;
    }
    // The number text's own words are read as document text; only its \pard is held back.
    if (id == kw::kPntext) {
        if (HoldNumberText(r)) return;
        BeginNumberText(r);
    }
    DropKeywordParameter();
}

// \*: a destination the reader knows is read as if the \* were absent; an unknown one is
// dropped whole.
void ReadStarredDestination(RtfReader& r) {
    int c = NextRtfByteBlank();
    if (c != '\\') {
        if (c != -1) UnreadByte(c);
        return;
    }
    ReadWordLetters(r.word, NextRtfByteBlank);
    if (LookUpWord(r.word) >= 0) {
        UnreadWordLetters(r.word);
        UnreadByte('\\');
        return;
    }
    SkipGroupContent();
}

void WriteSymbolText(RtfReader& r, int c) {
    FlushIfPending(r);
    r.doc.line_width += CharWidth(c);
    OutByte(c);
}

}  // namespace

int ReadControlWord(RtfReader& r) {
    int c = InByte();
    if (c == -1) return 0;
    if (IsLetter(c)) {
        UnreadByte(c);
        ReadWord(r);
        return 0;
    }
    switch (c) {
        case '{':
        case '}':
        case '\\':
            WriteSymbolText(r, c);
            break;
        case '~':
            FlushIfPending(r);
            CodeBare(codes::HardSpace);
            break;
        case '-':
            FlushIfPending(r);
            CodeBare(codes::SoftHyphen);
            break;
        case '_':
            FlushIfPending(r);
            CodeBare(codes::HardHyphen);
            break;
        case '\'':
            WriteDocumentByte(r, true, 0);
            break;
        case '\t':
            FlushIfPending(r);
            TabCharacter(r, kw::kTab, 0);
            break;
        case '*':
            ReadStarredDestination(r);
            break;
        case ':':
            OutByte(':');
            SkipRtfDelimiter();
            break;
        case '\r':
        case '\n':
            EndParagraph(r, kw::kPar, codes::HardReturn);
            break;
        default:
            // Both characters are text; a byte that is no plain character goes the way of
            // every such byte of the document, so it can never stand raw in the stream.
            OutByte('\\');
            if (c >= 32 && c < 128)
                OutByte(c);
            else
                WriteDocumentByte(r, false, c);
            break;
    }
    return 0;
}

}  // namespace pvx::rtf
