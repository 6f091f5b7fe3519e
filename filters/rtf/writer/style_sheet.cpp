// The style sheet: the NamedFormatDefinition records at the document start, written as one
// "\stylesheet" group with the formatting each style carries.
#include "writer/style_sheet.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/lookahead.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "shared/rtf_keywords.h"
#include "writer/characters.h"
#include "writer/font_table.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

using namespace codes;

// Turns the run of style definition records at the start of a document into RTF's "\stylesheet"
// group and remembers each style's number and indent. WriteRtfStyleSheet opens one group per
// record and hands the codes nested in it to StyleCodes, which passes them to StyleCode and its
// helpers; these write formatting words at once and keep in a StyleScan what later codes of the
// same style depend on. Number and indent go into the style table of the writer state.
// StyleRangeStart looks numbers up there, so the sheet has to be written before the first styled
// range is met.
constexpr size_t kNameChars = 19;  // a longer style name is cut
// The one flush-right parameter that becomes "\qr"; with another value the alignment is left
// alone.
constexpr int kFlushRightAtMargin = 10;

// The character formatting a style's codes switch on, as the style sheet states it.
struct StyleWord {
    int code;
    int id;
};
constexpr StyleWord kStyleWords[] = {
    {BoldOn, kw::kB},           {ItalicOn, kw::kI},
    {UnderlineOn, kw::kUl},     {DoubleUnderlineOn, kw::kUldb},
    {StrikeoutOn, kw::kStrike}, {OutlineOn, kw::kOutl},
    {SmallCapsOn, kw::kScaps},  {AllCapsOn, kw::kCaps},
    {ShadowOn, kw::kShad},
};

// What one style's codes have set so far.
struct StyleScan {
    // Set by the first indent code; later ones in the style are skipped, so the indent is stated
    // once.
    bool indent_written = false;
    bool ruler_read = false;
    // Together with left_position this is the range in which WriteStops drops stops, both ends
    // included. Until an indent code is read both are 0.
    int32_t first_position = 0;
    int32_t left_position = 0;
    // 240 twips is a line at six lines per inch (1440 / 6). In line_spacing 240 means single
    // spacing, which is why LineRecord divides by 240.
    int32_t line_pitch = 240;
    int32_t line_spacing = 240;
};

void WriteStops(const StyleScan& scan, int count, const int32_t* positions, const char* kinds,
                const uint8_t* leaders, int64_t base) {
    for (int i = 0; i < count; ++i) {
        const int32_t p = positions[i];
        // With first 0 and left 720 a stop at 720 goes and one at 1440 stays. If first lies beyond
        // left, the test holds for every stop and none is dropped.
        if (!(p < scan.first_position || p > scan.left_position)) continue;
        if (kinds[i] == 'C') WriteWord(kw::kTqc);
        if (kinds[i] == 'R') WriteWord(kw::kTqr);
        if (kinds[i] == 'D') WriteWord(kw::kTqdec);
        if (leaders[i] == '-') {
            WriteWord(kw::kTlhyph);
        } else if (leaders[i] == '_') {
            WriteWord(kw::kTlul);
        } else if (leaders[i] != 0) {
            WriteWord(kw::kTldot);
        }
        // RTF applies alignment and leader words to the next "\tx" it reads, so the position has
        // to come last.
        WriteKeywordSigned(kw::kTx, ClampTwips(p - base));
    }
}

void TabRecord(StyleScan& scan, int code) {
    const RtfWriterState& w = Writer();
    int32_t positions[kMaxTabStops];
    char kinds[kMaxTabStops];
    uint8_t leaders[kMaxTabStops];
    int count = 0;
    int64_t base = w.left_margin;
    if (code == TabStopScale) {
        int kind = 0;
        count = ReadRulerCode(&kind, nullptr, positions, kinds, leaders, nullptr, kMaxTabStops);
        scan.ruler_read = true;
        // With bit 0 of the kind clear the positions are written as they stand. Otherwise the left
        // margin is taken off: margin 1440 and stop 2160 give "\tx720".
        if ((kind & 1) == 0) base = 0;
    } else {
        // The ruler of the same style supersedes a table behind it.
        if (scan.ruler_read) {
            CodeSkip();
            return;
        }
        TabTable& shared = Tabs();
        // This is the shared table, not a copy; WriteRtfStyleSheet saves it before the first style
        // and puts it back after the last.
        shared.twips = 1;
        ReadTabStopCodes(code);
        count = std::min<int>(shared.count, kMaxTabStops);
        for (int i = 0; i < count; ++i) {
            positions[i] = shared.positions[i];
            kinds[i] = shared.kinds[i];
            leaders[i] = shared.leaders[i];
        }
    }
    WriteStops(scan, count, positions, kinds, leaders, base);
}

