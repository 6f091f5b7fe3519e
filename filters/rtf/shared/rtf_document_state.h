// The document and layout state that both RTF filters start every run from.
//
// Lengths are twips (1/1440 inch), "columns" tenth-inch character columns and "lines"
// sixth-inch lines. The defaults describe a 12240 x 15840 twips page with 1800-twip side
// margins: the left column 13 is (1800 + 72) / 144, the right edge column 72 is
// (12240 - 1800 - 72) / 144 and the line width limit 8640 is 12240 - 2 x 1800.
#pragma once

#include <cstdint>

namespace pvx {

struct RtfDocumentState {
    // The reader's change bits (RtfPendingChanges) and the writer's paragraph flags.
    int32_t pending_changes = 0;
    int32_t writer_paragraph_flags = 0;
    // The reader's RtfCharAttributes; the writer keeps its attribute bits here as well.
    int32_t character_attributes = 0;
    int32_t paragraph_flags = 0;
    int32_t group_depth = 0;
    int32_t writer_paragraph_pending = 1;
    int32_t writer_last_character = 32;

    // Reader: width of the current output line in twips; writer: characters on it.
    int32_t line_width = 0;
    int32_t line_count = 0;
    int32_t lines_per_text_line = 1;
    int32_t lines_per_page = 55;
    int32_t left_margin_column = 13;
    int32_t left_margin = 1800;
    int32_t right_edge_column = 72;
    int32_t right_margin = 1800;
    int32_t writer_left_margin = 1800;
    int32_t writer_right_edge = 10440;
    int32_t writer_section_left = -1;
    int32_t writer_section_right = -1;
    int32_t line_width_limit = 8640;
    int32_t page_length_lines = 66;
    int32_t top_margin_lines = 6;
    int32_t bottom_margin_lines = 6;
    int32_t page_width = 12240;
    int32_t writer_page_length_lines = 66;
    int32_t page_number = 1;
    int32_t twips_per_column = 144;
    int32_t column_rounding = 72;
    int32_t font_size = 24;  // half points
    int32_t space_after = 0;

    int32_t header_page_selection = 4;
    int32_t header_line_count = 2;
    int32_t footer_distance = 3;
    int32_t header_distance = 3;
    int32_t in_header_footer = 0;
    int32_t in_footnote = 0;
    int32_t note_kind = 2;
    int32_t footnote_lines = 1;

    int32_t written_font = 0;
    int32_t last_left_margin_written = 1800;
    int32_t last_right_edge_written = 10440;

    int32_t columns_active = 0;
    int32_t column_count = 1;
    int32_t column_gap = 720;
    int32_t line_between_columns = 0;
    int32_t current_column = 1;
    int32_t column_value_a = 1;
    int32_t column_value_b = 720;

    int32_t writer_page_width = 12240;
    int32_t writer_page_length = 15840;
    int32_t writer_page_width_written = -1;
    int32_t writer_page_length_written = -1;
    int32_t writer_page_values[3] = {0, 0, 0};

    int32_t line_spacing = 240;
    int32_t last_line_spacing_written = 240;
};

// Back to the values above. Returns 0.
int InitDocumentDefaults(RtfDocumentState& state);

// When every bit of `bits` is set in `word`, clears them and returns 1; otherwise leaves the
// word alone and returns 0. Each filter runs it on its own paragraph flag word.
int TestClearParaFlags(int32_t& word, int32_t bits);

}  // namespace pvx
