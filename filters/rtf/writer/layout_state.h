// State of the page, section, text column and frame handlers.
//
// Lengths are twips and signed 32-bit, as everywhere in the writer state.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int kMaxTextColumns = 50;
// Frames nested deeper than this are converted as plain paragraphs: no group is opened for
// them and no state is saved.
inline constexpr int kMaxFrameNesting = 32;

struct RtfSectionState {
    // Line spacing beside the writer's multiple and pitch: an exact line height, -1 none.
    int32_t exact_height = -1;
    // A page break met while a section with a new page size was pending: the section writer
    // gives the break.
    bool page_break_in_section = false;
    // 0 until the first section break is due: the first section's properties need no \sect.
    bool started = false;
    // The section's left and right margins (page width - right edge) as last written.
    int32_t left_written = 1800;
    int32_t right_written = 1800;
    int32_t header_lines = 0;
    int32_t footer_lines = 0;
    // Line numbering: interval 0 is off.
    int32_t line_interval = 0;
    int32_t line_distance = 0;
    bool line_restart_page = false;
    // Page numbers.
    int32_t page_counter = 1;
    int32_t restart_start = 0;  // 0: none
    int number_style = 0;       // 0 arabic, 2/3 lower/upper letters, 4/5 lower/upper roman
    int roman = 0;              // 0 none, 1 lower, 2 upper
};

struct RtfColumnEdges {
    int32_t left = 0;
    int32_t right = 0;
};

struct RtfColumnState {
    int32_t count = 0;
    RtfColumnEdges edges[kMaxTextColumns];
    int32_t gap = 0;  // the average space between the columns
    bool line_between = false;
    int32_t current = 1;  // the column being filled, from 1
};

// The values of the last FrameBegin record, in their order in the record.
struct RtfFrameValues {
    int kind = 0;  // 1 an equation, 2 a frame ignored inside tables
    int anchor = 0;
    int vertical_align = 0;    // 1 top, 2 centred, 3 bottom, 4 exact
    int horizontal_align = 0;  // 0 left, 1 right, 2 centred, 4 exact
    int horizontal_ref = 0;    // 0 margin, 1 column, 2 page
    int wrap = 0;              // 0 none
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t borders[4] = {};
    int border_kinds = 0;  // four 4-bit kinds: top, left, bottom, right from the high nibble
    int32_t shading = 0;
    int32_t y_exact = 0;
};

// What each open frame did at its start, so that its end undoes exactly that.
inline constexpr uint8_t kFramePushed = 1;  // the writer state was saved
inline constexpr uint8_t kFrameGroup = 2;   // "{" was written
inline constexpr uint8_t kFrameEquation = 4;

struct RtfFrameState {
    RtfFrameValues last;
    int open = 0;  // frames begun and not yet ended; their flags stand in the open groups
    // Frames that began inside a line wait here, as their bytes, for the paragraph end.
    int held_queue = -1;
};

}  // namespace pvx