void IndentRecord(StyleScan& scan, int code, int position) {
    RtfWriterState& w = Writer();
    if (scan.indent_written) {
        CodeSkip();
        return;
    }
    scan.indent_written = true;
    int32_t first = 0;
    int32_t left = 0;
    int32_t right = 0;
    // The scan reads this record's parameters and gives them back with the rest.
    ScanParagraphFormatExact(w.left_margin, &first, &left, &right, code);
    CodeSkip();
    scan.first_position = first;
    scan.left_position = left;
    // The scan measures from the left edge it is given, the left margin.
    WriteKeywordSigned(kw::kLi, left);
    if (first != left) {
        // RTF counts the first line from the left indent: first 0 and left 720 give "\li720" and
        // "\fi-720".
        WriteKeywordSigned(kw::kFi, static_cast<int64_t>(first) - left);
        if (right > left) w.styles.indent[position] = left;
    }
    if (right != 0) WriteKeywordSigned(kw::kRi, right);
}

// Either code updates its half of the scan and then states "\sl" from both, so pitch and spacing
// combine in whichever order they come. A positive twips value wins over half lines. Example: 3
// half lines are 360, and 8 lines per inch make a pitch of 180, so "\sl" is 180 * 360 / 240 = 270.
void LineRecord(StyleScan& scan, int code) {
    if (code == LineSpacing) {
        ParamDecRead();
        int half_lines = ParamDecRead();
        int twips = ParamDecRead();
        if (twips > 0) {
            scan.line_spacing = twips;
        } else if (half_lines >= 0) {
            scan.line_spacing = ClampTwips(int64_t{half_lines} * 120);
        }
    } else {
        ParamDecRead();
        int per_inch = ParamDecRead();
        if (per_inch > 0) scan.line_pitch = 1440 / per_inch;
    }
    CodeSkip();
    WriteKeywordSigned(kw::kSl, ClampTwips(int64_t{scan.line_pitch} * scan.line_spacing / 240));
}

void FontRecord() {
    ParamDecRead();
    ParamDecRead();
    int pitch = ParamDecRead();
    int number = ParamDecRead();
    int size = ParamDecRead();
    CodeSkip();
    // A stated size wins over the pitch. Size 240 gives 24 half points, which is 12 points;
    // without a size, pitch 10 gives 240 / 10 = 24 as well. -1 means neither was usable, and "\fs"
    // is left out.
    int32_t half_points = size != -1 ? size / 10 : pitch > 0 ? 240 / pitch : -1;
    if (half_points >= 1) WriteKeyword(kw::kFs, std::min(half_points, 3276));
    if (number != -1) WriteKeyword(kw::kF, RtfFontForNumber(number));
}

// One record nested in the definition, its code read.
void StyleCode(StyleScan& scan, int code, int position) {
    const RtfWriterState& w = Writer();
    // Cases that return leave the record to their helper; cases that break end it with the
    // CodeSkip below. A new case must do one or the other, or the next read starts inside the
    // record.
    switch (code) {
        case TabStopScale:
        case TabStopTable:
            TabRecord(scan, code);
            return;
        case JustifyCenter:
        case CenterBegin:
            WriteWord(kw::kQc);
            break;
        case JustifyLeft:
            WriteWord(kw::kQl);
            break;
        case JustifyFull:
            WriteWord(kw::kQj);
            break;
        case FlushRightBegin:
        case FlushRightBeginAlt:
            if (ParamDecRead() == kFlushRightAtMargin) WriteWord(kw::kQr);
            break;
        case LineSpacing:
        case LinesPerInch:
            LineRecord(scan, code);
            return;
        case Indent:
        case RightIndent:
        case MarginRelease:
        case FirstLineIndent:
        case DoubleIndent:
            IndentRecord(scan, code, position);
            return;
        case FontChange:
            FontRecord();
            return;
        case SuperscriptOn:
            if (w.output_level == 2) {
                WriteWord(kw::kSuper);
            } else {
                // RTF counts this shift in half points, so 6 raises the text by 3 points.
                WriteKeyword(kw::kUp, 6);
            }
            break;
        case SubscriptOn:
            if (w.output_level == 2) {
                WriteWord(kw::kSub);
            } else {
                WriteKeyword(kw::kDn, 6);
            }
            break;
        case Language: {
            int language = ParamDecRead();
            if (language >= 0) WriteKeyword(kw::kLang, language);
            break;
        }
        default:
            // A code that is not in the table either writes nothing and is only skipped.
            for (const StyleWord& s : kStyleWords) {
                if (s.code == code) WriteWord(s.id);
            }
            break;
    }
    CodeSkip();
}

