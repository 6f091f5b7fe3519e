// Paragraph properties as intermediate codes: brought into effect where a paragraph (or a
// style) begins, taken back where it ends, and only the differences between two paragraphs of
// one style.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cfb_read.h"
#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"
#include "table_state.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr int kJustified = 3;  // jc of a paragraph justified on both sides

constexpr int kBorderKinds = 4;

// EmitRuler takes a function that receives its bytes one at a time; this one passes them to
// OutByte, so the ruler goes wherever the codes currently go.
int PutByte(int b) {
    return pvx::OutByte(b);
}

// Writes whatever the shared tab table holds at this moment, so the table must be filled first, as
// WriteDefaultTabs and WriteParagraphTabs do.
void EmitTable(int32_t offset) {
    pvx::TabTable& t = pvx::Tabs();
    pvx::EmitRuler(0, t.count, t.positions, t.kinds, t.leaders, PutByte);
    pvx::EmitTabStops(offset);
}

bool AnyBorder(const ParagraphProperties& p) {
    return p.brcTop.set || p.brcLeft.set || p.brcBottom.set || p.brcRight.set;
}

void WriteParagraphBorder(const ParagraphProperties& p) {
    // The four kinds are packed four bits each, in the order top, left, bottom, right: kinds 1, 0,
    // 3, 0 give 0x1030.
    int word = BorderKindOf(p.brcTop.v) << 12 | BorderKindOf(p.brcLeft.v) << 8 |
               BorderKindOf(p.brcBottom.v) << 4 | BorderKindOf(p.brcRight.v);
    pvx::CodeBegin(codes::ParagraphBorder);
    pvx::ParamHexWord(word);
    pvx::ParamDecWord(0);
    for (const Border& b : {p.brcTop.v, p.brcLeft.v, p.brcBottom.v, p.brcRight.v})
        pvx::ParamHexByteUs(b.colour);
    pvx::CodeEnd();
}

// Writes the same record as WriteParagraphBorder with each value zero. The number of colour bytes
// must stay the same as there, since the fields have no count of their own.
void ParagraphBorderOff() {
    pvx::CodeBegin(codes::ParagraphBorder);
    pvx::ParamHexWord(0);
    pvx::ParamDecWord(0);
    for (int i = 0; i < kBorderKinds; ++i)
        pvx::ParamHexByteUs(0);
    pvx::CodeEnd();
}

