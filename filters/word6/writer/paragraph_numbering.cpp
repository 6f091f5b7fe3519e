// Single-level paragraph numbering: the definition kept for the run, and numbered paragraphs
// that take a copy of it.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/fonts.h"
#include "writer/input.h"
#include "writer/paragraph_rules.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr uint8_t kBullet = 255;
constexpr int32_t kNumberIndent = 360;
constexpr int kNumberText = 32;

uint8_t FormatOf(int style, int32_t& font) {
    switch (style) {
        case 2:
            return 4;  // lower-case letters
        case 3:
            return 3;  // upper-case letters
        case 4:
            return 2;  // lower-case roman
        case 5:
            return 1;  // upper-case roman
        case 6:
            font = FontIndex("Symbol", 1, 1);
            return kBullet;
        case 7:
            return 7;
        case 8:
            return 5;
        case 9:
            return 6;
        default:  // 0, 1 and anything else: arabic
            return 0;
    }
}

}  // namespace

int HandleNumberingDefinition() {
    WriterState& w = W();
    NumberingRecord& n = w.numbering;
    pvx::ParamDecRead();  // the level count: one
    const int start = pvx::ParamDecRead();
    n.start = start > 0 ? start - 1 : 0;
    const int before = ReadIrTextBytes(n.text, kNumberText);
    n.before_length = static_cast<uint8_t>(before);
    n.font = 0;
    n.format = FormatOf(pvx::ParamDecRead(), n.font);
    pvx::ParamDecRead();
    const int after = ReadIrTextBytes(n.text + before, kNumberText - before);
    n.after_length = static_cast<uint8_t>(after);
    std::fill(n.text + before + after, n.text + kNumberText, '\0');
    pvx::ParamDecRead();
    n.follows_previous = 0;
    n.indent = kNumberIndent;
    w.numbering_defined = 1;
    return 0;
}

int HandleParagraphNumber(ParagraphProperties& pap) {
    WriterState& w = W();
    const int level = pvx::ParamDecRead();
    if (level < 1 || level > 9) return 0;
    pap.level.present = 1;
    if (w.numbering_defined != 0) {
        pap.numbering.Set(w.numbering);
        ++pap.numbering.value.start;
        pap.level.value = w.numbering.format == kBullet ? 11 : 10;
    } else {
        pap.level.value = static_cast<uint8_t>(level);
    }
    // The number's own text is Word's to make.
    SkipToCode(pvx::codes::ParagraphNumberEnd);
    pvx::UnreadByte(pvx::kRs);
    return 1;
}

}  // namespace word6::writer
