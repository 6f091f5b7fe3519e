// The run state of the Tarnly Pro writer.
//
// One TarnlyWriter lives for one conversion run and every routine of the writer receives it.
// It starts from the values below in every run, so nothing one document sets reaches the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pvx/files.h"

namespace pvx::tarnly::writer {

inline constexpr int kNoQueue = -1;
inline constexpr int32_t kQueueSize = 1024;

// Limits of the document format and of the writer's tables.
inline constexpr int kMaxLayouts = 20;
inline constexpr int kMaxLayoutColumns = 8;
inline constexpr int kMaxColumnStops = 25;
inline constexpr int kMaxStateStops = 256;
inline constexpr int kMaxStyleStops = 25;
inline constexpr int kSaveDepth = 20;
// Two queue handles a level: ten levels of texts diverted into queues of their own.
inline constexpr int kDiversionHandles = 20;
inline constexpr int kMaxFonts = 75;
inline constexpr int kFontNameMax = 30;
inline constexpr int kStyleNameKept = 13;
inline constexpr int kStyleNameMax = 32;

inline constexpr int32_t kSingleSpacing = 270;  // line spacing in the estimate's unit
inline constexpr int32_t kSingleSpacingTwips = 240;
inline constexpr int32_t kDefaultFontSize = 240;
inline constexpr int32_t kNoMargin = 0xFFFF;

// Bits of the attribute words.
inline constexpr int32_t kAlignLeftBit = 0x2000;
inline constexpr int32_t kAlignRightBit = 0x4000;   // also: a flush-right line
inline constexpr int32_t kAlignCentreBit = 0x8000;  // also: a centred line
inline constexpr int32_t kAlignFullBit = 0x10000;
inline constexpr int32_t kAlignmentBits =
    kAlignLeftBit | kAlignRightBit | kAlignCentreBit | kAlignFullBit;
inline constexpr int32_t kLineAlignmentBits = kAlignRightBit | kAlignCentreBit;

struct TabStop {
    int32_t kind = 0;  // 1 left, 2 centre, 3 right, 4 decimal, plus a leader 0x4000 ...
    int32_t position = 0;
};

// The character and paragraph formatting in force; saved and reset around every note and
// header or footer.
struct FormatState {
    int32_t line_spacing = kSingleSpacing;             // twips x 9 / 8, for the position estimate
    int32_t line_spacing_twips = kSingleSpacingTwips;  // what a spacing tag carries
    int32_t char_attributes = 0;
    int32_t paragraph_alignment = 0;
    bool pending_font_set = false;
    int32_t pending_font_number = 0;
    int32_t pending_font_size = 0;
    bool pending_color_set = false;
    int32_t pending_red = 0;
    int32_t pending_green = 0;
    int32_t pending_blue = 0;
    bool font_given = false;
    bool color_given = false;
    int32_t font_number = 0;
    int32_t font_size = kDefaultFontSize;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    bool text_in_paragraph = false;
    bool revision_on = false;
    bool deleted_open = false;
    int32_t text_left = 0;
    int32_t text_right = 0;
    bool paragraph_start = true;
    bool style_range_open = false;
    std::string style_name;  // at most 13 characters
    int32_t pending_left_indent = 0;
    int32_t pending_right_indent = 0;
    bool tabs_changed = false;
    // A ruler tag stands in the text, and the ruler has gone back to the layout's since: the
    // next paragraph says so (<:R>), as a reader keeps a ruler until told otherwise.
    bool ruler_in_text = false;
    bool ruler_reset_pending = false;
    int tab_count = 0;
    std::array<int32_t, kMaxStateStops> tab_positions{};  // from the left margin
    std::array<int32_t, kMaxStateStops> tab_kinds{};
};

struct LayoutColumn {
    int32_t start = 0;
    int32_t end = 0;
    int tab_count = 0;
    std::array<TabStop, kMaxColumnStops> tabs{};
};

struct PageLayout {
    int32_t page_kind = 513;  // 769 landscape
    int32_t length = 15840;
    int32_t width = 12240;
    int32_t left_margin = 1440;
    int32_t bottom_margin = 1440;
    int32_t top_margin = 1440;
    int32_t right_margin = 1440;
    int32_t column_flags = 0;
    int column_count = 1;
    std::array<LayoutColumn, kMaxLayoutColumns> columns{};
};

// A paragraph style as "[tag]" writes it.
struct StyleDefinition {
    std::string name = "Body Text";
    std::string face_name = "Tms Rmn";
    int32_t font_size = 240;
    int32_t color = 0;  // 0x00BBGGRR, each part 0 or 255
    int32_t font_flags = 0xC000;
    int32_t alignment = 1;  // 1 left, 2 right, 4 centre, 8 full, 16 indented on both sides
    int32_t indent_all = 0;
    int32_t indent_first = 0;
    int32_t indent_left = 0;
    int32_t indent_right = 0;
    int32_t spacing_kind = 33;
    int32_t spacing_value = 0;
    int32_t space_after = 0;
    int32_t space_before = 0;
    int32_t break_flags = 4;
    std::string special_text;
    int32_t special_a = 0;
    int32_t special_b = 0;
    int32_t special_c = 0;
    int32_t special_d = 1;
    int32_t special_e = 0;
    int32_t number_width = 280;
    int32_t number_b = 1;
    int32_t number_c = 2;
    int tab_count = 0;
    std::array<TabStop, kMaxStyleStops> tabs{};
};

// What the paragraph being collected waits for: the tags its flush writes in front of it.
struct ParagraphMarks {
    bool indent_captured = false;
    int32_t indent_first = 0;
    int32_t indent_left = 0;
    int32_t indent_right = 0;
    bool style_indent_captured = false;
    int32_t style_indent_first = 0;
    int32_t style_indent_left = 0;
    int32_t style_indent_right = 0;
    bool tags_written = false;
    bool soft_hyphen_pending = false;
    bool column_break_pending = false;
    bool style_switch_pending = false;
    bool line_break_before_style = false;
    bool font_restore_pending = false;
    bool spacing_tag_in_paragraph = false;  // a spacing record wrote its tag into the text
    int32_t restore_font_number = 0;
    int32_t restore_font_size = 0;
};

struct Font {
    int32_t number = 0;
    std::string name;
};

// The body and paragraph queues of one text, and whether its body queue stands at the start
// of a line of the document (no character written since its last line end).
struct TextQueues {
    int body = kNoQueue;
    int paragraph = kNoQueue;
    bool line_start = true;
};

// Where output goes while frames, tables and pictures are collected.
enum class Context {
    Body = 0,
    FrameOpened = 1,
    TableInBody = 2,
    TableInFrame = 3,
    TableInFrameAnchored = 4,
    PictureInBody = 5,
    PictureInFrame = 6,
    FrameAnchored = 7,
    FrameFilling = 8,
    PictureInTable = 9,
};

// The frame being built (sizes and positions in twips).
struct FrameRecord {
    int32_t kind = 0;
    int32_t anchor = 0;
    int32_t horizontal_kind = 0;
    int32_t vertical_kind = 0;
    int32_t wrap = 0;
    int32_t flow = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    std::array<int32_t, 4> borders{};
    int32_t border_kinds = 0;  // a nibble a side
    int32_t extra1 = 0;
    int32_t extra2 = 0;
    // The number of the anchor tag written for the frame, -1 while none is: the next one.
    int32_t anchor_tag = -1;
};

inline constexpr int kMaxObjects = 30;

// A picture or object: its frame, its data in a picture queue, and its "[Embedded]" line.
struct ObjectEntry {
    int32_t frame_number = 0;
    std::string extension;
    int32_t source_width = 0;
    int32_t source_height = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = 0;
    int32_t byte_count = 0;
    int32_t data_offset = 0;
    bool has_file = false;
    std::string file_name;
    int32_t table_frame_number = -1;
};

// The table being built.
struct TableState {
    int32_t row_number = 0;
    int32_t column_count = 0;
    int32_t average_width = 0;
    int32_t first_left = 0;  // the first column's left edge in twips
    bool arrays = false;
    std::vector<int32_t> widths;
    std::vector<int32_t> gaps;
    std::vector<int32_t> borders;
    std::vector<int32_t> row_borders;
    int32_t cell_continued = 0;
    int32_t cell_number = 1;
    int32_t column_span = 1;
    int32_t row_span = 1;
    int32_t span_countdown = 0;
    int32_t cell_alignment = 0;
    int32_t cell_picture_frame = -1;
};

struct SpanEntry {
    int32_t cell = -1;
    int32_t count = 0;
};
inline constexpr int kSpanEntries = 22;

// A table, or a frame's text, being collected while a table inside it is: what it goes on
// with once that table ends.
struct OuterLevel {
    Context context = Context::Body;
    FrameRecord frame;
    bool needs_size = false;
    int64_t height_so_far = 0;
    bool diverted = false;
    size_t texts_base = 0;
    bool nested = false;
    TableState table;
    bool table_open = false;
    bool first_row = false;
    bool first_cell = false;
    bool row_pending = false;
    bool cell_line_pending = false;
    int32_t span_counter = 0;
    std::array<SpanEntry, kSpanEntries> spans{};
    int span_count = 0;
    int table_picture_state = 0;
    bool cell_picture_pending = false;
    int32_t cell_picture_source = -1;
    int column_queue = kNoQueue;
};
// Tables inside tables or frames, one level inside another at most this deep.
inline constexpr int kMostNestedTables = 6;

struct FrameWriting {
    Context context = Context::Body;
    int32_t anchor_count = 0;
    int32_t frame_count = 0;
    int32_t text_frames = 0;  // frames begun in the body, tables among them
    int32_t tables = 0;       // tables begun, in the body or in frames
    FrameRecord frame;
    bool needs_size = false;
    bool in_table = false;      // a FrameBegin inside a table: it and its end are skipped
    int skipped = 0;            // frames begun inside frames: kept in the text around them
    int64_t height_so_far = 0;  // grown by the text of a frame being sized
    bool diverted = false;      // the frame's or table's text has queues of its own
    // The notes, headers and footers open when the frame or table being collected began:
    // those begun inside it end with it (or with its cell), and the ends of the others are
    // passed over inside it.
    size_t texts_base = 0;
    // The table being collected stands in a cell of another table or in a frame's text, which
    // wait in outer (innermost last); it goes out as a table of its own anchored there.
    bool nested = false;
    std::vector<OuterLevel> outer;

