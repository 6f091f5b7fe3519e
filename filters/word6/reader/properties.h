// The three property records of the Word 6 reader, with a "set" marker beside every field a
// property modifier can change: 0 after initialisation, 1 once a modifier (or a style) gave
// the field its value. Writers tell a paragraph's own value from its style's by the marker.
#pragma once

#include <cstdint>

#include "word6_shared.h"

namespace word6::reader {

// A value with its set marker.
template <typename T>
struct Given {
    T v{};
    uint8_t set = 0;
    void Set(T value) {
        v = value;
        set = 1;
    }
    bool operator==(const Given&) const = default;
};

inline constexpr int kMaxCells = 32;
inline constexpr int kMaxBoundaries = kMaxCells + 1;
inline constexpr int kMaxColumnValues = 89;
inline constexpr int kNumberingLevels = 9;

// A border: line width, line type, colour and space, from the stored 16-bit word.
struct Border {
    uint8_t width = 0, type = 0, colour = 0, space = 0;
    bool operator==(const Border&) const = default;
};
Border BorderFromWord(uint16_t word);
// The kind number of a border in the border words of paragraphs, cells and frames.
int BorderKindOf(const Border& b);

// A shading: pattern, background and foreground colours, from the stored 16-bit word.
struct Shading {
    int32_t pattern = 0, background = 0, foreground = 0;
    bool operator==(const Shading&) const = default;
};
Shading ShadingFromWord(uint16_t word);

// One numbering level of a section's outline list.
struct NumberingLevel {
    uint8_t nfc = 0, text_before = 0, text_after = 0, jc = 0, previous = 0;
    int32_t ftc = 0, hps = 0, start_at = 1, indent = 0, space = 0;
};

// A paragraph's numbering description.
struct NumberingDescription {
    uint8_t nfc = 0, text_before = 0, text_after = 0, jc = 0, previous = 0;
    uint8_t set_bold = 0, bold = 0, set_italic = 0, italic = 0, set_small_caps = 0, small_caps = 0,
            set_caps = 0, caps = 0, set_strike = 0, strike = 0, set_underline = 0, underline = 0,
            colour = 0;
    int32_t ftc = 0, hps = 0, start_at = 1, indent = 0, space = 0;
    uint8_t text[32] = {};
};

struct SectionProperties {
    Given<uint8_t> bkc, fTitlePage;
    Given<int32_t> ccolM1, dxaColumns;
    Given<uint8_t> nfcPgn;
    Given<int32_t> pgnStart;
    Given<uint8_t> fPgnRestart, grpfIhdt;
    Given<int32_t> dyaHdrTop, dyaHdrBottom;
    Given<uint8_t> fLBetween, dmOrientPage;
    Given<int32_t> xaPage, yaPage, dxaLeft, dxaRight, dyaTop, dyaBottom;
    Given<uint8_t> fEvenlySpaced;
    int32_t column_values[kMaxColumnValues] = {};
    uint8_t column_values_set = 0;
    NumberingLevel outline[kNumberingLevels] = {};
    uint8_t outline_text[64] = {};
    uint8_t outline_set = 0;
};

struct CellDescriptor {
    uint8_t first_merged = 0, merged = 0;
    Border top, left, bottom, right;
};

struct ParagraphProperties {
    Given<int32_t> istd;
    Given<uint8_t> jc, fKeep, fKeepFollow, fPageBreakBefore, pcVert, pcHorz, nLvlAnm;
    Given<int32_t> dxaRight, dxaLeft, dxaLeft1;
    int32_t dyaLine = 240, fMultLinespace = 0;
    uint8_t line_set = 0;
    Given<int32_t> dyaBefore, dyaAfter;
    Given<uint8_t> fNoAutoHyph, fWidowControl, fInTable, fTtp;
    // The table row (kept as the modifiers give it; tables themselves are written elsewhere).
    Given<int32_t> row_jc, dxaGapHalf, dyaRowHeight, itcMac;
    int32_t boundaries[kMaxBoundaries] = {};
    uint8_t boundaries_set = 0;
    CellDescriptor cells[kMaxCells] = {};
    uint8_t cells_set = 0;
    Shading cell_shadings[kMaxCells] = {};
    uint8_t cell_shadings_set = 0;
    Border table_borders[6] = {};
    uint8_t table_borders_set = 0;
    uint8_t row_changed = 0;
    Given<int32_t> dxaAbs, dyaAbs, dxaWidth;
    Given<Border> brcTop, brcLeft, brcBottom, brcRight;
    Given<int32_t> dxaFromText, dyaFromText;
    Given<uint8_t> wr;
    int32_t dyaHeight = 0;
    uint8_t fMinHeight = 0, height_set = 0;
    Given<Shading> shd;
    NumberingDescription anld;
    uint8_t anld_set = 0;
    TabList tabs;
};

struct CharacterProperties {
    Given<uint8_t> fBold, fItalic, fRMarkDel, fOutline, fFldVanish, fSmallCaps, fCaps, fVanish,
        fRMark, fSpec, fStrike, fObj, fShadow, fOle2;
    Given<int32_t> ftc, hps, dxaSpace;
    Given<uint8_t> iss, ico, kul;
    Given<int32_t> hpsPos, lid, fcPic, istd, ftcSym;
    Given<uint8_t> chSym;
    Given<int32_t> chse;
    bool operator==(const CharacterProperties&) const = default;
};

void InitSep(SectionProperties& s);
void InitPap(ParagraphProperties& p);
void InitChp(CharacterProperties& c);

// Whether any of the paragraph's frame fields is given, and whether any is non-zero.
bool FrameGiven(const ParagraphProperties& p);
bool HasFrameValue(const ParagraphProperties& p);
// The paragraph's justification (jc), else its style's, else left.
int JcInForce(const ParagraphProperties& p, const ParagraphProperties& style);
bool TabsGiven(const ParagraphProperties& p);

}  // namespace word6::reader
