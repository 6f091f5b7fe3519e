// Everything that happens at a paragraph, cell, page or line mark, and the codes that open a
// paragraph.
#include <algorithm>
#include <memory>
#include <utility>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// True where the character after p is the first of another story, so nothing of the same story
// follows. If the footnotes start at 500, the mark at 499 ends the main text.
bool EndsStory(int32_t p) {
    for (int story = kFootnotes; story <= kStoryCount; ++story)
        if (p + 1 == StoryStart(story)) return true;
    return false;
}

// Spacing is turned into empty lines. The paragraph's own value wins over the style's even when it
// is 0, which then gives no lines.
void BlankLines(const ParagraphProperties& p, const ParagraphProperties& style, bool before) {
    const Given<int32_t>& own = before ? p.dyaBefore : p.dyaAfter;
    const Given<int32_t>& styled = before ? style.dyaBefore : style.dyaAfter;
    const Given<int32_t>& v = own.set ? own : styled;
    if (!v.set) return;
    for (int i = 0; i < Lines(v.v); ++i)
        Dec(codes::HardReturn, {1});
}

// Only centring and flush right are begun here for each paragraph; HandleParagraphEnd ends them at
// the next mark, using the same JcInForce test.
void AlignmentBegin(const ParagraphProperties& p, const ParagraphProperties& style) {
    int jc = JcInForce(p, style);
    if (jc == 1) Dec(codes::CenterBegin, {0, 42, 21});
    if (jc == 2) Dec(codes::FlushRightBegin, {10, 70, 20});
}

// The numbering of a paragraph: heading styles by their own numbering, other paragraphs by
// their level (or their style's): 10-12 a list, 1-9 the section's outline; a paragraph
// without numbering may restart the lists.
void WriteParagraphNumber(const SectionProperties& s, const ParagraphProperties& p,
                          const ParagraphProperties& style, int queue, int32_t position) {
    if (p.istd.v >= 1 && p.istd.v <= 9) {
        if (style.nLvlAnm.v >= 1 && style.nLvlAnm.v <= 9)
            WriteHeadingNumber(style.nLvlAnm.v, queue);
        // A heading style leaves here even if it has no numbering level, so such a heading does
        // not restart the lists.
        return;
    }
    // The level and the description are chosen separately, so a paragraph may take its level from
    // the style and still use its own description. A level of 0 given by the paragraph overrides
    // the style's and counts as unnumbered.
    const Given<uint8_t>& level = p.nLvlAnm.set ? p.nLvlAnm : style.nLvlAnm;
    const NumberingDescription& d = p.anld_set ? p.anld : style.anld;
    if (!level.set || level.v == 0) {
        ResetListNumbering(p.fInTable.v != 0);
    } else if (level.v >= 10 && level.v <= 12) {
        WriteListNumber(d, level.v, queue, position);
    } else if (level.v <= 9) {
        WriteOutlineNumber(s, level.v, queue);
    }
}

// The codes that open the next paragraph where it keeps the style of the one ended at p. A
// row end writes no tab stops of its own (they would come ahead of the end of the row's last
// cell), so after one the stops in force are still those of the row's last cell.
void OpenSameStyle(ParagraphProperties& ended, ParagraphProperties& next,
                   const SectionProperties& s, int32_t p, const ParagraphProperties& style) {
    // The first test finds a row end, the second makes sure there is a character before it to
    // read.
    if (ended.fTtp.v && PreviousCharacter(p) != p) {
        auto before = std::make_unique<ParagraphProperties>();
        GetPapAt(p - 1, *before);
        if (before->fInTable.v && !before->fTtp.v) {
            // Lends the last cell's stops to the comparison. The swap is undone afterwards because
            // the ended paragraph is the caller's record and must keep its own list.
            std::swap(ended.tabs, before->tabs);
            OpenParagraphDifferences(ended, next, s, p, style);
            std::swap(ended.tabs, before->tabs);
            return;
        }
    }
    OpenParagraphDifferences(ended, next, s, p, style);
}

// Empties the source queue into the other; freeing the source stays with the caller.
void CopyQueue(int from, int to) {
    for (int b; (b = pvx::QueueGet(from)) >= 0;)
        pvx::QueuePut(b, to);
}

}  // namespace