// The definition's nested records up to NamedFormatOffCodes (consumed) or the record's RS
// (given back).
void StyleCodes(int position) {
    StyleScan scan;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return;
        if (byte == kRs) {
            // The RS goes back because the CodeSkip in WriteRtfStyleSheet still has to end the
            // definition with it.
            UnreadByte(byte);
            return;
        }
        // Bytes between the nested records carry no formatting and are dropped.
        if (byte != kEsc) continue;
        UnreadByte(byte);
        int code = CodeRead();
        if (code == -1) {
            // ESC without GS: a record all the same, skipped so that nesting stays right.
            InByte();
            CodeSkip();
            continue;
        }
        if (code == NamedFormatOffCodes) {
            CodeSkip();
            return;
        }
        StyleCode(scan, code, position);
    }
}

// An empty name, or one of a single blank, is written "_".
void WriteStyleName(const std::vector<TextChar>& name) {
    if (name.empty() || (name.size() == 1 && name[0].byte == ' ' && name[0].unicode == 0)) {
        OutRtfText('_');
        return;
    }
    WriteTextChars(name);
}

}  // namespace

int FindStyleIndex(int32_t number) {
    const RtfStyleTable& t = Writer().styles;
    for (int i = 0; i < t.count; ++i) {
        if (t.number[i] == number) return i;
    }
    return -1;
}

int32_t StyleIndentValue(int32_t style) {
    const RtfStyleTable& t = Writer().styles;
    int32_t position = style - 2;
    // Style 5 is position 3, while -1, 0 and 1 have no slot. INT32_MAX never wins a "smaller than"
    // test, so WriteTabStops can compare it with its limit as it is.
    if (style < 2 || position >= t.count) return INT32_MAX;
    return t.indent[position];
}

// Expects the code of the first definition to be read already, and handles the definitions that
// follow directly behind it in the same call.
int WriteRtfStyleSheet(int, int) {
    RtfWriterState& w = Writer();
    const TabTable saved_tabs = Tabs();
    OutRtfByte('{');
    WriteWord(kw::kStylesheet);
    OutRtfByte('{');
    WriteKeyword(kw::kSnext, 0);
    OutRtfString("Normal;");
    OutRtfByte('}');
    WriteCrLf();
    RtfStyleTable& t = w.styles;
    t.count = 0;
    for (int position = 0;; ++position) {
        // The table is full: this definition and those directly behind it are passed over, and
        // their styles get no number.
        if (position == kMaxStyles) {
            CodeSkip();
            while (CodeTakeIf(NamedFormatDefinition) == 0) {
            }
            break;
        }
        OutRtfByte('{');
        WriteKeyword(kw::kS, position + 2);
        // The record has the name first, but an RTF style ends with it, so it is held until the
        // formatting is written.
        const std::vector<TextChar> name = ReadRecordChars(kNameChars);
        t.number[position] = ParamDecRead();
        // Cleared because IndentRecord stores a value only for some indents, and the slot may hold
        // an older one.
        t.indent[position] = 0;
        t.count = position + 1;
        StyleCodes(position);
        WriteKeyword(kw::kSbasedon, 0);
        WriteKeyword(kw::kSnext, position + 2);
        WriteStyleName(name);
        OutRtfByte(';');
        OutRtfByte('}');
        WriteCrLf();
        CodeSkip();
        // CodeIs gives 0 on a match and only looks. CodeRead then takes the code, so the next turn
        // starts right behind it, as the first one did.
        if (CodeIs(NamedFormatDefinition) != 0) break;
        CodeRead();
    }
    OutRtfByte('}');
    Tabs() = saved_tabs;
    return 0;
}

int StyleRangeStart(int, int) {
    RtfWriterState& w = Writer();
    // Styles do not nest: while one is on, a further start is skipped, and the first stop ends it.
    if (w.style == -1) {
        char name[26];
        ReadRecordText(name, 25, 25, 1);
        // The name is read only to reach the number behind it. An unknown number leaves style at
        // -1; index 0 becomes style 2, matching the "\s" words of the sheet.
        int index = FindStyleIndex(ParamDecRead());
        if (index >= 0) {
            w.style = index + 2;
            w.doc.writer_paragraph_pending = 1;
        }
    }
    return CodeSkip();
}

int StyleRangeStop(int, int) {
    RtfWriterState& w = Writer();
    // Paragraph properties are due again only if a style was really on.
    if (w.style != -1) w.doc.writer_paragraph_pending = 1;
    w.style = -1;
    return CodeSkip();
}

}  // namespace pvx
