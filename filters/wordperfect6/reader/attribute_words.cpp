/*
 * Turns the set bits of 16-bit attribute words into on and off records by walking tables that pair
 * a bit with its two codes. The cell functions first pass their first word to the plain functions,
 * then take its lower bits and the second word themselves. Position and second-word bits become
 * bare codes, while size bits go through relative_size_flags in the reader state and a font
 * change. The on call sets those flags and the off call clears them, so a cell's off call needs
 * the same words as its on call.
 */
#include "reader/attribute_words.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"

namespace pvx::wp6 {
namespace {

struct WordBit {
    uint16_t bit;
    int on;
    int off;
};

// In the order the records are written.
constexpr WordBit kWordBits[] = {
    {0x8000, codes::SmallCapsOn, codes::SmallCapsOff},
    {0x4000, codes::UnderlineOn, codes::UnderlineOff},
    {0x2000, codes::StrikeoutOn, codes::StrikeoutOff},
    {0x1000, codes::BoldOn, codes::BoldOff},
    {0x0800, codes::DoubleUnderlineOn, codes::DoubleUnderlineOff},
    {0x0400, codes::RedlineOn, codes::RedlineOff},
    {0x0200, codes::ShadowOn, codes::ShadowOff},
    {0x0100, codes::ItalicOn, codes::ItalicOff},
    {0x0080, codes::OutlineOn, codes::OutlineOff},
};

constexpr WordBit kCellPositionBits[] = {
    {0x0040, codes::SubscriptOn, codes::SubscriptOff},
    {0x0020, codes::SuperscriptOn, codes::SuperscriptOff},
};

// Bits 0x0010 down to 0x0001 are the sizes fine, small, large, very large and extra large,
// whose relative-size flags have the same values.
constexpr uint16_t kCellSizeBits[] = {0x0010, 0x0008, 0x0004, 0x0002, 0x0001};

constexpr WordBit kSecondWordBits[] = {
    {0x8000, codes::BlinkOn, codes::BlinkOff},
    {0x4000, codes::ReverseVideoOn, codes::ReverseVideoOff},
};

// Strikeout alone takes a parameter in its on record, the text "-"; the off record is bare for it
// as for the others.
void WriteOn(const WordBit& b) {
    if (b.on == codes::StrikeoutOn) {
        CodeBegin(b.on);
        ParamText("-");
        CodeEnd();
    } else {
        CodeBare(b.on);
    }
}

}  // namespace

void EmitAttributeOnCodes(uint16_t word) {
    for (const WordBit& b : kWordBits) {
        if ((word & b.bit) != 0) WriteOn(b);
    }
}

void EmitAttributeOffCodes(uint16_t word) {
    for (const WordBit& b : kWordBits) {
        if ((word & b.bit) != 0) CodeBare(b.off);
    }
}

void EmitCellAttributeOnCodes(Wp6Reader& r, uint16_t word, uint16_t second) {
    EmitAttributeOnCodes(word);
    for (const WordBit& b : kCellPositionBits) {
        if ((word & b.bit) != 0) CodeBare(b.on);
    }
    for (uint16_t bit : kCellSizeBits) {
        if ((word & bit) == 0) continue;
        // The flag must be in the state before EmitFontChange, which is handed only the reader.
        // Starting from flags 0, the word 0x0018 gives two font changes, one with flags 0x10 and
        // one with 0x18.
        r.state.relative_size_flags = static_cast<uint8_t>(r.state.relative_size_flags | bit);
        EmitFontChange(r);
    }
    for (const WordBit& b : kSecondWordBits) {
        if ((second & b.bit) != 0) CodeBare(b.on);
    }
}

// The off records come in the same table order as the on records, not in reverse.
void EmitCellAttributeOffCodes(Wp6Reader& r, uint16_t word, uint16_t second) {
    EmitAttributeOffCodes(word);
    for (const WordBit& b : kCellPositionBits) {
        if ((word & b.bit) != 0) CodeBare(b.off);
    }
    for (uint16_t bit : kCellSizeBits) {
        if ((word & bit) == 0) continue;
        // With flags 0x18 and word 0x0018 the two font changes see 0x08 and then 0x00.
        r.state.relative_size_flags = static_cast<uint8_t>(r.state.relative_size_flags & ~bit);
        EmitFontChange(r);
    }
    for (const WordBit& b : kSecondWordBits) {
        if ((second & b.bit) != 0) CodeBare(b.off);
    }
}

}  // namespace pvx::wp6
