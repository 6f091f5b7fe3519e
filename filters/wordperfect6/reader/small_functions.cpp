// Borders and fills of pages, columns and paragraphs, and small paragraph and character
// functions.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/style_packets.h"

namespace pvx::wp6 {
namespace {

// What a border or fill belongs to: its ParagraphBorder kind and its Shading kind.
struct BorderTarget {
    // Passed as the second parameter of the ParagraphBorder record.
    int border;
    // Passed as the first parameter of the Shading record, which numbers the targets differently:
    // the page is 1 as a border and 5 as a shading.
    int shading;
};

BorderTarget TargetOf(int code) {
    switch (code) {
        case 0xD1:
            return {1, 5};  // the page
        case 0xD2:
            return {3, 2};  // columns
        default:
            return {0, 1};  // the paragraph
    }
}

}  // namespace

// Looks up both styles before it writes anything, so a failed lookup leaves no half-written pair
// of records. A function without prefix IDs still writes a ParagraphBorder record, with border
// word 0. For example, code 0xD1 with a fill value of -3 gives border kind 1, then Shading with
// kind 5 and 40 percent.
int HandleBorderFill(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    uint16_t word = 0;
    int32_t fill = 0;
    if (f->prefix_count() > 0) {
        const int32_t border_id = f->PrefixId(0);
        const int32_t fill_id = f->PrefixId(1);
        // An ID of 0 or below names no packet and keeps the default of 0. An ID that is given but
        // cannot be read drops the whole function.
        if (border_id > 0) {
            std::optional<uint16_t> w = BorderWordOf(r, border_id);
            if (!w) return 0;
            word = *w;
        }
        if (fill_id > 0) {
            std::optional<int32_t> d = FillPercentOf(r, fill_id);
            if (!d) return 0;
            fill = *d;
        }
    }
    const BorderTarget target = TargetOf(f->code());
    CodeBegin(codes::ParagraphBorder);
    ParamHexWord(word);
    ParamDecWord(target.border);
    for (int i = 0; i < 4; ++i)
        ParamHexByteUs(0);
    CodeEnd();
    // A fill of 0 percent writes no Shading record, whether no fill was named or its value was out
    // of range.
    if (fill != 0) {
        CodeBegin(codes::Shading);
        ParamDecWord(target.shading);
        ParamDecWord(fill);
        ParamHexByteUs(0);
        CodeEnd();
    }
    return 0;
}

int HandleHyphenation(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Only the lowest bit decides; a function without data counts as off.
    CodeBare((f->Byte(0).value_or(0) & 0x01) != 0 ? codes::HyphenationOn : codes::HyphenationOff);
    return 0;
}

int HandleParagraphFunction19(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    DecRecord(codes::WpParagraphGroup19, {r.page_breaks, f->Byte(0).value_or(0)});
    return 0;
}

int HandleParagraphFunction20(Wp6Reader& r) {
    // The record is read although none of its fields is used; if that fails, no code is written.
    if (!ReadWp6FunctionRecord(r)) return 0;
    CodeBare(codes::WpParagraphGroup20);
    return 0;
}

int HandleVerticalCentring(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Values other than 1 write nothing at all; there is no code here for switching centring off.
    if (f->Byte(0).value_or(0) == 1) CodeBare(codes::VerticalCentering);
    return 0;
}

int HandleCharacterFunction0(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    CodeBegin(codes::WpCharacterGroup0);
    ParamHexByteUs(0);
    // Keeps the low byte of the word: 0x1234 is written as 0x34, and a missing word as 0.
    ParamHexByteUs(f->U16(0).value_or(0) & 0xFF);
    CodeEnd();
    return 0;
}

int HandleCharacterFunction40(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    CodeBare(codes::WpCharacterGroup40);
    return 0;
}

int HandleLetterSpacing(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // On always carries the fixed parameters 0 and 5; no amount is taken from the function.
    if ((f->Byte(0).value_or(0) & 0x01) != 0)
        DecRecord(codes::LetterSpacingOn, {0, 5});
    else
        CodeBare(codes::LetterSpacingOff);
    return 0;
}

int HandleBlockProtect(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    DecRecord(codes::BlockProtect, {f->Byte(0).value_or(0)});
    return 0;
}

}  // namespace pvx::wp6
