/*
 * Builds the font table, the list of face names and the palette from their records, and turns a
 * cell's font index into the current cell font. Fonts are stored in file order because cells refer
 * to them by position, while the output numbers them by their face's place in font_names.
 * SetCellFont joins the two and looks up the colour class in the palette. LoadDefaultPalette
 * therefore has to run at the start, and a PALETTE record then overwrites it from entry 0.
 */
#include "reader/fonts.h"

#include <cstring>
#include <string>

#include "reader/record_input.h"

namespace pvx::excel {
namespace {

constexpr uint8_t kDefaultPalette[kPaletteEntries][3] = {
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255},
    {255, 255, 0},   {255, 0, 255},   {0, 255, 255},   {128, 0, 0},     {0, 128, 0},
    {0, 0, 128},     {128, 128, 0},   {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
    {128, 128, 128}, {128, 128, 255}, {128, 32, 96},   {255, 255, 192}, {160, 224, 224},
    {96, 0, 128},    {255, 128, 128}, {0, 128, 192},   {192, 192, 255}, {0, 0, 128},
    {255, 0, 255},   {255, 255, 0},   {0, 255, 255},   {128, 0, 128},   {128, 0, 0},
    {0, 128, 128},   {0, 0, 255},     {0, 207, 255},   {105, 255, 255}, {224, 255, 224},
    {255, 255, 128}, {166, 202, 240}, {221, 156, 179}, {179, 143, 238}, {227, 227, 227},
    {42, 111, 249},  {63, 184, 205},  {72, 132, 54},   {149, 140, 65},  {142, 94, 66},
    {160, 98, 122},  {98, 79, 172},   {150, 150, 150}, {29, 47, 190},   {40, 102, 118},
    {0, 69, 0},      {69, 62, 1},     {106, 40, 19},   {133, 57, 106},  {74, 50, 133},
    {66, 66, 66},
};

constexpr char kDefaultFace[] = "Arial";
// In twips, 20 to the point, so 10 points.
constexpr int32_t kDefaultFontHeight = 200;
// Also given to BIFF2 fonts, whose record has no colour; ColourClass maps it to 0.
constexpr int32_t kAutomaticColour = 0x7FFF;

// The attribute word of a FONT record.
constexpr int kWordBold = 0x01;
constexpr int kWordItalic = 0x02;
constexpr int kWordUnderline = 0x04;  // BIFF2-4; BIFF5 has an underline byte of its own
constexpr int kWordStrikeout = 0x08;
// BIFF5's escapement and underline values.
constexpr int kSuperscript = 1;
constexpr int kSubscript = 2;
constexpr int kSingleUnderline = 1;
constexpr int kDoubleUnderline = 2;
constexpr int kSingleAccounting = 0x21;
constexpr int kDoubleAccounting = 0x22;

// Cuts at the first NUL or after 30 bytes. Adding and searching both use it, so a face of 40
// characters is still found under its shortened form.
std::string KeptName(const char* name) {
    return std::string(name, strnlen(name, kFontNameBytes));
}

}  // namespace

void LoadDefaultPalette(ExcelRun& r) {
    for (int i = 0; i < kPaletteEntries; ++i)
        r.palette[i] = {kDefaultPalette[i][0], kDefaultPalette[i][1], kDefaultPalette[i][2]};
}

void ReadFont(ExcelRun& r) {
    // A font over the limit is dropped whole, so its face does not enter the name list either.
    if (static_cast<int>(r.fonts.size()) >= kFontEntries) return;
    RecordCursor in(r.record);
    FontEntry font;
    font.height = in.U16();
    const int word = in.U16();
    if ((word & kWordBold) != 0) font.flags |= kFontBold;
    if ((word & kWordItalic) != 0) font.flags |= kFontItalic;
    if ((word & kWordStrikeout) != 0) font.flags |= kFontStrikeout;
    if (r.biff_level < kBiff5 && (word & kWordUnderline) != 0) font.flags |= kFontUnderline;
    // Below BIFF3 nothing may be read here, or the cursor would run past the name's length byte.
    font.colour = r.biff_level >= kBiff3 ? in.U16() : kAutomaticColour;
    if (r.biff_level == kBiff5) {
        // BIFF5 puts eight bytes between the colour and the name length: 2 + 1 + 1 + 1 + 3. The
        // reads and skips must add up to that or the face is read from the wrong place.
        in.Skip(2);  // weight: the attribute word says bold
        const int escapement = in.U8();
        in.Skip(1);
        const int underline = in.U8();
        in.Skip(3);  // family, character set, reserved
        if (escapement == kSuperscript) font.flags |= kFontSuperscript;
        if (escapement == kSubscript) font.flags |= kFontSubscript;
        // The accounting styles have no flag of their own and become plain single or double
        // underlines.
        if (underline == kSingleUnderline || underline == kSingleAccounting)
            font.flags |= kFontUnderline;
        if (underline == kDoubleUnderline || underline == kDoubleAccounting)
            font.flags |= kFontDoubleUnderline;
    }
    const int length = in.U8();
    font.face = std::string(in.Bytes(length));
    AddFontName(r, font.face.c_str());
    r.fonts.push_back(std::move(font));
    r.font_read = true;
}

void ReadPalette(ExcelRun& r) {
    RecordCursor in(r.record);
    const int count = in.U16();
    int stored = 0;
    // Stops at the last whole four-byte colour when the record is shorter than its count says.
    for (int i = 0; i < count && in.Remaining() >= 4; ++i) {
        const int red = in.U8();
        const int green = in.U8();
        const int blue = in.U8();
        in.Skip(1);
        if (i >= kPaletteEntries) continue;
        r.palette[i] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                        static_cast<uint8_t>(blue)};
        ++stored;
    }
    // A palette of 16 colours makes entries 16 to 55 unreachable, although the default colours
    // still stand in them.
    r.palette_count = stored;
}

