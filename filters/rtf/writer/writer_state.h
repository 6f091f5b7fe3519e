// The RTF writer's run state: one record of globals, reset at the start of every run.
//
// Every field starts at its initial value through its default member initializer, so that
// InitWriterState is a single assignment and no conversion can see what an earlier one left.
// Lengths are twips (1/1440 inch) and signed 32-bit; "columns" are 144-twip character cells.
#pragma once

#include <cstdint>
#include <string>

#include "pvx/files.h"
#include "shared/rtf_document_state.h"
#include "writer/field_state.h"
#include "writer/layout_state.h"
#include "writer/open_groups.h"
#include "writer/picture_state.h"
#include "writer/subdoc_state.h"
#include "writer/text_char.h"

namespace pvx {

// Output character sets of the variants.
enum RtfCharSetKind : int { kRtfAnsi = 0, kRtfPc437 = 1, kRtfPc850 = 2, kRtfMac = 3 };

// Character attribute bits (byte 0, byte 1 and byte 2 of one word).
inline constexpr uint32_t kAttrBold = 0x01;
inline constexpr uint32_t kAttrItalic = 0x02;
inline constexpr uint32_t kAttrUnderline = 0x04;
inline constexpr uint32_t kAttrStrike = 0x08;
inline constexpr uint32_t kAttrDoubleUnderline = 0x10;
inline constexpr uint32_t kAttrAllCaps = 0x20;
inline constexpr uint32_t kAttrSmallCaps = 0x40;
inline constexpr uint32_t kAttrSuperscript = 0x80;
inline constexpr uint32_t kAttrSubscript = 0x0100;
inline constexpr uint32_t kAttrHidden = 0x0400;
inline constexpr uint32_t kAttrRevised = 0x1000;
inline constexpr uint32_t kAttrShadow = 0x2000;
inline constexpr uint32_t kAttrOutline = 0x8000;
inline constexpr uint32_t kAttrDeleted = 0x010000;
// A words-only underline (modes 0 and 1) rides beside the underline bit, so that the
// re-issue after another attribute goes off writes "\ulw" again rather than "\ul".
inline constexpr uint32_t kAttrWordsOnly = 0x020000;

// Paragraph flag word.
inline constexpr int32_t kParaFlushRight = 0x04;
inline constexpr int32_t kParaCentred = 0x08;
inline constexpr int32_t kParaJustified = 0x20;
inline constexpr int32_t kParaRightOrCentre = 0x100;
inline constexpr int32_t kParaIndentsChanged = 0x1000;

// Alignment override values.
inline constexpr int kRtfAlignNone = 0;
inline constexpr int kRtfAlignRight = 1;
inline constexpr int kRtfAlignCentre = 2;
inline constexpr int kRtfAlignJustify = 3;

inline constexpr int kMaxTabStops = 50;
inline constexpr int kMaxAutoTabs = 18;
inline constexpr int kMaxTableCells = 31;
inline constexpr int kFontMapRows = 77;
inline constexpr int kMaxListFonts = 75;
inline constexpr int kMaxMapFileFonts = 74;
inline constexpr int kFontNameKept = 40;
inline constexpr int kFrameDepth = 5;

// Tab stops of the current paragraph. Kinds: 'N' left, 'C' centre, 'R' right, 'D' decimal
// (others are written as left stops); leaders: 0 none, '-', '_', anything else dots.
struct RtfTabTable {
    int32_t count = 0;
    int32_t position[kMaxTabStops] = {};
    uint8_t kind[kMaxTabStops] = {};
    uint8_t leader[kMaxTabStops] = {};
};

struct RtfTableCell {
    uint16_t border = 0;  // four 4-bit kinds: top, left, bottom, right from the high nibble down
    int32_t left = 0;
    int32_t right = 0;
    int32_t span = 0;  // cells merged into this one; 0 or 1 for none
};

// Table state, saved whole in the single slot beside the frame stack.
struct RtfTableState {
    int32_t cell_count = 0;  // 0: no table
    bool row_open = false;
    int32_t cell_index = 0;
    int32_t cells_written = 0;
    int alignment = kRtfAlignNone;
    int row_alignment = 0;
    RtfTableCell cells[kMaxTableCells + 1];
};

// One saved writer state around a sub-document (header, footer, note, frame).
struct RtfWriterFrame {
    int32_t line_spacing = 240;
    int32_t pair_left = 0;
    int32_t pair_right = 0;
    int32_t left_indent = 0;
    int32_t right_indent = 0;
    int32_t first_indent = 0;
    int32_t para_flags = 0;
    int32_t font_size = -1;
    int32_t font = -1;
    RtfTabTable tabs;
    int32_t chars_on_line = 0;
    int alignment_override = kRtfAlignNone;
    int32_t left_margin = 0;
    int32_t right_edge = 0;
    int32_t shift_left = 0;
    int32_t shift_right = 0;
    bool deferred_pending = false;
    uint32_t attributes = 0;
    int32_t style = -1;
    int32_t colour = -1;
    bool super_written = false;
};

// A font of the intermediate FontTable record, handed from the start-up look-ahead to the
// header. The face name is kept in the output character set, so that a character of another
// code page keeps what its code page 437 form behind it would lose.
struct RtfListFont {
    int32_t number = 0;
    int32_t name_length = 0;
    TextChar name[kFontNameKept] = {};
};

// Rows of RtfFontMap: the intermediate font numbers that one RTF font stands for.
struct RtfFontRange {
    int32_t first = 0;
    int32_t last = 0;
};

struct RtfAutoTab {
    int32_t column = 0;
    uint8_t kind = 'N';
};

struct RtfWriterState {
    // The state both RTF filters share; the writer's fields there are named "writer ...",
    // and line_width counts the characters since the line start.
    RtfDocumentState doc;

