// Marked text (contents, index and authorities entries) and index entries.
//
// Marked text is a group that stays open over the text that follows its begin record, up to
// its end record or the first record that such text may not hold.
#include "writer/marked_text.h"

#include <algorithm>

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
            if (us == UsMeans::Blank) OutRtfText(' ');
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

// After the copy: the rest of the record. A record that ended the marked text is converted
// in the text after the group, with whatever of the parameter follows it.
void FinishEntryRecord(CopyEnd end) {
    if (end == CopyEnd::RecordEnd) {
        CodeSkip();
        return;
    }
    WriteWrappedText(kNoParameter, MarkedTextBegin);
}

void OpenGroup(int keyword) {
    WritePendingParagraph();
    Writer().fields.marked_text = true;
    OutRtfByte('{');
    WriteWord(keyword);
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
        if (next != kUs && next != kRs && next != -1) WriteWord(kw::kV);
        FinishEntryRecord(CopyEntryText(UsMeans::LevelMark));
        return 0;
    }
    if (kind == kAuthorities) {
        OpenGroup(kw::kTc);
        OutRtfByte('{');
        WriteWord(kw::kV);
        CopyEnd end = CopyEntryText(UsMeans::Nothing);
        // At the record's end the hidden text's group closes and the entry stays open; a
        // record that ends the entry closes both.
        if (end == CopyEnd::OtherRecord) CloseMarkedText();
        WriteKeyword(kw::kTcf, 65);
        OutRtfByte('}');
        FinishEntryRecord(end);
        return 0;
    }
    if (kind >= 0 && kind <= kContentsLast) {
        OpenGroup(kw::kTc);
        WriteKeyword(kw::kTcl, kind + 1);
        if (Peek() == kRs) return CodeSkip();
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
