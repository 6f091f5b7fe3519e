/*
 * Works out which paragraph properties changed between the start and end of a style's closing
 * codes, takes those changes back out of the paragraph and keeps them in the writer state until a
 * later call applies or drops them. One bit mask names the changed fields throughout, and
 * closing_to holds meaningful values only where closing_mask has a bit. A second mechanism copies
 * the paragraph at the first code behind a character, so that a text's last mark can return to
 * that copy.
 */
#include "writer/style_closing.h"

#include "writer/style_sheet.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

// The position here is both the field's mask bit and its index in HeldValues, so a style's stored
// values and a paragraph's are compared by the same order.
constexpr Prop<uint8_t> ParagraphProperties::*kFlags[] = {
    &ParagraphProperties::justification,       &ParagraphProperties::keep_together,
    &ParagraphProperties::keep_with_next,      &ParagraphProperties::level,
    &ParagraphProperties::no_auto_hyphenation, &ParagraphProperties::widow_control,
};
// Bits go on after the flags: left_indent, at index 1, has bit 6 + 1 = 7.
constexpr Prop<int32_t> ParagraphProperties::*kMeasures[] = {
    &ParagraphProperties::right_indent, &ParagraphProperties::left_indent,
    &ParagraphProperties::first_indent, &ParagraphProperties::line,
    &ParagraphProperties::space_before, &ParagraphProperties::space_after,
};
static_assert(sizeof kFlags / sizeof kFlags[0] == kHeldFlags);
static_assert(sizeof kMeasures / sizeof kMeasures[0] == kHeldMeasures);
constexpr int kLineMultipleBit = kHeldFlags + kHeldMeasures;

template <typename T>
bool Same(const Prop<T>& a, const Prop<T>& b) {
    return a.present == b.present && a.value == b.value;
}

// Copies into `to` the held properties of `from` that the closing codes changed.
void CopyHeld(ParagraphProperties& to, const ParagraphProperties& from, unsigned mask) {
    int bit = 0;
    for (auto field : kFlags) {
        if (mask & (1u << bit++)) to.*field = from.*field;
    }
    for (auto field : kMeasures) {
        if (mask & (1u << bit++)) to.*field = from.*field;
    }
    if (mask & (1u << kLineMultipleBit)) to.line_multiple = from.line_multiple;
}

// The held properties in `mask` that the paragraph's style gives as the paragraph has them
// are left to the style.
void LeaveToStyle(ParagraphProperties& pap, unsigned mask) {
    const HeldValues* style = StyleHeldValues(pap.style);
    if (style == nullptr) return;
    for (int i = 0; i < kHeldFlags; ++i) {
        Prop<uint8_t>& own = pap.*kFlags[i];
        if ((mask & (1u << i)) && own.present != 0 && Same(own, style->flags[i])) own.Off();
    }
    for (int i = 0; i < kHeldMeasures; ++i) {
        Prop<int32_t>& own = pap.*kMeasures[i];
        // An absent property is skipped, as there is nothing to switch off.
        if ((mask & (1u << (kHeldFlags + i))) && own.present != 0 &&
            Same(own, style->measures[i])) {
            own.Off();
            // The multiple qualifies the line value and has no entry in HeldValues, so it is
            // cleared together with it.
            if (kMeasures[i] == &ParagraphProperties::line) pap.line_multiple = 0;
        }
    }
}

}  // namespace

HeldValues HeldValuesOf(const ParagraphProperties& pap) {
    HeldValues v;
    for (int i = 0; i < kHeldFlags; ++i)
        v.flags[i] = pap.*kFlags[i];
    for (int i = 0; i < kHeldMeasures; ++i)
        v.measures[i] = pap.*kMeasures[i];
    return v;
}

ParagraphProperties WithoutStyleValues(const ParagraphProperties& pap) {
    ParagraphProperties written = pap;
    // All bits set: every held property is compared, not just those changed by closing codes.
    LeaveToStyle(written, ~0u);
    return written;
}

void BeginStyleClosing(const ParagraphProperties& pap) {
    WriterState& w = W();
    // Two styles ended one after the other (a character style, then the paragraph's) are
    // held together; each compares with the paragraph as its own end found it.
    w.closing_from = pap;
    w.style_closing = true;
}

void EndStyleClosing(ParagraphProperties& pap) {
    WriterState& w = W();
    // With no closing begun, or one already released by text, closing_from is out of date and must
    // not be compared.
    if (!w.style_closing) return;
    w.style_closing = false;
    const ParagraphProperties& from = w.closing_from;
    unsigned mask = 0;
    int bit = 0;
    for (auto field : kFlags) {
        if (!Same(pap.*field, from.*field)) mask |= 1u << bit;
        ++bit;
    }
    for (auto field : kMeasures) {
        if (!Same(pap.*field, from.*field)) mask |= 1u << bit;
        ++bit;
    }
    if (pap.line_multiple != from.line_multiple) mask |= 1u << kLineMultipleBit;
    if (mask == 0) return;
    // The changed values must be saved before the next copy overwrites them in pap. If only widow
    // control changed, mask is 1 << 5 = 32: closing_to takes the new setting and pap gets the
    // earlier one back.
    CopyHeld(w.closing_to, pap, mask);
    // Bits add up, so a second style's end keeps what the first one held; for a field changed by
    // both, the later value stands.
    w.closing_mask |= mask;
    CopyHeld(pap, from, mask);
    LeaveToStyle(pap, mask);
}

void ReleaseStyleClosing(ParagraphProperties& pap) {
    WriterState& w = W();
    // Also ends a closing still under way, whose codes have already changed pap directly; a later
    // EndStyleClosing then does nothing.
    w.style_closing = false;
    if (w.closing_mask == 0) return;
    CopyHeld(pap, w.closing_to, w.closing_mask);
    w.closing_mask = 0;
}

void PassStyleClosingOn(ParagraphProperties& next) {
    ReleaseStyleClosing(next);
}

void ForgetStyleClosing() {
    WriterState& w = W();
    w.style_closing = false;
    w.closing_mask = 0;
    w.codes_after_text = false;
}

void NoteCodeAfterText(const ParagraphProperties& pap) {
    WriterState& w = W();
    // Only the first code after a character takes the copy; a later one would record a paragraph
    // already changed.
    if (w.codes_after_text || w.inside_paragraph == 0) return;
    w.codes_after_text = true;
    w.pap_at_last_character = pap;
}

void TextGoesOn() {
    W().codes_after_text = false;
}

void EndParagraphAtLastCharacter(ParagraphProperties& pap) {
    WriterState& w = W();
    if (!w.codes_after_text) return;
    pap = w.pap_at_last_character;
    w.codes_after_text = false;
    // Nothing follows in the story for the closing values to format.
    w.style_closing = false;
    w.closing_mask = 0;
}

}  // namespace word6::writer