// Turns the pattern number into a percentage by table lookup: pattern 3 gives 10, pattern 13 gives
// 90. A number outside 0 to 13 is not looked up and counts as 50.
int ShadingPercent(int pattern) {
    static constexpr int kPercent[14] = {0, 100, 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    return pattern >= 0 && pattern < 14 ? kPercent[pattern] : 50;
}

void WriteShading(int kind, const Shading& s) {
    WriteShadingRecord(kind, s);
}

void ShadingOffRecord(int kind) {
    pvx::CodeBegin(codes::Shading);
    pvx::ParamDecWord(kind);
    pvx::ParamDecWord(0);
    pvx::ParamHexByteUs(0);
    pvx::CodeEnd();
}

// A shading that is given but has neither pattern nor background counts as off, so no record is
// opened for it and none is taken back.
bool ShadingOn(const ParagraphProperties& p) {
    return p.shd.set && (p.shd.v.pattern != 0 || p.shd.v.background != 0);
}

// Every tab stop of the style that the paragraph lacks, in position order, while the
// paragraph has room.
void MergeStyleTabs(ParagraphProperties& p, const ParagraphProperties& style) {
    // Merging applies where both sides give stops. A paragraph without stops is left so, and its
    // callers still see from TabsGiven that it has none of its own.
    if (!TabsGiven(p) || !TabsGiven(style)) return;
    TabList& t = p.tabs;
    // The count is brought into the arrays' range before it serves as an index below.
    t.count = std::clamp(t.count, 0, kMaxTabs);
    bool inserted = false;
    for (int i = 0; i < std::clamp(style.tabs.count, 0, kMaxTabs) && t.count < kMaxTabs; ++i) {
        int32_t position = style.tabs.positions[i];
        bool held = false;
        int at = t.count;
        for (int j = 0; j < t.count; ++j) {
            if (t.positions[j] == position) held = true;
            // The first stop beyond the new position marks the place to insert; with none beyond
            // it, the place stays at the end. Stops at 720 and 2880 with a style stop at 1440 give
            // place 1, hence 720, 1440, 2880. This relies on the paragraph's stops being in
            // ascending order.
            if (at == t.count && t.positions[j] > position) at = j;
        }
        if (held) continue;
        // Moves the later stops up from the end backwards, so none is overwritten before it is
        // copied. The loop's bound on the count guarantees a free slot.
        for (int j = t.count; j > at; --j) {
            t.positions[j] = t.positions[j - 1];
            t.descriptors[j] = t.descriptors[j - 1];
        }
        t.positions[at] = position;
        t.descriptors[at] = style.tabs.descriptors[i];
        ++t.count;
        inserted = true;
    }
    if (inserted) t.count_given = t.positions_given = t.descriptors_given = 1;
}

bool IndentGiven(const ParagraphProperties& p) {
    return p.dxaLeft.set || p.dxaRight.set || p.dxaLeft1.set;
}

// Fills the shared table with left stops at even intervals up to the right margin, replacing what
// it held. With an interval of 720, a page 12240 wide and a right margin of 1800, stops run from
// 720 to 10080, unless the table is full earlier.
void WriteDefaultTabs(const SectionProperties& s) {
    pvx::TabTable& t = pvx::Tabs();
    int32_t interval = Doc().dxaTab == 0 ? 720 : Doc().dxaTab;
    int32_t right = s.xaPage.v - s.dxaRight.v;
    t.count = 0;
    // The stop is counted in 64 bits so that adding a large interval cannot overflow before the
    // comparison ends the loop.
    for (int64_t stop = interval; stop < right && t.count < pvx::kTabStopsMax; stop += interval) {
        t.positions[t.count] = static_cast<int32_t>(stop);
        t.kinds[t.count] = 'L';
        t.leaders[t.count] = 0;
        ++t.count;
    }
    EmitTable(s.dxaLeft.v);
}

// Where the last paragraph codes were opened: the main text's end takes back no widow control.
pvx::PerRun<bool> g_opened;

// Set while the main text's last paragraph is closed. The stream's position alone does not
// tell: a field or a fast-saved piece read last leaves it elsewhere.
pvx::PerRun<bool> g_closing_main_text;

bool AtMainTextEnd() {
    if (g_closing_main_text.Get()) return true;
    int stream = DocStream();
    return stream >= 0 && cfb::CfbReadTell(stream) + 1 == MainTextEnd();
}

// The closing and opening rules for a property between two paragraphs of one style.
struct Rule {
    bool a_set, b_set, t_set;
    bool a_on, b_on, t_on;
    bool differ;
    // Decides whether a value in force for A must be taken back. A's own value counts first; where
    // only B gives one, the style's value was in force for A and must go before B's opens.
    bool Close() const {
        if (a_set && b_set) return differ && a_on;
        if (a_set) return a_on;
        if (b_set) return t_set && t_on;
        return false;
    }
    // 0 nothing, 1 with B's value, 2 with T's value.
    int Open() const {
        if (a_set && b_set) return differ && b_on ? 1 : 0;
        if (a_set) return t_set && t_on ? 2 : 0;
        if (b_set) return b_on ? 1 : 0;
        return 0;
    }
};

template <typename T>
Rule RuleOf(const Given<T>& a, const Given<T>& b, const Given<T>& t) {
    // A value counts as on when it differs from its type's zero value, so a justification given as
    // 0 is given but not on.
    return {a.set != 0, b.set != 0, t.set != 0, a.v != T{}, b.v != T{}, t.v != T{}, !(a.v == b.v)};
}

// Line spacing keeps its value and its given flag in two separate fields, so RuleOf cannot take it
// and the rule is put together here.
Rule LineRule(const ParagraphProperties& a, const ParagraphProperties& b,
              const ParagraphProperties& t) {
    return {a.line_set != 0, b.line_set != 0, t.line_set != 0,       a.dyaLine != 0,
            b.dyaLine != 0,  t.dyaLine != 0,  a.dyaLine != b.dyaLine};
}

// Compares the values alone, not whether they were given: a frame position given as 0 equals one
// that is not given but holds 0.
bool SameFrame(const ParagraphProperties& a, const ParagraphProperties& b) {
    return a.pcVert.v == b.pcVert.v && a.pcHorz.v == b.pcHorz.v && a.dxaAbs.v == b.dxaAbs.v &&
           a.dyaAbs.v == b.dyaAbs.v && a.dxaWidth.v == b.dxaWidth.v;
}

// Copies the given flags along with the values. Afterwards SameFrame holds for the pair, so
// neither FinishFrame nor StartFrame is called between two paragraphs of a table.
void TakeFrame(ParagraphProperties& b, const ParagraphProperties& a) {
    b.pcVert = a.pcVert;
    b.pcHorz = a.pcHorz;
    b.dxaAbs = a.dxaAbs;
    b.dyaAbs = a.dyaAbs;
    b.dxaWidth = a.dxaWidth;
}

bool SameBorders(const ParagraphProperties& a, const ParagraphProperties& b) {
    return a.brcTop.v == b.brcTop.v && a.brcLeft.v == b.brcLeft.v &&
           a.brcBottom.v == b.brcBottom.v && a.brcRight.v == b.brcRight.v;
}

}  // namespace

