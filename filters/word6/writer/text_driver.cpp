#include "writer/text_driver.h"

#include <cstring>

#include "pvx/queue.h"
#include "writer/characters.h"
#include "writer/disk_pages.h"
#include "writer/paragraphs.h"
#include "writer/sections.h"
#include "writer/style_closing.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int kCellMark = 7, kPageBreak = 12, kParagraphMark = 13;
constexpr uint8_t kBreakContinuous = 0, kBreakNewPage = 2;

// Whether two records give a run the same sprms (a run boundary between them changes nothing).
bool SameSprms(const CharacterProperties& a, const CharacterProperties& b) {
    uint8_t x[kCharListMax], y[kCharListMax];
    const int n = EncodeCharacterSprms(x, a);
    return n == EncodeCharacterSprms(y, b) && std::memcmp(x, y, static_cast<size_t>(n)) == 0;
}

// The section just ended: the pending properties become the written ones, and later
// sections follow without a page break unless they say so.
void BeginNextSection() {
    WriterState& w = W();
    w.section_changed = 0;
    w.section_written = w.section_pending;
    w.section_pending.break_kind.Set(kBreakContinuous);
    w.section_pending.header_set.Off();
}

}  // namespace

bool EndSectionAtLastMark() {
    WriterState& w = W();
    if (w.section_changed == 0 || w.first_section || w.position == kTextStart) return false;
    if (w.subdoc_kind != 0 || w.last_text != kParagraphMark || w.inside_paragraph != 0 ||
        w.para_written.in_table.value != 0)
        return false;
    const int mark = pvx::QueuePop(w.text_queue);
    if (mark != kParagraphMark) {
        if (mark >= 0) pvx::QueuePut(mark, w.text_queue);
        return false;
    }
    pvx::QueuePut(kPageBreak, w.text_queue);
    w.last_text = kPageBreak;
    FlushSection(w.section_written, w.position);
    BeginNextSection();
    w.section_written.break_kind.Set(w.page_break_held ? kBreakNewPage : kBreakContinuous);
    w.page_break_held = false;
    return true;
}

void WriteHeldPageBreak() {
    WriterState& w = W();
    w.page_break_held = false;
    // It stands where it was met, ahead of the section codes read since.
    const int changed = w.section_changed;
    w.section_changed = 0;
    AddCharacter(kPageBreak);
    w.section_changed = changed;
}

bool TakeFirstSection() {
    WriterState& w = W();
    if (w.section_changed == 0 || !(w.first_section || w.position == kTextStart)) return false;
    // The first section's properties, wherever they stand: no break.
    w.first_section = false;
    BeginNextSection();
    return true;
}

void AddCharacter(int c) {
    WriterState& w = W();
    w.picture_spacing_ended = false;
    if (w.page_break_held && !EndSectionAtLastMark()) WriteHeldPageBreak();
    // A paragraph mark behind its style's end is formatted by that style alone, as Word
    // leaves such a mark: neither the codes that close the style nor what the runs before it
    // left in force (a field result's language, for one) go to it. They format the text after
    // the mark.
    const bool mark_keeps_style = w.mark_chp_held && c == kParagraphMark;
    w.mark_chp_held = false;
    CharacterProperties after_mark;
    if (mark_keeps_style) {
        after_mark = w.char_pending;
        w.char_pending = w.mark_chp;
        w.char_changed = SameSprms(w.char_pending, w.char_written) ? 0 : 1;
    }
    if (w.char_changed != 0) {
        FlushChpx(w.char_written, w.position);
        w.char_changed = 0;
        w.char_written = w.char_pending;
        w.char_pending.picture.Off();
    }
    bool section_mark = false;
    if (w.section_changed != 0 && !EndSectionAtLastMark() && !TakeFirstSection()) {
        FlushSection(w.section_written, w.position + 1);
        // The section ends before the character, which comes next as it is.
        if (c != kPageBreak) w.held = c;
        c = kPageBreak;
        section_mark = true;
        BeginNextSection();
    }
    // The main text's last mark behind codes that close its last paragraph (a reader closes
    // the text's properties ahead of it): the paragraph keeps what its last character had.
    if (!section_mark && c == kParagraphMark && w.codes_after_text && w.subdoc_kind == 0 &&
        OnlyCodesFollow())
        EndParagraphAtLastCharacter(w.para_pending);
    TextGoesOn();
    if (!section_mark && c != kParagraphMark && c != kCellMark) ReleaseStyleClosing(w.para_pending);
    w.inside_paragraph = 1;
    // A page break that is no section mark ends no paragraph, as in Word's own files: the
    // paragraph's properties run on to its mark.
    if (section_mark || c == kParagraphMark || c == kCellMark) {
        w.inside_paragraph = 0;
        FlushPapx(WithoutStyleValues(w.para_pending), w.position + 1);
        w.para_changed = 0;
        w.para_written = w.para_pending;
        PassStyleClosingOn(w.para_pending);
        PrepareNextParagraph(w.para_pending, w.code);
        if (w.picture_line_spacing) {
            // A picture's paragraph keeps single spacing; the next one has its own again.
            w.para_pending.line.present = 0;
            w.para_pending.line.value = 240;
            w.picture_line_spacing = false;
            w.picture_spacing_ended = true;
        }
    }
    PutText(c);
    if (mark_keeps_style) {
        w.char_pending = after_mark;
        w.char_changed = SameSprms(after_mark, w.char_written) ? 0 : 1;
    }
}

void RestoreFont() {
    WriterState& w = W();
    if (!w.font_saved || w.held >= 0) return;
    w.char_pending.font = w.saved_font;
    w.font_saved = false;
    w.char_changed = 1;
}

void SettleCharacterRun() {
    WriterState& w = W();
    if (w.char_changed == 0) return;
    FlushChpx(w.char_written, w.position);
    w.char_changed = 0;
    w.char_written = w.char_pending;
    w.char_pending.picture.Off();
}

void PutText(int c) {
    WriterState& w = W();
    pvx::QueuePut(c, w.text_queue);
    w.last_text = c;
    ++w.position;
}

void RunTo(CharacterProperties& current, const CharacterProperties& next) {
    FlushChpx(current, W().position);
    current = next;
}

void AddMarkedCharacter(int c, const CharacterProperties& props) {
    WriterState& w = W();
    TakeFirstSection();
    SettleCharacterRun();
    FlushChpx(w.char_written, w.position);
    TextGoesOn();
    ReleaseStyleClosing(w.para_pending);
    w.inside_paragraph = 1;
    PutText(c);
    FlushChpx(props, w.position);
}

}  // namespace word6::writer