    TableState table;
    bool table_open = false;
    bool first_row = false;
    bool first_cell = false;
    bool row_pending = false;
    bool cell_line_pending = false;
    int32_t columns_layout = -1;
    int32_t previous_layout = -1;
    int32_t span_counter = 0;
    std::array<SpanEntry, kSpanEntries> spans{};
    int span_count = 0;

    std::vector<ObjectEntry> objects = std::vector<ObjectEntry>(kMaxObjects);
    int object_count = 0;
    int picture_queue = kNoQueue;
    int table_picture_queue = kNoQueue;
    bool picture_data_expected = false;
    int table_picture_state = 0;  // 0 none yet, 2 a picture waits, 1 settled
    bool cell_picture_pending = false;
    int32_t cell_picture_source = -1;
    int32_t table_frame_counter = 0;
    int32_t picture_frames = 0;  // picture frames written: the number a cell line names
};

inline constexpr char kNoteText = 'N';
inline constexpr char kHeaderText = 'H';
inline constexpr char kInlineHeader = 'I';

struct TarnlyWriter {
    std::string document;

    // The run's queues (kNoQueue: none).
    TextQueues text;
    int layout_queue = kNoQueue;
    int style_queue = kNoQueue;
    int frame_queue = kNoQueue;
    int table_column_queue = kNoQueue;
    int summary_queue = kNoQueue;
    int quoted_run_queue = kNoQueue;
    uint32_t output_byte_count = 0;
    int32_t layout_number = 0;  // the layout the body starts with, from 0

