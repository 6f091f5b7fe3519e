// What the "[frm]" sections and the "[Embedded]" list of a document hold once read: text
// frames and tables already converted into byte queues, and pictures and objects with the
// place of their data in the document file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reader/columns.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

inline constexpr int kMaxTextFrames = kMostTextFrames;
inline constexpr int kMaxTables = kMostTables;
inline constexpr int kMaxObjects = 50;
inline constexpr int kMaxTableColumns = 250;
inline constexpr int kMaxTableRows = 32767;
inline constexpr int kNoAnchor = -1;

// The "[frm]" flags.
inline constexpr int32_t kFrameIsText = 0x200;
inline constexpr int32_t kFrameIsTable = 0x4;
inline constexpr int32_t kFrameIsPicture = 0x20000000;
inline constexpr int32_t kFrameInText = 0x80000;
inline constexpr int32_t kFramePassedOn = 0x80;
inline constexpr int32_t kFrameGenerated = 0x4000000;

struct TextFrame {
    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t anchor = kNoAnchor;
    int32_t number = 0;  // for a frame on a page: that page, from 1
    int32_t border_flags = 0;
    int32_t kind = 0;
    int32_t line_width = 0;
    int queue = -1;
    // The inner margins in the order FrameBegin gives them.
    std::array<int32_t, 4> margins{};
    int32_t column_flags = 0;
    ColumnSet columns;
    bool written = false;
};

struct TableFrame {
    int queue = -1;
    int32_t number = 0;
    int32_t anchor = kNoAnchor;
    bool written = false;
};

struct EmbeddedObject {
    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t full_width = 0;
    int32_t full_height = 0;
    int32_t anchor = kNoAnchor;
    int32_t sequence = -1;  // the picture frame's number in reading order, -1 none yet
    int32_t number = 0;     // the frame's number: for a frame on a page, that page
    int32_t border_flags = 0;
    int32_t kind = 0;
    int32_t object = -1;  // the list's object number; -1 a free entry
    bool written = false;
    int64_t offset = 0;
    int64_t size = 0;
    std::string extension;
    std::string file_name;  // only for an object kept in a file of its own
};

// One cell group of a pending row: consecutive columns and the queue holding their cells.
struct CellGroup {
    int first = 0;
    int last = 0;
    int queue = -1;
};

struct PendingRow {
    int missing = 0;
    std::vector<int32_t> borders;   // per column, the cell's border flags
    std::vector<int32_t> spans;     // per column, the columns a cell spanning from there covers
    std::vector<bool> present;      // per column, a cell has arrived
    std::vector<CellGroup> groups;  // in the order made
};

// The table being read.
struct TableReading {
    int32_t rows = 0;
    int columns = 0;
    std::vector<int32_t> widths;
    std::vector<int32_t> gaps;
    bool span_arrays = false;
    std::vector<int32_t> span_columns;
    std::vector<int32_t> span_rows;
    std::bitset<kMaxTableColumns> merged;
    int32_t last_row = -1;
    std::map<int32_t, PendingRow> pending;
    bool overflow = false;
    int queue = -1;
};

struct FrameSet {
    std::vector<TextFrame> text;
    std::vector<TableFrame> tables;
    std::vector<EmbeddedObject> objects;
    int next_sequence = 0;
    int page_frames = 0;
    // Empty cells the completion of tables may still write: what a document may cause
    // beyond its own size.
    int64_t cell_budget = 0;
};

}  // namespace pvx::tarnly