    // Variant settings, fixed at the start of the run.
    int char_set = kRtfAnsi;
    int output_level = 0;
    bool add_line_draw = false;
    bool add_symbol = false;
    int32_t line_draw_font = -1;
    int32_t symbol_font = -1;
    std::string font_map_name = "xxx-rtf.dat";

    // Font table.
    int32_t font_count = 0;
    RtfFontRange font_map[kFontMapRows];
    int32_t list_font_count = 0;
    RtfListFont list_fonts[kMaxListFonts];

    // Page set-up (page size, margin columns, the margins pair of the last LeftRightMargins
    // taken and the section margins of the first one live in doc). The margins "in force"
    // are those the paragraph code measures from.
    int32_t left_margin = 1800;
    int32_t right_edge = 10440;
    int32_t top_margin = 1440;
    int32_t bottom_margin = 1440;
    int32_t left_written = -1;
    int32_t right_written = -1;
    int32_t top_written = -1;
    int32_t bottom_written = -1;
    // The distance of the margins in force from the section margins (output level 0). The
    // left one is -1 until the header is written: the look-ahead tells by it whether a
    // margins record still sets the section margins.
    int32_t shift_left = -1;
    int32_t shift_right = 0;
    bool margins_record_seen = false;
    int32_t header_margin = 720;
    int32_t footer_margin = 720;

    // Text position (the characters since the line start and the last text character are
    // doc.line_width and doc.writer_last_character).
    int soft_breaks = 0;

    // Paragraph (the pending flag and the flag word are doc.writer_paragraph_pending and
    // doc.writer_paragraph_flags).
    bool deferred_pending = false;
    int32_t blanks_to_drop = 0;
    int alignment_override = kRtfAlignNone;
    int32_t left_indent = 0;
    int32_t right_indent = 0;
    int32_t first_indent = 0;
    int32_t space_before = 0;
    int32_t returns_to_drop = 0;
    int32_t style = -1;
    int32_t line_spacing = 240;  // exact when section.exact_height is set
    int32_t centre_col = -1;
    int32_t right_col = -1;
    int32_t centre_leader = -1;
    int32_t right_leader = -1;
    int32_t tab_limit = -1;
    int32_t auto_tab_count = 0;
    RtfAutoTab auto_tabs[kMaxAutoTabs];
    RtfTabTable tabs;
    int tab_base_flag = 0;  // 1: stops are measured from the left margin
    int lookahead_queue = -1;

    // Character state.
    uint32_t attributes = 0;
    int32_t font = 0;
    int32_t colour = -1;
    int spacing_mode = 0;  // 0 none, 1 condensed, 2 expanded
    int32_t spacing_amount = 0;
    int32_t language = -1;
    int underline_mode = 2;
    int32_t size_toggle_kept = -1;
    bool super_written = false;  // "\super" stands in the output and no reset has followed

    // Line spacing of the page handlers: the multiple (240 single) and the line pitch.
    int32_t spacing_multiple = 240;
    int32_t line_pitch = 240;

    // Section, frame, table, sub-document flags that the paragraph code consults.
    bool section_pending = false;
    int section_break_kind = 0;
    bool body_paragraph_ended = false;
    bool page_break_flag = false;
    bool in_frame = false;
    bool frame_paragraph = false;
    int32_t frame_text_distance = 0;
    bool frame_input_held = false;
    bool columns_on = false;
    bool in_note = false;
    bool in_table_note = false;
    bool landscape = false;
    RtfTableState table;

    // The later handlers' own state.
    RtfSectionState section;
    RtfColumnState columns;
    RtfFrameState frame;
    RtfStyleTable styles;
    RtfHeaderFooterState hf;
    RtfNoteState notes;
    RtfFieldState fields;
    RtfOpenGroups open_groups;
    RtfPictureState pictures;

    // Saved states.
    RtfWriterFrame frames[kFrameDepth];
    int frame_top = 0;
    RtfTableState table_slot;

    // Run.
    int error = 0;  // 5: bad input in the text; 12: bad input inside wrapped text
    int dispatch_depth = 0;
    FileHandle input = kNoFile;
    FileHandle target = kNoFile;
    std::string target_path;
    int source_filter = 0;
};

RtfWriterState& Writer();
// Back to the initial values; returns 0.
int InitWriterState();

// ORs bits into the paragraph flag word.
void SetParaFlags(int32_t bits);

}  // namespace pvx
