// What the output says about the characters: attribute changes, fonts, colours, and the
// text writer with its code-page escapes.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/sheet_output.h"

namespace pvx::excel {

// A zero byte is dropped. The cast keeps bytes from 128 positive, so CharOut gets them as 128 to
// 255.
void WriteCellText(int code_page, std::string_view text) {
    for (char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if ((c < 32 && c != 0) || c >= 128)
            CharOut(c, code_page);
        else if (c != 0)
            OutByte(c);
    }
}

// A height of 0 gives 240 in every mode. Mode 1 multiplies by 20 (10 gives 200), mode 2 keeps the
// height, and the others divide it into 2400 (10 gives 240); there a height above 2400 comes to 0,
// which WriteAttributeChanges raises to 1.
int32_t FontSize(const ExcelRun& r, int32_t height) {
    switch (r.out.size_mode) {
        case 1:
            return (height != 0 ? height : 12) * 20;
        case 2:
            return height != 0 ? height : kDefaultFontSize;
        default:
            return height != 0 ? 2400 / height : kDefaultFontSize;
    }
}

CellFont DefaultCellFont() {
    CellFont font;
    font.height = kDefaultFontSize;
    return font;
}

// Each change written is noted in said, so a second call with the same font writes nothing. Output
// that changes attributes without noting them in said would make later calls leave out codes that
// are needed.
void WriteAttributeChanges(ExcelRun& r, const CellFont& font, OutputAttributes& said) {
    static constexpr int kOn[kFontSlots] = {
        codes::BoldOn,        codes::ItalicOn,          codes::UnderlineOn, codes::SubscriptOn,
        codes::SuperscriptOn, codes::DoubleUnderlineOn, codes::StrikeoutOn};
    static constexpr int kOff[kFontSlots] = {
        codes::BoldOff,        codes::ItalicOff,          codes::UnderlineOff, codes::SubscriptOff,
        codes::SuperscriptOff, codes::DoubleUnderlineOff, codes::StrikeoutOff};
    for (int slot = 0; slot < kFontSlots; ++slot) {
        const bool on = font.attributes[slot] != 0;
        if (on && said.attributes[slot] == 0) CodeBare(kOn[slot]);
        if (!on && said.attributes[slot] != 0) CodeBare(kOff[slot]);
        said.attributes[slot] = on ? 1 : 0;
    }
    // The size divides 2400 below, so it must be at least 1; a size of 240 gives 10 there.
    const int32_t size = std::max<int32_t>(FontSize(r, font.height), 1);
    if (font.number != said.font || size != said.size) {
        CodeBegin(codes::FontChange);
        ParamDecWord(0);
        ParamDecWord(0);
        ParamDecWord(2400 / size);
        ParamDecWord(font.number);
        ParamDecWord(size);
        // A font number outside the list is still written, with an empty name.
        const bool named = font.number >= 0 && font.number < static_cast<int>(r.font_names.size());
        ParamText(named ? r.font_names[static_cast<size_t>(font.number)].c_str() : "");
        CodeEnd();
        said.font = font.number;
        said.size = size;
    }
    if (font.colour_class != said.colour_class) {
        const int c = font.colour_class;
        // Bit 8 raises the intensity of the colours present: 4 gives 127, 0, 0 and 12 gives 255,
        // 0, 0, while 8 alone stays 0, 0, 0.
        const int intensity = (c & 8) != 0 ? 255 : 127;
        CodeBegin(codes::ColorOn);
        ParamDecWord(c);
        ParamDecWord((c & 4) != 0 ? intensity : 0);
        ParamDecWord((c & 2) != 0 ? intensity : 0);
        ParamDecWord((c & 1) != 0 ? intensity : 0);
        CodeEnd();
        said.colour_class = c;
    }
}

void WriteAttributeChanges(ExcelRun& r) {
    WriteAttributeChanges(r, r.cell_font, r.out.said);
}

}  // namespace pvx::excel