void WriteShadingRecord(int kind, const Shading& s) {
    pvx::CodeBegin(codes::Shading);
    pvx::ParamDecWord(kind);
    pvx::ParamDecWord(ShadingPercent(s.pattern));
    // The low four bits of the background go into the upper half of the byte: background 7 gives
    // 0x70.
    pvx::ParamHexByteUs((s.background & 15) << 4);
    pvx::CodeEnd();
}

void WriteJustifyCode(int jc) {
    switch (jc) {
        case 0:
            pvx::CodeBare(codes::JustifyLeft);
            break;
        case 1:
            pvx::CodeBare(codes::JustifyCenter);
            break;
        case 2:
            pvx::CodeBare(codes::JustifyRight);
            break;
        case 3:
            Dec(codes::JustifyFull, {0});
            break;
        default:
            break;
    }
}

// A negative value is a fixed height, written as its magnitude: -360 gives 360. Other values count
// in 240ths of a line and are also written in half lines, so going from 240 to 360 writes 2, 3,
// 360.
void WriteLineSpacing(int32_t now, int32_t before) {
    if (now < 0) {
        Dec(codes::LineHeight, {-now});
        return;
    }
    Dec(codes::LineSpacing, {std::abs(before) / 120, now / 120, now & 0xFFFF});
}

// Goes back to single spacing, which is 2 half lines or 240: after 360 it writes 3, 2, 240.
void ResetLineSpacing(int32_t before) {
    Dec(codes::LineSpacing, {std::abs(before) / 120, 2, 240});
}

void SpaceBeforeCode(int32_t twips) {
    Dec(codes::SpaceBefore, {twips, Lines(twips)});
}

void SpaceAfterCode(int32_t twips) {
    Dec(codes::SpaceAfter, {twips, Lines(twips)});
}

// BuildTabTable must run first, because EmitTable writes the shared table and takes nothing from
// the paragraph itself.
void WriteParagraphTabs(const ParagraphProperties& p, const SectionProperties& s) {
    BuildTabTable(p, s);
    EmitTable(s.dxaLeft.v);
}

