// The reader's state for tables, positioned frames, styles, the page and its sections.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace pvx::rtf {

// --- Tables ----------------------------------------------------------------------------------

// A row definition has room for this many cells; further \cellx are ignored.
inline constexpr int kMaxTableCells = 32;

struct RtfTableCell {
    int32_t width = 0;  // twips
    // Four 4-bit border kinds: bits 0-3 right, 4-7 bottom, 8-11 left, 12-15 top.
    int32_t border = 0;
    // 0 plain; 1 or more the first cell of a merged run (the run's length); -1 merged into
    // the cell before.
    int32_t merge = 0;
};

struct RtfTableRow {
    int32_t cell_count = 0;
    int32_t row_height = 0;
    int32_t alignment = 0;  // 0 left, 2 centred, 3 right
    int32_t left_edge = 0;
    int32_t gap = 0;  // half the space between cells
    RtfTableCell cells[kMaxTableCells];
};

struct TableState {
    RtfTableRow current;
    RtfTableRow previous;
    bool in_table = false;     // from \intbl until the table is left
    bool region_open = false;  // ColumnDefinition and ColumnsBegin stand, ColumnsEnd not yet
    bool in_frame = false;     // the region began inside a positioned frame
    int current_cell = 0;      // 0-based
    int border_side = 0;       // the nibble's shift: 0 right, 4 bottom, 8 left, 12 top; -1 all
    bool cell_border = false;  // the side is a cell's (\clbrdr..) rather than the paragraph's
    int32_t last_cellx = 0;
    bool row_start_due = false;
    bool cell_start_due = false;
    // A note begun in a table cell: the \intbl that writers repeat in it (pandoc, AbiWord)
    // is the cell's around the note, and the note's paragraphs belong to no table, unless the
    // note defines a row of its own.
    bool cell_note = false;
};

// The table state set aside while a sub-document or an annotation is read, with the table
// changes that were pending.
struct TableSnapshot {
    TableState state;
    int32_t pending = 0;
};

// --- Frames ----------------------------------------------------------------------------------

struct RtfFrame {
    int32_t horizontal = 0;
    int32_t horizontal_kind = 1;  // 0 \posx, 1 \posxl, 2 \posxc, 3 \posxr, 4 \posxi, 5 \posxo
    int32_t vertical = 0;
    int32_t vertical_kind = 4;  // 0 \posy, 1 \posyt, 2 \posyc, 3 \posyb, 4 \posyil
    int32_t width = 0;
    int32_t height = 0;
    int32_t distance = 187;            // from the text
    int32_t horizontal_reference = 0;  // 0 \phmrg, 1 \phpg, 2 \phcol
    int32_t vertical_reference = 0;    // 0 \pvmrg, 1 \pvpg
    int32_t wrap = 1;
    bool operator==(const RtfFrame&) const = default;
};

struct FrameState {
    RtfFrame values;
    RtfFrame written;        // the values of the last FrameBegin
    bool in_frame = false;   // frame keywords stand for the current paragraphs
    bool open = false;       // a FrameBegin is written and not yet ended
    bool suspended = false;  // a picture field withdrew the request until the field ends
};

// --- Styles ----------------------------------------------------------------------------------

inline constexpr int kStyleRecords = 100;
inline constexpr int kMaxStyles = 99;     // records counted; a 100th entry reuses the last slot
inline constexpr int kStyleNameMax = 31;  // characters
// A character of another code page takes three bytes of a stored name (characters.h).
inline constexpr int kStyleNameBytes = kStyleNameMax * 3 + 1;
inline constexpr int kStyleTabsMax = 20;

// Style paragraph flags beyond those of paragraph_layout.h (layout, tabs, line spacing and
// the alignments): the style carries frame keywords.
inline constexpr int32_t kStyleHasFrame = 0x20;

struct RtfStyle {
    int32_t number = 0;     // \s
    int32_t based_on = -1;  // \sbasedon
    char name[kStyleNameBytes] = {};
    int32_t paragraph_flags = 0;
    int32_t character_flags = 0;  // bits of the character attributes
    bool open = false;            // its NamedFormatBegin stands and is not yet ended
    int32_t size = -1;            // half points
    int32_t font = -1;            // RTF font number
    int32_t left_indent = 0;
    int32_t first_indent = 0;
    int32_t line_spacing = 0;  // as \sl gives it; negative for exact spacing
    int32_t language = -1;
    int tab_count = 0;
    int32_t tab_positions[kStyleTabsMax] = {};
    char tab_kinds[kStyleTabsMax] = {};
    uint8_t tab_leaders[kStyleTabsMax] = {};
};

struct StyleState {
    std::unique_ptr<std::array<RtfStyle, kStyleRecords>> table;
    int count = 0;
    int in_force = -1;  // index, -1 for none
    int waiting = -1;   // left by \pard to be ended, -1 for none
};

// --- Page and sections -----------------------------------------------------------------------

inline constexpr int kMaxColumns = 50;

struct RtfColumn {
    int32_t left = 0;
    int32_t right = 0;
    int32_t given_width = 0;
    int32_t written_width = 0;
    int32_t space_after = 0;
};

struct PageState {
    int32_t length_twips = 15840;
    int32_t top_twips = 1440;
    int32_t bottom_twips = 1440;
    int32_t document_width = 12240;
    int32_t section_width = 12240;
    int32_t document_height = 15840;
    int32_t section_height = 15840;
    bool document_landscape = false;
    bool section_landscape = false;
    bool written_landscape = false;
    int32_t number_style = 0;  // 0 arabic, 2 and 3 letters, 4 and 5 roman (lower, upper)
    // \headery and \footery, in twips.
    int32_t header_distance = 720;
    int32_t footer_distance = 720;
};

struct SectionState {
    bool break_pending = false;
    int break_kind = 1;  // 0 none, 1 new page, 2 new column, 3 even page, 4 odd page

    bool numbering_pending = false;
    bool numbering_restart = false;  // at each page
    int32_t numbering_interval = 1;
    int32_t numbering_distance = 2;  // columns
    int32_t numbering_start = 1;

    bool columns_changed = false;  // once set, never cleared
    bool line_between = false;
    bool explicit_widths = false;
    int described_column = 0;  // \colno, 0-based
    bool laid_out = false;     // the column table describes the columns in force
    int written_count = 1;
    int32_t written_spacing = 720;
    RtfColumn columns[kMaxColumns + 1];
};

}  // namespace pvx::rtf
