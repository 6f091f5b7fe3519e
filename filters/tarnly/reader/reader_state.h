// The run state of the Tarnly Pro reader.
//
// One TarnlyReader lives for one conversion run and every routine of the reader receives it.
// It starts from the values below in every run, so nothing one document sets reaches the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/columns.h"
#include "reader/frame_types.h"

namespace pvx::tarnly {

// Limits of the format's records. Counts beyond them are read and dropped with warning 12.
inline constexpr int kMaxLayouts = 20;
inline constexpr int kMaxStyles = 100;
inline constexpr int kMaxStyleStops = 25;
inline constexpr int kMaxFonts = 75;
inline constexpr int kFaceNameMax = 35;
inline constexpr int kStyleNameMax = 32;
inline constexpr int kStateStackDepth = 20;
inline constexpr int kLineHeight = 240;

// A header or footer frame of a layout: its nine values (the second the right bound, the
// fourth the text's left edge, the eighth the right margin inside the frame) and its columns.
struct HeaderFooterFrame {
    std::array<int32_t, 9> values{};
    ColumnSet columns;
};

// The header and footer texts of a layout, each a byte queue (-1 none).
enum HeaderFooterSlot {
    kEveryHeader,
    kEveryFooter,
    kRightHeader,
    kLeftHeader,
    kRightFooter,
    kLeftFooter,
    kHeaderFooterSlots
};

struct PageLayout {
    std::string name;
    int32_t flags = 0x201;  // bit 8: landscape
    int32_t page_length = 15840;
    int32_t page_width = 12240;
    int32_t left_margin = 1440;
    int32_t bottom_margin = 1440;
    int32_t top_margin = 1440;
    int32_t right_margin = 1440;
    int32_t column_flags = 0;  // bit 1 balanced columns, bit 0 a second column option
    ColumnSet columns{1, {}};
    std::array<HeaderFooterFrame, 2> frames{};
    std::array<int, kHeaderFooterSlots> queues{-1, -1, -1, -1, -1, -1};
};

struct Style {
    std::string name = "Body Text";
    int font = 0;
    int32_t size = 240;
    int32_t color = 0;       // low byte red, then green, then blue
    int32_t attributes = 0;  // bits below 4096 are applied
    int32_t alignment = 1;   // bit 0 left, 1 right, 2 centre, 3 justified
    int32_t base_indent = 0;
    int32_t first_indent = 0;
    int32_t following_indent = 0;
    int32_t right_indent = 0;
    int32_t line_spacing = 273;
    int32_t space_before = 0;
    int32_t space_after = 0;
    int32_t break_flags = 4;  // 0x20 own tab stops, 0x80 column break before, 0x100 after
    int32_t rule_flags = 0;   // bit 0 rule above, bit 1 rule below
    std::string numbering_text;
    int32_t numbering_level = 0;
    int32_t counter = 0;
    int tab_count = 0;
    std::array<TabPair, kMaxStyleStops> tabs{};
};

inline constexpr int32_t kBreakOwnTabs = 0x20;
inline constexpr int32_t kBreakColumnBefore = 0x80;
inline constexpr int32_t kBreakColumnAfter = 0x100;

// The formatting state that nested texts save and restore.
struct TextState {
    int32_t line_spacing = 240;
    int32_t attributes = 0;
    int style = -1;      // the style in force
    int toc_level = -1;  // the contents level of that style (0-2), -1 none
    int font = 0;
    int32_t font_size = 240;
    int32_t left = 0;  // the text's edges in twips from the page's left edge
    int32_t right = 0;
    bool column_break = false;       // asked for by the "c" tag
    bool column_break_each = false;  // after every paragraph of the style in force
    // The contents level a MarkedTextBegin was written for at the style's start, -1 none.
    int toc_open = -1;
    // The aligned line that is open: 1 flush right, 2 centred, 0 none. It is closed at the
    // paragraph's end, also when its toggle went off before.
    int open_line = 0;
    // The paragraph has a character: a table anchored here ends it first.
    bool has_text = false;
};

// Records a tag opens and a later tag or the end of the text closes.
struct OpenRecord {
    int code = 0;
    int depth = 0;  // the body loop nesting the record was opened in
};
inline constexpr int kMaxOpenRecords = 20;

struct InputState {
    bool ended = false;  // the input returned its end: it is not read again
    int unread = 0;      // bytes given back since, read before that end
};

struct NumberingState {
    int32_t shared_counter = 0;
    int last_style = -1;
    int32_t last_level = 0;
    int pending_kind = 0;  // 0 none, 1 number, 2 bullet, 3 literal text
    std::string pending_text;
    int32_t pending_level = 1;
    int definition_style = -1;  // the style value of NumberingDefinition, -1 when written
};

enum PendingKind { kNoNumber = 0, kNumber = 1, kBullet = 2, kLiteral = 3 };

struct TagState {
    std::string params;    // the parameters read as a whole
    size_t at = 0;         // read position in params
    bool ended = false;    // the character reader returned the ">" that closes the tag
    bool handled = false;  // the handler consumed the tag up to its ">"
    bool error = false;    // the input ended inside the tag
};

struct TarnlyReader {
    std::string source;
    int32_t file = -1;  // the document file, for the data of its pictures and objects
    int64_t source_size = 0;
    bool block_streaming = false;
    int main_queue = -1;
    int run_error = 0;  // 0, 8 or 9: the section part's result
    bool line_is_header = false;
    InputState input;

    std::vector<PageLayout> layouts;  // index 0 the default until the first "[lay]"
    int layouts_read = 0;
    int layout_in_force = 0;
    bool columns_open = false;
    // A header or footer search met "[elay]": the layout has no more frames.
    bool layout_closed = false;
    // The bytes of header and footer text that layout applications may still write.
    int64_t header_budget = 0;

    std::vector<Style> styles;
    int style_count = 0;
    int sheet_styles = 0;
    int default_style = 0;
    int table_text_style = -1;
    int footnote_style = -1;
    bool body_text_read = false;
    std::array<std::string, 3> toc_names{"Title", "Subhead", ""};
    bool toc_read = false;
    int32_t note_kind = 0;

    std::vector<std::string> fonts;

    TextState state;
    std::vector<TextState> saved;
    int saves_overflowed = 0;

    // The line estimate, in twips: the text's width, what the current line holds, what the
    // indents take at the start of each line.
    int64_t text_width = 0;
    int64_t line_x = 0;
    int64_t indent_x = 0;
    int64_t line_count = 1;
    int64_t page_number = 1;
    int32_t page_text_height = 0;
    int current_style = -1;
    int previous_char = 0;
    int body_depth = 0;  // body loops running

    // Style application.
    int32_t definition_word = 0;
    int pending_line = 0;  // 1 flush right, 2 centred: started with the style's codes
    bool layout_tabs_pending = false;
    bool margins_changed = false;

    NumberingState numbering;
    TagState tag;
    int pending_layout = -1;
    int32_t footnote_number = 0;
    std::vector<OpenRecord> open_records;
    bool redline_on = false;
    std::array<int32_t, 3> last_color{0, 0, 0};

    FrameSet frames;
    // While a "[frm]" section is read, its lines end at an "[edoc]" line: the frame is cut
    // there and the section part ends as it would have.
    bool frame_guard = false;
    bool frame_cut = false;  // such a line was met: counted lists of the frame read no further
    TableReading table;
};

}  // namespace pvx::tarnly
