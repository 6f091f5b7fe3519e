/*
 * Keeps the list of faces that font numbers index, and writes the records for font and colour
 * changes. FontAdd turns a face name into its position in r.fonts, FontChange writes that number,
 * and EmitFontTable lists the faces under the same numbers, so entries must not be reordered or
 * removed. FontChange takes the old font and size from the reader's state and leaves the new ones
 * there for the next change.
 */
#include "reader/fonts.h"

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr char kTooManyFaces[] = "fonts beyond the 75 a document may name were set in the first";

// FontChange gives a size as the pitch 2400 / size.
int Pitch(int32_t size) {
    // Size 240 gives 10; a zero or negative size gives 0 instead of being divided by.
    return size > 0 ? 2400 / size : 0;
}

const std::string& FaceOf(const TarnlyReader& r, int font) {
    // Static because a reference to it is returned.
    static const std::string kNone;
    return font >= 0 && font < static_cast<int>(r.fonts.size()) ? r.fonts[static_cast<size_t>(font)]
                                                                : kNone;
}

int Palette(int32_t value, int bright, int dim) {
    return value > 128 ? bright : value > 32 ? dim : 0;
}

int Component(int32_t value) {
    return value == 128 ? 127 : value;
}

}  // namespace

int FontAdd(TarnlyReader& r, const std::string& face) {
    // The name is cut before the search, so long names that agree in their first kFaceNameMax
    // characters share one entry.
    std::string name = face.substr(0, kFaceNameMax);
    for (size_t i = 0; i < r.fonts.size(); ++i) {
        if (r.fonts[i] == name) return static_cast<int>(i);
    }
    if (static_cast<int>(r.fonts.size()) >= kMaxFonts) {
        Warn(kExitWarningPartial, kTooManyFaces);
        return 0;
    }
    r.fonts.push_back(name);
    return static_cast<int>(r.fonts.size()) - 1;
}

void FontChange(TarnlyReader& r, int font, int32_t size, bool definition) {
    CodeBegin(codes::FontChange);
    ParamDecWord(Pitch(r.state.font_size));
    ParamDecWord(r.state.font);
    ParamDecWord(Pitch(size));
    ParamDecWord(font);
    ParamDecWord(size);
    ParamText(FaceOf(r, font).c_str());
    CodeEnd();
    // The state changes only after the record is written, since the record begins with the old
    // pitch and font.
    r.state.font = font;
    r.state.font_size = size;
    if (!definition) FontWidthsSelect(FaceOf(r, font).c_str(), size / 20, 0);
}

void SetColor(TarnlyReader& r, int32_t red, int32_t green, int32_t blue) {
    // Stored ahead of the return for black, because FontTag compares the next colour with it.
    r.last_color = {red, green, blue};
    if (red == 0 && green == 0 && blue == 0) {
        CodeBare(codes::ColorOff);
        return;
    }
    // Red 255, green 128, blue 0 gives 12 | 2 | 0 = 14, with the components 255, 127, 0.
    int index = Palette(red, 12, 4) | Palette(green, 10, 2) | Palette(blue, 9, 1);
    DecRecord(codes::ColorOn, {index, Component(red), Component(green), Component(blue)});
}

void EmitFontTable(const TarnlyReader& r) {
    CodeBegin(codes::FontTable);
    ParamDecWord(static_cast<int>(r.fonts.size()));
    ParamDecWord(3);
    ParamHexByteUs(0);
    for (size_t i = 0; i < r.fonts.size(); ++i) {
        ParamDecWord(static_cast<int>(i));
        ParamText(r.fonts[i].c_str());
        ParamDecWord(0);
    }
    CodeEnd();
}

}  // namespace pvx::tarnly
