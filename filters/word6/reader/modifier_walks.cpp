// Walks over groups of property modifiers, and the dispatch by modifier number.
#include <algorithm>
#include <cstring>

#include "le_bytes.h"
#include "modifiers.h"
#include "reader_state.h"

namespace word6::reader {
namespace {

// Steps through a group of modifiers by letting an applier handle the one at the front and report
// how many bytes it took. The three single-kind functions bind Walk to one applier, while
// ApplyPropertyModifiers goes through ApplyAny, which picks the applier by opcode. ApplyPrmSprm
// does without a walk: it unpacks one modifier from a 16-bit word and dispatches it itself. The
// records passed in are changed in place, so a later modifier overrides an earlier one that sets
// the same field.
template <typename Apply>
void Walk(const uint8_t* bytes, size_t length, Apply apply) {
    size_t at = 0;
    while (at < length) {
        int used = apply(bytes + at, length - at);
        // Without this stop a result of 0 would leave the position unchanged and the loop would
        // never end.
        if (used <= 0) break;
        at += static_cast<size_t>(used);
    }
}

// A zero opcode ends the walk quietly, but 1, 125 to 130 and 201 upwards match no range and end
// the run. Paragraph modifiers have two ranges, so 190 goes to ApplyPapSprm although it lies above
// the section numbers.
int ApplyAny(const uint8_t* b, size_t available, SectionProperties& s, ParagraphProperties& p,
             CharacterProperties& c, const CharacterProperties* style) {
    int op = b[0];
    if (op == 0) return 0;
    if ((op >= 2 && op <= 64) || (op >= 182 && op <= 200)) return ApplyPapSprm(b, available, p);
    if (op >= 65 && op <= 124) return ApplyChpSprm(b, available, c, style);
    if (op >= 131 && op <= 181) return ApplySepSprm(b, available, s);
    Word6Abort(9);
}

}  // namespace

void ApplySectionModifiers(const uint8_t* bytes, size_t length, SectionProperties& s) {
    if (bytes == nullptr) return;
    Walk(bytes, length, [&](const uint8_t* b, size_t n) { return ApplySepSprm(b, n, s); });
}

void ApplyParagraphModifierBytes(const uint8_t* bytes, size_t length, ParagraphProperties& p) {
    // Fewer than two bytes cannot hold the style number, and the record is then left untouched.
    if (bytes == nullptr || length < 2) return;
    p.istd.Set(U16(bytes));
    Walk(bytes + 2, length - 2, [&](const uint8_t* b, size_t n) { return ApplyPapSprm(b, n, p); });
}

void ApplyCharacterModifierBytes(const uint8_t* bytes, size_t length, CharacterProperties& c,
                                 const CharacterProperties* style) {
    if (bytes == nullptr) return;
    Walk(bytes, length, [&](const uint8_t* b, size_t n) { return ApplyChpSprm(b, n, c, style); });
}

void ApplyPropertyModifiers(const uint8_t* bytes, size_t length, SectionProperties* s,
                            ParagraphProperties* p, CharacterProperties* c,
                            const CharacterProperties* style) {
    if (bytes == nullptr) return;
    // Modifiers for a record the caller left out are still applied, to a scratch one, because only
    // the applier knows how far to advance to the next modifier.
    SectionProperties scratch_s;
    ParagraphProperties scratch_p;
    CharacterProperties scratch_c;
    if (!s) InitSep(scratch_s);
    if (!p) InitPap(scratch_p);
    if (!c) InitChp(scratch_c);
    SectionProperties& sep = s ? *s : scratch_s;
    ParagraphProperties& pap = p ? *p : scratch_p;
    CharacterProperties& chp = c ? *c : scratch_c;
    Walk(bytes, length,
         [&](const uint8_t* b, size_t n) { return ApplyAny(b, n, sep, pap, chp, style); });
}

void ApplyPrmSprm(uint16_t word, SectionProperties* /*s*/, ParagraphProperties* p,
                  CharacterProperties* c, const CharacterProperties* style) {
    // The word 0x010A has the low byte 0x0A, which gives opcode 5, and the high byte gives operand
    // 1. Opcode 0 ends the run here, unlike in a walk, so a caller must pass only words that hold
    // a modifier.
    int op = (word >> 1) & 0x7F;
    if (op <= 1) Word6Abort(9);
    // The modifier and its one operand byte; an applier that reads a wider operand finds
    // zeros behind it rather than foreign memory.
    uint8_t bytes[16] = {static_cast<uint8_t>(op), static_cast<uint8_t>(word >> 8)};
    // When p is null, a paragraph opcode falls through the other tests too and nothing happens.
    if ((op >= 2 && op <= 64) && p) {
        ApplyPapSprm(bytes, sizeof bytes, *p);
    } else if (op >= 65 && op <= 124) {
        if (c) ApplyChpSprm(bytes, sizeof bytes, *c, style);
    } else if (op >= 125) {
        Word6Abort(9);
    }
}

}  // namespace word6::reader