// Writes the full set of codes for a paragraph, without comparing it with the one before. A null
// style leaves out the merging of stops, the frame, the table check and the default stops. The
// paragraph's tab list may be changed here, so later comparisons see the merged stops.
void OpenParagraphCodes(ParagraphProperties& p, const SectionProperties& s, bool no_frame,
                        const ParagraphProperties* style, int32_t position, bool table_check) {
    g_opened.Get() = true;
    if (style) MergeStyleTabs(p, *style);
    if (!no_frame && style && FrameGiven(p) && HasFrameValue(p)) {
        StartFrame(p);
        if (p.fInTable.v) SetFrameInTable();
    }
    if (table_check && style) {
        ParagraphProperties none;
        InitPap(none);
        // The position of the paragraph's first character: the entry looks from the one
        // behind the position it is given.
        StartTable(none, p, s, position - 1);
    }
    // A style's range begins here: its codes state its justification, the paragraph's own
    // follows.
    Tables().cell_left = false;
    if (p.jc.set) WriteJustifyCode(p.jc.v);
    if (p.fKeep.set && p.fKeep.v) pvx::CodeBare(codes::KeepTogether);
    if (p.fKeepFollow.set && p.fKeepFollow.v) pvx::CodeBare(codes::KeepWithNext);
    bool indents = IndentGiven(p);
    // Whether the paragraph has tab stops of its own: the indents' table below takes the
    // default ones in beside them.
    const bool own_tabs = TabsGiven(p);
    if (indents) {
        // The indent codes are held back in a queue because the tab table has to precede them in
        // the output, yet is complete only after WriteIndentCodes has run.
        int queue = pvx::QueueNew(100);
        if (queue < 0) Word6Abort(8);
        PushOutputTarget(queue);
        BuildTabTable(p, s);
        AddMarginToTabs(s.dxaLeft.v);
        WriteIndentCodes(s, p);
        // The target must be popped before EmitTable, or the table would land in the queue behind
        // the indents.
        PopOutputTarget();
        SubtractMarginFromTabs(s.dxaLeft.v);
        int before = p.tabs.count;
        TabsToPapKeepDefaults(p.tabs);
        // The table is written if the paragraph has its own stops or if the conversion changed
        // their number; otherwise the stops in force stay as they are.
        if (p.tabs.count != before || own_tabs) EmitTable(s.dxaLeft.v);
        for (int b; (b = pvx::QueueGet(queue)) >= 0;)
            pvx::OutByte(b);
        pvx::QueueFree(queue);
    }
    if (p.line_set && p.dyaLine != 0) WriteLineSpacing(p.dyaLine, 0);
    if (p.dyaBefore.set) SpaceBeforeCode(p.dyaBefore.v);
    if (p.dyaAfter.set) SpaceAfterCode(p.dyaAfter.v);
    if (p.fNoAutoHyph.set && p.fNoAutoHyph.v) pvx::CodeBare(codes::HyphenationOn);
    // Unlike the properties above, a widow control given as off writes a code too, so it can
    // switch off one already in force.
    if (p.fWidowControl.set) {
        if (p.fWidowControl.v)
            Dec(codes::WidowOrphanOn, {2});
        else
            pvx::CodeBare(codes::WidowOrphanOff);
    }
    if (!HasFrameValue(p) && AnyBorder(p)) WriteParagraphBorder(p);
    // The default stops stand for a paragraph without stops of its own; an indented one's
    // own stops are written with its indents above, and the defaults would replace them.
    if (own_tabs && !indents)
        WriteParagraphTabs(p, s);
    else if (!own_tabs && style && !TabsGiven(*style))
        WriteDefaultTabs(s);
    if (ShadingOn(p)) WriteShading(1, p.shd.v);
}

// Takes back what OpenParagraphCodes wrote, shading first and the frame last. The conditions must
// match those used for opening, or a code would be left open or closed twice. The keep and spacing
// codes are not taken back here.
void CloseParagraphCodes(const ParagraphProperties& p, const SectionProperties& s,
                         const ParagraphProperties* style) {
    if (ShadingOn(p)) ShadingOffRecord(1);
    if (!HasFrameValue(p) && AnyBorder(p)) ParagraphBorderOff();
    if (p.fWidowControl.set && !AtMainTextEnd()) {
        if (p.fWidowControl.v)
            pvx::CodeBare(codes::WidowOrphanOff);
        else
            Dec(codes::WidowOrphanOn, {2});
    }
    if (p.fNoAutoHyph.set && p.fNoAutoHyph.v) pvx::CodeBare(codes::HyphenationOff);
    if (p.line_set && p.dyaLine != 0) ResetLineSpacing(p.dyaLine);
    if (IndentGiven(p)) RestoreMarginCodes(s, p);
    if (p.jc.set && p.jc.v != 0) pvx::CodeBare(codes::JustifyLeft);
    if (style && FrameGiven(p) && HasFrameValue(p)) FinishFrame();
}

// Until EndClosingMainText is called, AtMainTextEnd answers true without looking at the stream, so
// the two calls must enclose the closing of the last paragraph.
void BeginClosingMainText() {
    g_closing_main_text.Get() = true;
}

void EndClosingMainText() {
    g_closing_main_text.Get() = false;
}

