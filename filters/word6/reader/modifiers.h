// Property modifiers (sprms): the one-byte opcode and its operand that change one field of a
// section, paragraph or character record, and the walks over a group of them.
//
// Every applier is given the bytes left in its group and never reads past them: it works out
// the modifier's length first and returns 0 (the walk stops) when the modifier would run past
// the group. Values that would go beyond a record's arrays are not stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "properties.h"

namespace word6::reader {

// Each applies the modifier at bytes[0] and returns the bytes it occupies, opcode included;
// 0 stops the walk. An opcode the applier does not take ends the run with 9.
int ApplySepSprm(const uint8_t* bytes, size_t available, SectionProperties& s);
int ApplyPapSprm(const uint8_t* bytes, size_t available, ParagraphProperties& p);
int ApplyChpSprm(const uint8_t* bytes, size_t available, CharacterProperties& c,
                 const CharacterProperties* style);

// A section's modifiers: count byte n, n bytes (the count here may be a whole 16-bit length).
void ApplySectionModifiers(const uint8_t* bytes, size_t length, SectionProperties& s);
// A paragraph run's bytes: the 16-bit style number, then its modifiers.
void ApplyParagraphModifierBytes(const uint8_t* bytes, size_t length, ParagraphProperties& p);
// Character modifiers without their count byte.
void ApplyCharacterModifierBytes(const uint8_t* bytes, size_t length, CharacterProperties& c,
                                 const CharacterProperties* style);

// A group of modifiers of any kind, each sent to the applier its number names; a record not
// given is replaced for the walk by a scratch record. Numbers without an applier end the run
// with 9.
void ApplyPropertyModifiers(const uint8_t* bytes, size_t length, SectionProperties* s,
                            ParagraphProperties* p, CharacterProperties* c,
                            const CharacterProperties* style);
// The single modifier of a piece's modifier word (number in bits 1-7, operand in bits 8-15),
// applied only to the record it concerns when that one is given.
void ApplyPrmSprm(uint16_t word, SectionProperties* s, ParagraphProperties* p,
                  CharacterProperties* c, const CharacterProperties* style);

}  // namespace word6::reader