    // The dispatch and its handlers.
    int current_code = 0;
    bool in_style_codes = false;
    int handler_status = 0;
    int quoted_run_mode = 0;  // 0 none, 1 the text inside the record, 2 the text after it
    int quoted_run_kind = 0;
    int quoted_run_count = -1;
    int strike_lookahead = -1;  // the byte behind StrikeoutOn, -1 none
    int strike_character = 0;   // the character of a strike-out with a character
    bool reasserting = false;
    bool in_text_parameter = false;
    int text_parameter_depth = 0;
    int underline_style = 2;
    char underline_character = '#';
    int kept_tables = 0;  // tables whose cells go on as paragraphs of the text around them
    bool no_columns = false;

    FormatState state;
    std::vector<FormatState> saved;
    int saves_overflowed = 0;

    // Page layouts.
    std::vector<PageLayout> layouts;
    int current_layout = 0;
    int32_t page_length_setting = 15840;
    int32_t page_width_setting = 12240;
    bool landscape_setting = false;
    int32_t top_margin_setting = 1440;
    int32_t bottom_margin_setting = 1440;
    int32_t new_text_left = kNoMargin;
    int32_t new_text_right = kNoMargin;
    bool layout_change_pending = false;
    bool margin_change_pending = false;
    bool page_break_pending = false;
    bool body_text_seen = false;

    // The position estimate, in twips.
    int64_t page_estimate = 0;
    int64_t line_estimate = 0;
    int64_t column_position = 0;
    int64_t vertical_position = 0;
    int64_t text_width = 0;
    int64_t text_height = 0;
    int32_t frame_page_offset = 0;

    // Texts diverted into queues of their own: the queues of the texts around them.
    std::vector<TextQueues> diverted;
    int diversions_refused = 0;
    int line_indent_level = 0;

    // Paragraph assembly: what the paragraph being collected waits for. A header or footer
    // collects its own paragraphs: the marks of the paragraph around it wait for its end.
    ParagraphMarks para;
    std::vector<ParagraphMarks> para_saved;
    bool from_break_path = false;

    std::vector<Font> fonts;
    int32_t font_count = 0;

    // Styles.
    bool footnote_definition_needed = true;
    bool switch_for_footnote = false;

    // Notes, headers and footers, marks, the summary.
    bool first_note = true;
    bool note_options_flag = false;
    // The notes, headers and footers open, innermost last: kNoteText, kHeaderText, or
    // kInlineHeader for a header or footer whose text goes on in the text around it.
    std::vector<char> open_texts;
    int32_t line_number_flags = 0;
    bool generated_kind0_open = false;
    int header_footer_depth = 0;  // headers and footers being collected
    int header_tag_queue = kNoQueue;
    int page_tag_queue = kNoQueue;
    bool summary_written = false;

    FrameWriting fw;
};

}  // namespace pvx::tarnly::writer
