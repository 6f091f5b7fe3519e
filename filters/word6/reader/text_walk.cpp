/*
 * Finds the character attributes that change between two neighbouring characters and has them
 * written, resolving both runs over the same paragraph style.
 */
#include "text_walk.h"

#include "structure.h"
#include "tables.h"

namespace word6::reader {

// The cache is keyed by the two style numbers alone, so para_chp must be the record belonging to
// para_istd.
const CharacterProperties& AttributeWalk::CharStyle::Get(int para_istd,
                                                         const CharacterProperties& para_chp,
                                                         int istd) {
    if (para_istd != para || istd != style) {
        record = para_chp;
        GetCharStyleChp(istd, record, false);
        para = para_istd;
        style = istd;
    }
    return record;
}

void AttributeWalk::At(int32_t p, Records& r) {
    CharacterProperties &previous = r.chp[0], &current = r.chp[1];
    const int istd = r.pap[1].istd.v;
    GetStyleChp(istd, style_chp_);
    GetChpAt(PreviousCharacter(p), previous, style_chp_);
    GetChpAt(p, current, style_chp_);
    const CharacterProperties& char_style = current_.Get(istd, style_chp_, current.istd.v);
    if (previous == current) return;
    // The previous run's character style is only needed when something changed.
    const CharacterProperties& previous_style = previous_.Get(istd, style_chp_, previous.istd.v);
    // Old attributes are switched off before new ones go on, so the closing codes cannot undo what
    // the current run has just opened.
    RunChpOff(previous, current, previous_style, style_chp_);
    RunChpOn(previous, current, char_style, style_chp_);
}

}  // namespace word6::reader
