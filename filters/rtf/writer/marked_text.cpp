// Marked text (contents, index and authorities entries) and index entries.
//
// An entry is a "\tc" or "\xe" group holding the entry's own text, hidden: readers show nothing
// of such a group, so the document text the entry marks follows it outside the group, visible.
// While the entry's text is copied the group is open, and records that entries may hold are
// converted inside it; any other record ends it. An entry without a text of its own takes the
// text it marks, read ahead up to its end record and given back.
#include "writer/marked_text.h"

#include <algorithm>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_keywords.h"
#include "writer/char_attributes.h"
#include "writer/characters.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/wrapped_text.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

using namespace codes;

// The records that marked text may hold: characters, attributes, tabs and line ends.
constexpr int kMarkedTextRecords[] = {
    AdvanceToNextStop, DecimalTab,         HardHyphen,       SoftHyphen,
    FontChange,        CrossReference,     DateTime,         ItalicOff,
    UnconvertedGroup,  Language,           ColorOn,          ColorOff,
    HardHyphenLineEnd, SoftHyphenLineEnd,  HardReturn,       SoftReturn,
    OutlineOn,         OutlineOff,         RedlineOn,        RedlineOff,
    UnderlineOn,       UnderlineOff,       UnderlineMode,    LineBreak,
    StrikeoutOn,       StrikeoutOff,       ItalicOn,         SoftHyphenPageEnd,
    OutlineToggle,     ShadowOn,           ShadowOff,        SpaceMark,
    HardSpace,         LetterSpacingOn,    LetterSpacingOff, SubscriptOff,
    SubscriptOn,       SmallCapsOn,        SmallCapsOff,     ExtendedCharacter,
    CodePageCharacter, SuperscriptOff,     SuperscriptOn,    BoldOn,
    BoldOff,           MarkedTextEnd,      AllCapsOn,        AllCapsOff,
    DoubleUnderlineOn, DoubleUnderlineOff, ControlCharacter,
};
static_assert(std::size(kMarkedTextRecords) == 51);

constexpr int kContentsLast = 15;
constexpr int kIndexFirst = 32;
constexpr int kIndexLast = 63;
constexpr int kAuthorities = 64;
constexpr int kLevelMarks = 3;

enum class CopyEnd { RecordEnd, OtherRecord };
enum class UsMeans { LevelMark, Nothing, Blank };

int Peek() {
    int byte = InByte();
    if (byte != -1) UnreadByte(byte);
    return byte;
}

void WriteEntryChar(int c) {
    // A byte from 128 on is a code page 437 character, which the output set may lack.
    if (c >= 128) {
        WriteTextChar(OutputCharOf(kCodePage437, c));
        return;
    }
    if (c < 32) return;
    if (c == '\\' || c == '{' || c == '}') OutRtfByte('\\');
    OutRtfText(c);
}

void WriteLevelMark() {
    OutRtfByte('\\');
    OutRtfByte(':');
}

// The entry's text parameter into the open group, up to the record's RS (left unread) or a
// nested record that marked text may not hold (its ESC left unread).
CopyEnd CopyEntryText(UsMeans us) {
    for (;;) {
        int byte = InByte();
        if (byte == -1) return CopyEnd::RecordEnd;
        if (byte == kRs) {
            UnreadByte(byte);
            return CopyEnd::RecordEnd;
        }
        if (byte == kUs) {
            if (us == UsMeans::LevelMark && Peek() != kRs) WriteLevelMark();
            if (us == UsMeans::Blank && Peek() != kRs) OutRtfText(' ');
            continue;
        }
        if (byte == kEsc) {
            if (IsMarkedTextRecord() == 0) {
                UnreadByte(byte);
                return CopyEnd::OtherRecord;
            }
            if (RtfDispatchCode() != 0) Writer().error = 12;
            continue;
        }
        WriteEntryChar(byte);
    }
}

// After the copy: the group closes and the rest of the record goes. A record that ended the
// marked text is converted in the text after the group, with whatever of the parameter
// follows it.
void FinishEntryRecord(CopyEnd end) {
    CloseMarkedText();
    if (end == CopyEnd::RecordEnd) {
        CodeSkip();
        return;
    }
    WriteWrappedText(kNoParameter, MarkedTextBegin);
}

// An entry's text is a line of a table of contents or an index: a few hundred bytes of input
// are plenty, and the look stays linear.
constexpr size_t kMostMarkedBytes = 512;

