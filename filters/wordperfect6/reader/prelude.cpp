/*
 * Writes the records that stand ahead of the document's text: filter number and summary, font
 * table, outline and styles, then page defaults, tabs and the first font. Fonts are renumbered
 * before the table goes out, so that it lists the final numbers. The formatting state is
 * overwritten on the way, so a copy taken early is put back last.
 */
#include "reader/prelude.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/text_loop.h"

namespace pvx::wp6 {
namespace {

constexpr int kFilterNumber = 48;

void WriteFontTable(const Wp6Reader& r) {
    CodeBegin(codes::FontTable);
    ParamDecWord(static_cast<int32_t>(r.fonts.size()));
    ParamDecWord(3);
    ParamHexByteUs(0);
    for (const Wp6FontEntry& f : r.fonts) {
        ParamDecWord(f.number);
        ParamText(f.name.c_str());
        ParamHexByteUs(0);
    }
    CodeEnd();
}

// The page set-up of a fresh state: the document's own settings follow as records from its
// text.
void WritePageDefaults(const DocumentState& s) {
    DecRecord(codes::PageOrientation, {s.orientation});
    // Half a unit is added to round to the nearest: a length of 15840 gives 15960 / 240 = 66. The
    // header and footer figures below are cut instead: 1080 / 240 gives 4.
    const int32_t lines = (s.page_length + 120) / 240;
    const int32_t columns = (s.page_width + 120) / 240;
    DecRecord(codes::PageLength, {lines, columns, lines, columns, s.page_length, s.page_width});
    DecRecord(codes::PageWidth, {(s.page_width + 72) / 144, s.page_width});
    const int32_t header_margin = s.top_margin - s.header_distance;
    DecRecord(codes::HeaderMargin, {header_margin / 240, header_margin});
    DecRecord(codes::HeaderDistance, {s.header_distance / 240, s.header_distance});
    DecRecord(codes::TopMargin, {s.top_margin / 240, s.top_margin / 240, s.top_margin});
    const int32_t footer_margin = s.bottom_margin - s.footer_distance;
    DecRecord(codes::FooterMargin, {footer_margin / 240, footer_margin});
    DecRecord(codes::FooterDistance, {s.footer_distance / 240, s.footer_distance});
    DecRecord(codes::BottomMargin, {s.bottom_margin / 240, s.bottom_margin});
    WriteJustification(s.justification, true);
    CodeBare(codes::WidowOrphanOff);
    // Measured from the page's left edge: 12240 - 1440 = 10800, or column 75 at 144 twips each.
    const int32_t right = s.page_width - s.right_margin;
    DecRecord(codes::LeftRightMargins,
              {10, 75, (s.left_margin + 72) / 144, (right + 72) / 144, s.left_margin, right});
}

}  // namespace

void WriteWp6Prelude(Wp6Reader& r) {
    DecRecord(codes::SourceFilterId, {kFilterNumber});
    if (r.has_summary) WriteDocumentSummary(r);
    DocumentState kept = r.state;

    // Each number becomes the font's position, replacing what the packets gave, so no two fonts
    // share one.
    for (size_t i = 0; i < r.fonts.size(); ++i)
        r.fonts[i].number = static_cast<int32_t>(i);
    FontsChanged(r, kFindByNumber);
    // Courier keeps the default number 0, which is also its position in the list.
    if (r.fonts.empty()) {
        Wp6FontEntry courier;
        courier.name = "Courier";
        AddWp6Font(r, courier, kCopyNumber | kCopyName);
    }
    WriteFontTable(r);
    SelectInitialFont(r, r.state, &kept);

    EmitOutlineDefinition(r);
    WriteStyleDefinitions(r);

    // The styles' codes have changed the state: the page defaults come from a fresh one.
    ResetDocumentState(r.state);
    WritePageDefaults(r.state);
    r.left_position = r.state.left_margin;
    EmitTabSet(r);
    SelectInitialFont(r, r.state, &kept);
    EmitFontChange(r);
    // From here on the state is the one read from the prefix, in the font chosen just now.
    r.state = kept;
}

}  // namespace pvx::wp6
