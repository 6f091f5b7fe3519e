// The page group (0xD1): top and bottom margins, widow and orphan protection, page size.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
int HandleTopMargin(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> top = f->Twips(0);
    if (!top) return 0;
    DocumentState& s = r.state;
    s.top_margin = *top;
    DecRecord(codes::HeaderMargin, {s.top_margin / 240, s.top_margin});
    // The distance and the margin are divided separately, so each loses its own part of a line,
    // while the twips keep everything. A distance of 360, a margin of 1560 and one header line
    // give 1 + 6 + 1 = 8 lines but 2160 twips.
    const int32_t lines = s.header_distance / 240 + s.top_margin / 240 + s.header_lines;
    const int32_t twips = s.header_lines * 240 + s.header_distance + s.top_margin;
    DecRecord(codes::TopMargin, {lines, lines, twips});
    return 0;
}

int HandleBottomMargin(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> bottom = f->Twips(0);
    if (!bottom) return 0;
    DocumentState& s = r.state;
    s.bottom_margin = *bottom;
    DecRecord(codes::FooterMargin, {s.bottom_margin / 240, s.bottom_margin});
    // Lines are counted part by part as for the top margin: a margin of 1440, a distance of 360
    // and one footer line give 6 + 1 + 1 = 8 lines and 2040 twips.
    DecRecord(codes::BottomMargin,
              {s.bottom_margin / 240 + s.footer_distance / 240 + s.footer_lines,
               s.footer_lines * 240 + s.bottom_margin + s.footer_distance});
    return 0;
}

int HandleWidowOrphan(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> on = f->Byte(0);
    if (!on) return 0;
    if (*on != 0)
        DecRecord(codes::WidowOrphanOn, {2});  // the protected lines
    else
        CodeBare(codes::WidowOrphanOff);
    return 0;
}

int HandlePageSize(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> length = f->Twips(3);
    std::optional<int32_t> width = f->Twips(5);
    std::optional<int32_t> orientation = f->Byte(8);
    // The three values are checked before the state changes, so a short record leaves the former
    // page size whole.
    if (!length || !width || !orientation) return 0;
    DocumentState& s = r.state;
    s.page_length = *length;
    s.page_width = *width;
    s.orientation = *orientation;
    DecRecord(codes::PageOrientation, {s.orientation});
    // Adding 72 rounds to the nearest unit of 144 twips: a width of 12240 gives 85.
    DecRecord(codes::PageWidth, {(s.page_width + 72) / 144, s.page_width});
    const int32_t l = s.page_length;
    // Uses the margins stored by the margin handlers, so the text length reflects those in force
    // when this function is read.
    const int32_t t = s.top_margin + s.bottom_margin;
    // Page and margins are each rounded to the nearest line before subtracting. A length of 15840
    // with margins totalling 2880 gives 66 lines, 66 - 12 = 54 text lines and 12960 twips of text.
    const int32_t lines = (l + 120) / 240;
    const int32_t text_lines = lines - (t + 120) / 240;
    DecRecord(codes::PageLength, {lines, text_lines, lines, text_lines, l, l - t});
    return 0;
}

}  // namespace pvx::wp6