// The characters of the text the entry marks, up to its end record, a record entries may not
// hold, or the limit; every byte read is given back. Character records are passed over.
std::string MarkedTextAhead() {
    std::string held;
    std::string text;
    int depth = 0;
    while (held.size() < kMostMarkedBytes) {
        int c = InByte();
        if (c == -1) break;
        held += static_cast<char>(c);
        if (c == kEsc) {
            if (depth == 0) {
                int head[4];
                int n = 0;
                for (; n < 4; ++n) {
                    head[n] = InByte();
                    if (head[n] == -1) break;
                }
                for (int i = n - 1; i >= 0; --i)
                    UnreadByte(head[i]);
                if (n < 4 || head[0] != kGs) break;
                const int code = CodePack(head[1], head[2], head[3]);
                if (code == MarkedTextEnd || IsMarkedTextRecord() == 0) break;
            }
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (c == kRs) --depth;
            continue;
        }
        if (c >= 32) text += static_cast<char>(c);
    }
    for (size_t i = held.size(); i > 0; --i)
        UnreadByte(static_cast<uint8_t>(held[i - 1]));
    return text;
}

void OpenGroup(int keyword) {
    WritePendingParagraph();
    Writer().fields.marked_text = true;
    OutRtfByte('{');
    WriteWord(keyword);
}

// A contents or index entry whose record holds no text: the text it marks, hidden, in a group
// of its own ahead of that text.
void WriteEntryOfMarkedText() {
    CodeSkip();
    const std::string text = MarkedTextAhead();
    WriteWord(kw::kV);
    for (char c : text)
        WriteEntryChar(static_cast<uint8_t>(c));
    CloseMarkedText();
}

}  // namespace

int IsMarkedTextRecord() {
    int head[4];
    int count = 0;
    while (count < 4) {
        int byte = InByte();
        if (byte == -1) break;
        head[count++] = byte;
    }
    for (int i = count - 1; i >= 0; --i)
        UnreadByte(head[i]);
    if (count < 4 || head[0] != kGs) return 0;
    const int code = CodePack(head[1], head[2], head[3]);
    return std::find(std::begin(kMarkedTextRecords), std::end(kMarkedTextRecords), code) !=
                   std::end(kMarkedTextRecords)
               ? 1
               : 0;
}

void CloseMarkedTextIfNeeded() {
    if (Writer().fields.marked_text && IsMarkedTextRecord() == 0) CloseMarkedText();
}

void CloseMarkedText() {
    RtfFieldState& f = Writer().fields;
    if (!f.marked_text) return;
    f.marked_text = false;
    OutRtfByte('}');
    RewriteCharAttributes();
}

int MarkedTextStop(int, int code) {
    if (code == MarkedTextEnd) CodeSkip();
    CloseMarkedText();
    return 0;
}

int MarkedTextStart(int, int) {
    // A second entry does not nest in the first.
    CloseMarkedText();
    const int kind = ParamHexRead();
    if (kind >= kIndexFirst && kind <= kIndexLast) {
        OpenGroup(kw::kXe);
        int next = Peek();
        if (next == kRs || next == -1) {
            WriteEntryOfMarkedText();
            return 0;
        }
        if (next != kUs) WriteWord(kw::kV);
        FinishEntryRecord(CopyEntryText(UsMeans::LevelMark));
        return 0;
    }
    if (kind == kAuthorities) {
        OpenGroup(kw::kTc);
        OutRtfByte('{');
        WriteWord(kw::kV);
        CopyEnd end = CopyEntryText(UsMeans::Nothing);
        // The hidden text's group closes, then the entry's; a record that ends the entry
        // closes both.
        if (end == CopyEnd::OtherRecord) CloseMarkedText();
        WriteKeyword(kw::kTcf, 65);
        OutRtfByte('}');
        FinishEntryRecord(end);
        return 0;
    }
    if (kind >= 0 && kind <= kContentsLast) {
        OpenGroup(kw::kTc);
        WriteKeyword(kw::kTcl, kind + 1);
        if (Peek() == kRs || Peek() == -1) {
            WriteEntryOfMarkedText();
            return 0;
        }
        WriteWord(kw::kV);
        FinishEntryRecord(CopyEntryText(UsMeans::Blank));
        return 0;
    }
    return CodeSkip();
}

int IndexEntryField(int, int) {
    WritePendingParagraph();
    OutRtfByte('{');
    WriteWord(kw::kXe);
    WriteWord(kw::kV);
    int marks = 0;
    for (int c = ParamHexRead(); c != -1; c = ParamHexRead()) {
        if (c == 0) {
            WriteLevelMark();
            ++marks;
        } else {
            WriteEntryChar(c & 0xFF);
        }
    }
    for (; marks < kLevelMarks; ++marks)
        WriteLevelMark();
    OutRtfByte('}');
    return CodeSkip();
}

}  // namespace pvx
