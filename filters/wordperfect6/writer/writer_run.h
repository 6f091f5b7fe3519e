// The state of one PVX48T run: run values, the formatting state with its saved copies, the
// prefix being collected, the font pool and the box values. Every run starts from a fresh
// record, so nothing of one document reaches the next one converted in the same process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pvx/files.h"
#include "pvx/tabs.h"

namespace pvx::wp6::writer {

inline constexpr int kEndMarker = 0x41EE;  // the second call of a wrapper handler
inline constexpr int kContextDepth = 5;
inline constexpr int kBoxLimit = 249;  // boxes after this many are written in line

// The formatting state; boxes save it at their start and restore it at their end.
struct FormatState {
    int32_t page_width = 12240;
    int32_t page_length = 15840;
    int32_t orientation = 0;
    int32_t justification = 0;
    int32_t counting_header_lines = 0;
    int32_t counting_footer_lines = 0;
    int32_t header_lines = 0;
    int32_t footer_lines = 0;
    int32_t header_distance = 360;
    int32_t footer_distance = 360;
    int32_t top_margin = 1440;
    int32_t bottom_margin = 1440;
    int32_t left_margin = 1440;
    int32_t right_margin = 1440;
    int32_t right_indent = 0;
    int32_t current_font = -1;  // position in the font pool, -1 none
    int32_t tab_count = 30;
    int32_t tabs_relative = 1;
    int32_t tab_positions[kTabStopsMax] = {};
    uint8_t tab_kinds[kTabStopsMax] = {};
    uint8_t tab_leaders[kTabStopsMax] = {};
    int32_t leader_set = 0;
    int32_t leader_char = '.';
    int32_t text_columns = 0;
    int32_t all_caps = 0;
    uint8_t size_bits = 0;
    uint32_t attribute_bits = 0;
    int32_t widow_orphan = 0;
    int32_t space_after = 0;
    int32_t space_before = 0;

    FormatState() {
        for (int i = 0; i < 50; ++i)
            tab_positions[i] = -1440 + 720 * i;
    }
};

struct FontNode {
    std::string face;  // at most 57 characters
    int32_t pitch = 10;
    int32_t size = 240;
    uint8_t family = 0;
    uint8_t charset = 0;
    int index = 0;  // index number of its descriptor packet
    int32_t uses = 0;
};

// The box being built.
struct FrameDescription {
    int32_t kind = 0;
    int32_t anchor = 0;
    int32_t vertical = 1;
    int32_t horizontal = 0;
    int32_t reference = 0;
    int32_t wrap = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t borders[4] = {};
    int32_t border_word = 0;
    int32_t fill = 0;
    int32_t spacing[4] = {-1, -1, -1, -1};
    bool object = false;
    int object_index = 0;
    bool file_reference = false;
    int file_index = 0;
};

// A diversion of the output that a header, footer, note, comment or style definition opened;
// depth is the diversion stack's depth once it stood, so that its end pops only its own.
enum class DiversionKind { HeaderFooter, Note, Comment, StyleStart, StyleEnd };
struct Diversion {
    DiversionKind kind = DiversionKind::HeaderFooter;
    int queue = -1;
    int depth = 0;
    int note_kind = 0;  // a note's subgroup: 0 footnote, 2 endnote
    int selection = 4;  // a header's or footer's, used when the stream never ends it
};

// One level of the numbering definition.
struct NumberingLevel {
    int32_t start = 1;
    std::string before;
    int32_t style = 0;
    std::string after;
    int32_t include_previous = 0;
    int32_t current = 1;
};

struct StyleEntry {
    std::string name;
    int32_t number = 0;
    int index = 0;
    int32_t uses = 0;
};

struct CellSpan {
    int32_t cell = 0;
    int32_t row = 0;
    int32_t rows = 0;
    int32_t columns = 0;
};

// A packet added to the prefix: its index entry's values, and the first bytes of the kinds
// whose use count is settled from their data at the end (the data itself waits in the run's
// packet queue).
struct Packet {
    uint8_t flags = 0;
    uint8_t type = 0;
    uint16_t uses = 0;
    uint32_t size = 0;
    std::vector<uint8_t> head;
};

struct Run {
    std::string document_name;
    FileHandle input = kNoFile;
    FileHandle target = kNoFile;
    int version = 1;  // 1 WordPerfect 6.0, 2 6.1
    bool flag_a = false;
    bool flag_u = false;
    bool flag_w = false;
    bool exception_list = false;
    int result = 0;
    int body = -1;
    bool streams_open = false;
    bool stopped = false;
    bool input_ended = false;  // a look ahead found the end of the current input  // the input is
                               // not read on: the document ends with what it has
    bool font_table_seen = false;
    int64_t lookahead_bytes = 0;  // read by every look-ahead of the run together
    int footnote_style = 0;
    int endnote_style = 0;