// Reads the properties on both sides of the mark at p, closes what ends, writes the mark itself,
// then opens what begins. Index 0 of the records is the ended side, index 1 the next. Closing and
// opening both depend on whether the style changes: a new style closes and opens everything, the
// same style writes differences only.
void HandleParagraphEnd(int kind, int c, int32_t& p, Records& r) {
    SectionProperties &ended_sep = r.sep[0], &next_sep = r.sep[1];
    ParagraphProperties &ended = r.pap[0], &next = r.pap[1];
    CharacterProperties &ended_chp = r.chp[0], &next_chp = r.chp[1];
    bool story_end = EndsStory(p);
    GetPapAt(p, ended);
    // Nothing follows within the story, so the ended paragraph stands in for the next one. The
    // styles are then equal and the branch for differences is taken.
    if (story_end)
        next = ended;
    else
        GetPapAt(p + 1, next);
    ParagraphProperties ended_style, next_style;
    GetStylePap(ended.istd.v, ended_style);
    GetStylePap(next.istd.v, next_style);
    CharacterProperties ended_style_chp, next_style_chp;
    GetStyleChp(ended.istd.v, ended_style_chp);
    GetStyleChp(next.istd.v, next_style_chp);
    GetChpAt(PreviousCharacter(p), ended_chp, ended_style_chp);
    GetChpAt(p, next_chp, next_style_chp);
    CharacterProperties ended_char = ended_style_chp, next_char = next_style_chp;
    GetCharStyleChp(ended_chp.istd.v, ended_char, false);
    GetCharStyleChp(next_chp.istd.v, next_char, false);
    GetSepAt(p, ended_sep);
    if (story_end)
        next_sep = ended_sep;
    else
        GetSepAt(p + 1, next_sep);

    if (!story_end) {
        CharacterProperties ahead;
        GetChpAt(p + 1, ahead, next_style_chp);
        // Looks at the first character of the next paragraph and at its mark. If both are hidden,
        // the flags make the hidden text open below, ahead of the next paragraph's codes.
        if (ahead.fVanish.v) {
            CharacterProperties mark;
            GetChpAt(FindParagraphEnd(p + 1), mark, next_style_chp);
            if (mark.fVanish.v) {
                Hidden().ahead = 1;
                Hidden().pending = 1;
            }
        }
    }
    int jc = JcInForce(ended, ended_style);
    if (jc == 1) pvx::CodeBare(codes::CenterEnd);
    if (jc == 2) pvx::CodeBare(codes::FlushRightEnd);
    // Comes after the alignment has ended, so the empty lines are not centred or flush right.
    if (!ended.fTtp.v) BlankLines(ended, ended_style, false);
    bool new_style = ended.istd.v != next.istd.v;
    if (new_style) {
        ParagraphChpOff(ended_style_chp, ended_char, ended_chp);
        if (!ended.fTtp.v) EndStyleRange(ended_sep, ended.istd.v);
        FinishTable(ended, next);
    } else {
        RunChpOff(ended_chp, next_chp, ended_char, ended_style_chp);
    }
    switch (c) {
        case 7:
            HandleCellMark(ended, kind, p, ended_sep);
            break;
        case 11:
            pvx::CodeBare(codes::LineBreak);
            pvx::CodeBare(codes::HardReturn);
            break;
        case 12:
            EndSectionColumns(ended_sep, next_sep);
            pvx::CodeBare(codes::HardReturn);
            // The page break is left out if a section starts after p and its bkc is 0 or 1. It is
            // written for higher values, and for a page mark inside a section.
            if (!(SectionStartsAfter(p) && next_sep.bkc.v < 2)) pvx::CodeBare(codes::HardPageBreak);
            WriteSectionCodes(ended_sep, next_sep, p);
            break;
        default:
            pvx::CodeBare(codes::HardReturn);
            break;
    }
    if (kind == 4) pvx::CodeBare(codes::GeneratedTextEnd);
    CharacterState& state = CharState();
    if (Hidden().pending == 2 && state.hidden_open) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        state.hidden_open = false;
        Hidden().pending = 0;
    }
    if (next.fPageBreakBefore.set && next.fPageBreakBefore.v) pvx::CodeBare(codes::HardPageBreak);
    if (Hidden().ahead == 1 && !state.hidden_open) {
        pvx::CodeBegin(codes::HiddenText);
        state.hidden_open = true;
    }
    if (new_style) {
        CloseParagraphCodes(ended, ended_sep, &ended_style);
        StartTable(ended, next, next_sep, p);
        if (!next.fTtp.v) BeginStyleRange(next_sep, next.istd.v);
        // The table check is off because StartTable has just been called with the real preceding
        // paragraph; a second check would compare against an empty one.
        OpenParagraphCodes(next, next_sep, false, &next_style, p, false);
        ParagraphChpOn(next_style_chp, next_char, next_chp);
    } else {
        // The closing call may give the next paragraph the ended one's frame, and the opening call
        // then sees equal frames.
        CloseParagraphDifferences(ended, next, ended_style);
        OpenSameStyle(ended, next, next_sep, p, next_style);
        RunChpOn(ended_chp, next_chp, next_char, next_style_chp);
    }
    if (kind == 4 && next_chp.fVanish.v) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
    }
    if (!next.fTtp.v) BlankLines(next, next_style, true);
    AlignmentBegin(next, next_style);
    if (!next.fTtp.v) {
        // A line break does not begin a new paragraph, so its codes stand between their own begin
        // and end codes and no number is written.
        if (c == 11) {
            pvx::CodeBare(codes::LineBreakFormatBegin);
            WriteParagraphCodes(next_sep, next, true, p);
            pvx::CodeBare(codes::LineBreakFormatEnd);
        } else if (c == 12) {
            if (SectionStartsAfter(p)) WriteParagraphCodes(next_sep, next, false, p);
        } else {
            WriteParagraphCodes(next_sep, next, false, p);
        }
    }
    ResetLineTracker();
    // The formatting read at the mark becomes the ended side, so the caller goes on from what is
    // now in force.
    ended_chp = next_chp;
}