void AddFontName(ExcelRun& r, const char* name) {
    // A face left out because the list is full later gets number 0 from FontNumber, the number of
    // the first name.
    if (static_cast<int>(r.font_names.size()) >= kFontNames) return;
    std::string kept = KeptName(name);
    for (const std::string& n : r.font_names) {
        if (n == kept) return;
    }
    r.font_names.push_back(kept);
}

int FontNumber(const ExcelRun& r, const char* name) {
    std::string kept = KeptName(name);
    for (size_t i = 0; i < r.font_names.size(); ++i) {
        if (r.font_names[i] == kept) return static_cast<int>(i);
    }
    // Also the number of a name found in first place, so a caller cannot tell the two apart.
    return 0;
}

void AddDefaultFont(ExcelRun& r) {
    if (static_cast<int>(r.fonts.size()) < kFontEntries) {
        FontEntry font;
        font.face = kDefaultFace;
        font.height = kDefaultFontHeight;
        r.fonts.push_back(font);
    }
    AddFontName(r, kDefaultFace);
    // Set even when the table was full, so that StartSheet does not call this for each sheet.
    r.font_read = true;
}

int FontEntryIndex(const ExcelRun& r, int32_t index) {
    // Index 5 means entry 4, while indexes 0 to 3 are used as they are. An index of 4 would land
    // on entry 3.
    if (r.biff_level >= kBiff3 && index > 3) --index;
    if (index < 0 || index >= static_cast<int32_t>(r.fonts.size())) return -1;
    return index;
}

void SetCellFont(ExcelRun& r, int32_t index) {
    // The defaults are set first, so an index without a font leaves a complete default font and
    // nothing of the previous cell's.
    r.cell_font = CellFont{};
    r.cell_font.height = kDefaultFontSize;
    int entry = FontEntryIndex(r, index);
    if (entry < 0) return;
    const FontEntry& font = r.fonts[static_cast<size_t>(entry)];
    r.cell_font.number = FontNumber(r, font.face.c_str());
    r.cell_font.height = font.height;
    r.cell_font.colour_class = ColourClass(r, font.colour);
    // Slot n takes bit n of the flags: kFontUnderline, 0x04, goes to slot 2. The flag values and
    // the slot order must therefore change together.
    for (int slot = 0; slot < kFontSlots; ++slot)
        r.cell_font.attributes[slot] = (font.flags >> slot & 1) != 0 ? 1 : 0;
}

int ColourClass(const ExcelRun& r, int32_t index) {
    if (r.biff_level < kBiff3 || index == kAutomaticColour) return 0;
    // Colour indexes start at 8. Index 10 means entry 2, which is pure red in the default palette
    // and gives class 4.
    int32_t entry = index - 8;
    if (entry < 0 || entry >= r.palette_count) return 0;
    const PaletteColour& c = r.palette[entry];
    int colour_class = (c.red > 127 ? 4 : 0) | (c.green > 127 ? 2 : 0) | (c.blue > 127 ? 1 : 0);
    // Light greys and tints also have all three components above 127: 192, 192, 192 would give 7
    // and is turned into 0.
    if (colour_class == 7 && !(c.red == 255 && c.green == 255 && c.blue == 255)) return 0;
    return colour_class;
}

// Takes a zero-based entry, so unlike ColourClass it subtracts no 8.
CellColour PaletteColourAt(const ExcelRun& r, int32_t entry) {
    if (entry < 0 || entry >= r.palette_count) return {};
    const PaletteColour& c = r.palette[entry];
    return {1, c.red, c.green, c.blue};
}

}  // namespace pvx::excel