    FormatState state;
    std::vector<FormatState> saved;
    std::vector<int> context;

    // The prefix: packets in adding order; packet k has index number k + 1. Their data
    // follows one another in packet_queue, which spills as the body does, so that a document
    // of many notes, headers or pictures holds no more in memory than one of a few.
    std::vector<Packet> packets;
    int packet_queue = -1;
    uint32_t packet_bytes = 0;
    int header_footer_style = 0;
    int footnote_uses = 0;
    int endnote_uses = 0;
    int header_footer_uses = 0;
    int line_index[9] = {};
    int line_uses[9] = {};
    bool adding_default_boxes = false;

    std::vector<FontNode> fonts;
    int underline_mode = 2;

    // Boxes.
    FrameDescription frame;
    int box_count = 0;
    bool box_pending = false;
    bool frame_open = false;  // a FrameBegin of ours waits for its FrameEnd
    int frame_depth = 0;      // the diversion depth of the open frame's box
    int nested_frames = 0;    // FrameBegin records inside the open frame
    std::string caption;
    int box_queue = -1;
    int picture_queue = -1;
    bool replay = false;
    bool drop_picture = false;  // the picture header was past the box limit
    struct {
        int32_t width = 0;
        int32_t height = 0;
    } picture;

    int source_filter = 0;  // the number SourceFilterId carried

    // Headers, footers, notes, comments and style definitions open, innermost last.
    std::vector<Diversion> diversions;
    int note_kind = 0;
    int32_t note_number = 0;

    // Columns and tables.
    struct ColumnState {
        int32_t flags = 0;
        int32_t count = 0;
        int32_t edges[64][2] = {};
        int32_t column = 0;
        int32_t table_counter = 0;
        int32_t row_count = -1;  // -1: unknown, every cell keeps its borders
        int32_t text_left = 0;   // margins before text columns
        int32_t text_right = 0;
        int32_t table_left = 0;  // margins before the table
        int32_t table_right = 0;
        bool in_table = false;
        int32_t row = 0;
        int32_t cell = 0;
        int32_t cell_index = -1;
        std::vector<uint16_t> borders;
        std::vector<CellSpan> spans;
    } columns;
    // The tables a table stands inside, innermost last.
    std::vector<ColumnState> outer_tables;

    // Page and paragraph settings.
    int32_t margin_adjust_left = 10;
    int32_t margin_adjust_right = 10;

    // Character group, tabs and marks.
    int pending_alignment = 0;  // 0 none, 1 flush right, 2 centre
    int mark_nesting = 0;
    int32_t contents_level = -1;
    int32_t mark_level = 0;
    bool mark_hidden = false;
    std::string list_name;
    bool pending_reference = false;
    int32_t subdocument_value = 0;
    int last_subdocument = 0;

    // Styles.
    std::vector<StyleEntry> styles;
    bool defining_style = false;
    std::string style_name;
    int32_t style_number = 0;
    int style_start_queue = -1;
    int32_t rename_counter = 1;
    int32_t range_number = 0;
    int32_t range_kind = 0;
    int32_t style_nesting = 0;
    bool style_open = false;
    // A styled range ended only for the next to begin again with the same style (a writer
    // that repeats the style in every group): the style stays on, and neither range's end or
    // start functions are written.
    bool style_resumes = false;
    int last_range_code = 0;

    // Outline numbering.
    NumberingLevel levels[8];
    bool paragraph_numbers_off = false;
    int32_t outline_counter = 0;

    Run();
};

// The run's record; ResetRun gives a fresh one.
Run& W();
void ResetRun();

// The saved copies of the formatting state.
int SaveWriterState();
int RestoreWriterState();
const FormatState* SavedWriterState();

// The first defined style of the name, or null.
const StyleEntry* FindStyleByName(const std::string& name);

// Opens a wrapper (its handler is called again with kEndMarker at its end); a sixth open
// wrapper ends the run with 16.
void PushWrapper(int code);

// A warning (5 or 12) the run ends with, and why; the first one stands as the result.
void NoteWarning(int code, const char* reason);

// Ends the run: releases what the run holds and exits with code (the run's result for 0).
[[noreturn]] void ExitWp6Writer(int code);

}  // namespace pvx::wp6::writer
