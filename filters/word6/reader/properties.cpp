/*
 * Turns stored 16-bit border and shading words into records, gives the three property records
 * their starting values, and answers questions about which values a paragraph or its style gave.
 * Defaults are mostly written to v alone, leaving the marker at 0, so that a later look-up can
 * still prefer a style's value.
 */
#include "properties.h"

namespace word6::reader {

Border BorderFromWord(uint16_t word) {
    if (word == 0xFFFF) return {};
    return {static_cast<uint8_t>(word & 7), static_cast<uint8_t>((word >> 3) & 3),
            static_cast<uint8_t>((word >> 6) & 31), static_cast<uint8_t>((word >> 11) & 31)};
}

// The order of the tests matters: widths 6 and 7 decide before the type, and type 3 decides before
// width 0 can mean no border.
int BorderKindOf(const Border& b) {
    if (b.width == 6) return 4;
    if (b.width == 7) return 3;
    if (b.type == 3) return 2;
    if (b.width == 0) return 0;
    if (b.width == 3) return 5;
    if (b.width == 4 || b.width == 5) return 6;
    return 1;
}

Shading ShadingFromWord(uint16_t word) {
    return {(word >> 10) & 63, (word >> 5) & 31, word & 31};
}

void InitSep(SectionProperties& s) {
    s = SectionProperties{};
    s.bkc.v = 2;
    s.dxaColumns.v = 720;
    s.pgnStart.v = 1;
    s.dyaHdrTop.v = 720;
    s.dyaHdrBottom.v = 720;
    s.dmOrientPage.v = 1;
    // Sizes are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches.
    s.xaPage.v = 12240;
    s.yaPage.v = 15840;
    s.dxaLeft.v = 1800;
    s.dxaRight.v = 1800;
    s.dyaTop.v = 1440;
    s.dyaBottom.v = 1440;
    s.fEvenlySpaced.v = 1;
}

void InitPap(ParagraphProperties& p) {
    p = ParagraphProperties{};
    // Set, unlike the other defaults, also raises the marker, so this counts as given.
    p.fWidowControl.Set(1);
}

void InitChp(CharacterProperties& c) {
    c = CharacterProperties{};
    c.hps.v = 20;
    c.lid.v = 1033;
    c.istd.v = 10;
}

int JcInForce(const ParagraphProperties& p, const ParagraphProperties& style) {
    return p.jc.set ? p.jc.v : (style.jc.set ? style.jc.v : 0);
}

bool FrameGiven(const ParagraphProperties& p) {
    return p.pcVert.set || p.pcHorz.set || p.dxaAbs.set || p.dyaAbs.set || p.dxaWidth.set;
}

bool HasFrameValue(const ParagraphProperties& p) {
    return p.pcVert.v != 0 || p.pcHorz.v != 0 || p.dxaAbs.v != 0 || p.dyaAbs.v != 0 ||
           p.dxaWidth.v != 0;
}

bool TabsGiven(const ParagraphProperties& p) {
    return p.tabs.count_given || p.tabs.positions_given || p.tabs.descriptors_given;
}

}  // namespace word6::reader