void WriteParagraphCodes(const SectionProperties& s, ParagraphProperties& p, bool after_line_break,
                         int32_t position) {
    ParagraphProperties style;
    GetStylePap(p.istd.v, style);
    // Works on a copy so that each indent missing from the paragraph can be filled in from its
    // style, while the paragraph itself keeps its own.
    ParagraphProperties with_style = p;
    bool own = p.dxaLeft.set || p.dxaRight.set || p.dxaLeft1.set;
    bool styled = style.dxaLeft.set || style.dxaRight.set || style.dxaLeft1.set;
    if (!p.dxaLeft.set && style.dxaLeft.set) with_style.dxaLeft.v = style.dxaLeft.v;
    if (!p.dxaRight.set && style.dxaRight.set) with_style.dxaRight.v = style.dxaRight.v;
    if (!p.dxaLeft1.set && style.dxaLeft1.set) with_style.dxaLeft1.v = style.dxaLeft1.v;
    if ((p.fKeep.set && p.fKeep.v) || (style.fKeep.set && style.fKeep.v))
        pvx::CodeBare(codes::KeepTogether);
    if ((p.fKeepFollow.set && p.fKeepFollow.v) || (style.fKeepFollow.set && style.fKeepFollow.v))
        pvx::CodeBare(codes::KeepWithNext);
    // Everything up to the second PopOutputTarget goes into this queue, so that the numbering
    // writer can place it between its definition and the number.
    int queue = pvx::QueueNew(2048);
    if (queue < 0) Word6Abort(8);
    PushOutputTarget(queue);
    if (own || styled) {
        pvx::CodeBare(codes::IndentReset);
        // The stops come from the paragraph if it gives any indent, otherwise from the style that
        // does.
        BuildTabTable(own ? p : style, s);
        AddMarginToTabs(s.dxaLeft.v);
        int indents = pvx::QueueNew(100);
        if (indents < 0) Word6Abort(8);
        PushOutputTarget(indents);
        SectionProperties in_table = s;
        // Inside a table the indents are written against zero margins, not the section's.
        if (p.fInTable.v) in_table.dxaLeft.v = in_table.dxaRight.v = 0;
        WriteIndentCodes(p.fInTable.v ? in_table : s, with_style);
        PopOutputTarget();
        SubtractMarginFromTabs(s.dxaLeft.v);
        // The table is copied back only if it was built from this paragraph; otherwise it holds
        // the style's stops.
        if (own) TabsToPapKeepDefaults(p.tabs);
        CopyQueue(indents, queue);
        pvx::QueueFree(indents);
    }
    const Given<int32_t>& before = p.dyaBefore.set ? p.dyaBefore : style.dyaBefore;
    if (before.set) SpaceBeforeCode(before.v);
    const Given<int32_t>& after = p.dyaAfter.set ? p.dyaAfter : style.dyaAfter;
    if (after.set) SpaceAfterCode(after.v);
    PopOutputTarget();
    // A numbering writer writes its definition, then the paragraph's codes, then the number.
    if (!after_line_break) WriteParagraphNumber(s, p, style, queue, position);
    // Writes what is still in the queue, which after a line break is all of it, since no numbering
    // writer has seen it.
    for (int b; (b = pvx::QueueGet(queue)) >= 0;)
        pvx::OutByte(b);
    pvx::QueueFree(queue);
}

}  // namespace word6::reader