// Ends the values of A that do not carry over to B, where T is their common style. It must run
// before OpenParagraphDifferences, and B's frame may be replaced by A's.
void CloseParagraphDifferences(const ParagraphProperties& a, ParagraphProperties& b,
                               const ParagraphProperties& t) {
    if (a.fInTable.v && b.fInTable.v && !SameFrame(a, b)) TakeFrame(b, a);
    // Built by hand because on here means ShadingOn, not merely a value different from the type's
    // zero.
    Rule shading{a.shd.set != 0, b.shd.set != 0, t.shd.set != 0,       ShadingOn(a),
                 ShadingOn(b),   ShadingOn(t),   !(a.shd.v == b.shd.v)};
    if (shading.Close()) ShadingOffRecord(1);
    if (SameFrame(a, b) && !SameBorders(a, b)) ParagraphBorderOff();
    if (RuleOf(a.fWidowControl, b.fWidowControl, t.fWidowControl).Close())
        pvx::CodeBare(codes::WidowOrphanOff);
    if (RuleOf(a.fNoAutoHyph, b.fNoAutoHyph, t.fNoAutoHyph).Close())
        pvx::CodeBare(codes::HyphenationOff);
    // Without a value of its own, A had the style's spacing in force, and Close is true then only
    // if the style gives one.
    if (LineRule(a, b, t).Close()) ResetLineSpacing(a.line_set ? a.dyaLine : t.dyaLine);
    if (RuleOf(a.jc, b.jc, t.jc).Close()) pvx::CodeBare(codes::JustifyLeft);
    // The table is finished before the frame, the reverse of the opening order, in which
    // StartFrame precedes StartTable.
    FinishTable(a, b);
    if (!SameFrame(a, b) && HasFrameValue(a)) FinishFrame();
}

void OpenParagraphDifferences(const ParagraphProperties& a, ParagraphProperties& b,
                              const SectionProperties& s, int32_t position,
                              const ParagraphProperties& t) {
    MergeStyleTabs(b, t);
    if (a.fInTable.v && b.fInTable.v && !SameFrame(a, b)) TakeFrame(b, a);
    if (!SameFrame(a, b) && HasFrameValue(b)) {
        StartFrame(b);
        if (b.fInTable.v) SetFrameInTable();
    }
    StartTable(a, b, s, position);
    // The exchange stands first so that the flag is cleared even when the paragraph is not
    // justified; otherwise it would still be set at a later paragraph.
    if (std::exchange(Tables().cell_left, false) && JcInForce(b, t) == kJustified) {
        // The cell's TableCell made its text left-aligned (centring and flush right are begun
        // again at every paragraph).
        WriteJustifyCode(kJustified);
    } else {
        switch (RuleOf(a.jc, b.jc, t.jc).Open()) {
            case 1:
                WriteJustifyCode(b.jc.v);
                break;
            case 2:
                WriteJustifyCode(t.jc.v);
                break;
            default:
                break;
        }
    }
    switch (LineRule(a, b, t).Open()) {
        case 1:
            WriteLineSpacing(b.dyaLine, a.dyaLine);
            break;
        case 2:
            WriteLineSpacing(t.dyaLine, a.dyaLine);
            break;
        default:
            break;
    }
    // Results 1 and 2 are treated alike, since the code carries no value and both mean that the
    // property is on.
    if (RuleOf(a.fNoAutoHyph, b.fNoAutoHyph, t.fNoAutoHyph).Open())
        pvx::CodeBare(codes::HyphenationOn);
    if (RuleOf(a.fWidowControl, b.fWidowControl, t.fWidowControl).Open())
        Dec(codes::WidowOrphanOn, {2});
    if (SameFrame(a, b) && !SameBorders(a, b)) WriteParagraphBorder(b);
    // A row end has no text: its tab stops would only change those of the row's last cell.
    if (!b.fTtp.v && TabListsDiffer(a.tabs, b.tabs)) WriteParagraphTabs(b, s);
    Rule shading{a.shd.set != 0, b.shd.set != 0, t.shd.set != 0,       ShadingOn(a),
                 ShadingOn(b),   ShadingOn(t),   !(a.shd.v == b.shd.v)};
    switch (shading.Open()) {
        case 1:
            WriteShading(1, b.shd.v);
            break;
        case 2:
            WriteShading(1, t.shd.v);
            break;
        default:
            break;
    }
}

}  // namespace word6::reader
