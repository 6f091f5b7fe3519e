// State of the style sheet, the headers and footers and the notes.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int kMaxStyles = 100;

// Style position n is the RTF style \s n + 2; \s0 is the built-in Normal.
struct RtfStyleTable {
    int32_t count = 0;
    int32_t number[kMaxStyles] = {};  // the intermediate style number
    int32_t indent[kMaxStyles] = {};  // twips, 0 when not set
};

// Occupancy bits of a section's headers (or footers).
inline constexpr int kSideLeft = 1;
inline constexpr int kSideRight = 2;
inline constexpr int kSideEvery = 4;

struct RtfHeaderFooterState {
    int kind = 0;       // the open one: 60 header, 63 footer
    int masks[2] = {};  // occupancy of the current section: [0] headers, [1] footers
    // Per source header or footer (header A, header B, footer A, footer B): 0 none, 1 even
    // pages, 2 odd pages, 3 every page.
    int slots[4] = {};
    bool facing = false;  // "\facingp" has been written
    int group_kind = 0;   // 1 left pages, 2 right pages, 3 every page
    bool first_page = false;
    bool capture = false;
    int capture_queue = -1;
    // The last every-page text of each side ([0] header, [1] footer), closing brace
    // included, to fill a side that facing pages leave empty.
    int captured[2] = {-1, -1};
    int saved_alignment = 0;
    int32_t saved_flags = 0;
};

struct RtfNoteState {
    int depth = 0;              // notes open
    int placement_written = 0;  // 0 none, 1 footnotes at the page bottom, 2 endnotes
    int32_t next_footnote = 1;
    int32_t next_endnote = 1;
};

}  // namespace pvx
