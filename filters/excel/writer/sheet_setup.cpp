// The start of the output and of each sheet: the page set-up, the font table and the column
// positions.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "writer/row_queue.h"
#include "writer/sheet_output.h"
#include "writer/sheet_structure.h"

namespace pvx::excel {
namespace {

constexpr int32_t kRowQueueBlock = 1000;
constexpr int32_t kPortraitColumns = 85;  // tenths of an inch
constexpr char kNoFontName[] = "Times Roman";

void DecRecord(int code, std::initializer_list<int32_t> values) {
    CodeBegin(code);
    for (int32_t v : values)
        ParamDecWord(v);
    CodeEnd();
}

void WriteFontTable(const ExcelRun& r) {
    CodeBegin(codes::FontTable);
    if (r.font_names.empty()) {
        ParamDecWord(1);
        ParamDecWord(3);
        ParamHexByteUs(0);
        ParamDecWord(0);
        ParamText(kNoFontName);
        ParamHexByteUs(0);
    } else {
        ParamDecWord(static_cast<int>(r.font_names.size()));
        ParamDecWord(3);
        ParamHexByteUs(0);
        for (size_t i = 0; i < r.font_names.size(); ++i) {
            ParamDecWord(static_cast<int>(i));
            ParamText(r.font_names[i].c_str());
            ParamHexByteUs(0);
        }
    }
    CodeEnd();
    CodeBegin(codes::FontChange);
    for (int32_t v : {0, 0, 10, 0, 240})
        ParamDecWord(v);
    ParamText(r.font_names.empty() ? kNoFontName : r.font_names[0].c_str());
    CodeEnd();
}

void ComputeColumnPositions(SheetOutput& o) {
    o.positions[0] = o.left_margin;
    for (int column = 0; column < kSheetColumns; ++column)
        o.positions[column + 1] = o.positions[column] + o.column_widths[column];
}

}  // namespace

int SelectOutputMode(std::string_view version_code) {
    std::string_view lead = version_code.substr(0, std::min<size_t>(version_code.size(), 3));
    struct Letter {
        char letter;
        int mode;
    };
    constexpr Letter kLetters[] = {
        {'s', kModePlaced}, {'c', kModeTable}, {'v', kModeBinary}, {'z', kModeColumns}};
    for (const Letter& l : kLetters) {
        for (char c : lead) {
            if ((c | 0x20) == l.letter) return l.mode;
        }
    }
    return kModeTabbed;
}

bool BeginSheetOutput(ExcelRun& r, int text_code_page, int filter_number) {
    SheetOutput& o = r.out;
    o.mode = SelectOutputMode(r.version_code);
    // Placed text, tables and columns are not written yet: they come out as tabbed text.
    if (o.mode != kModeBinary) o.mode = kModeTabbed;
    if (o.mode != kModeBinary) {
        o.row_queue = QueueNew(kRowQueueBlock);
        if (o.row_queue < 0) return false;
        PushRowQueue(r);
    }
    std::fill(std::begin(o.column_widths), std::end(o.column_widths), kDefaultColumnWidth);
    o.default_width = kDefaultColumnWidth;
    SetUsedRange(r, 0, 0, 255, 0x7FFF);
    o.text_code_page = text_code_page;
    Tabs() = TabTable{};
    Tabs().twips = 1;
    o.force_tabs = true;
    if (o.mode != kModeBinary) DecRecord(codes::SourceFilterId, {filter_number});
    return true;
}

void SetUsedRange(ExcelRun& r, int32_t first_column, int32_t first_row, int32_t last_column,
                  int32_t last_row) {
    SheetOutput& o = r.out;
    o.first_column = first_column;
    o.first_row = first_row == -1 ? 0 : first_row;
    o.last_column = last_column == -1 ? 255 : std::clamp(last_column, 0, 255);
    o.last_row = last_row;
}

void SetSheetCount(ExcelRun& r, int32_t count) {
    r.out.sheet_count = count;
}

bool CellInRange(const ExcelRun& r, int32_t row, int32_t column, int32_t sheet) {
    const RangeSelection& s = r.out.selection;
    if (!s.on) return true;
    if (sheet != 0xFFFF && (sheet < s.first_sheet || sheet > s.last_sheet)) return false;
    return column >= s.first_column && column <= s.last_column && row >= s.first_row &&
           row <= s.last_row;
}

void SheetSetup(ExcelRun& r) {
    SheetOutput& o = r.out;
    if (!o.first_sheet) {
        EndSheetOutput(r);
        if (o.mode != kModeBinary) {
            CodeBare(codes::HardPageBreak);
            PushRowQueue(r);
        }
    }
    if (o.mode == kModeBinary) {
        if (o.first_sheet) WriteHeaderRecord(r);
        WritePageRecord(r);
        WriteRangeRecord(r);
        WriteFontRecord();
        WriteFontNameRecord(r);
        o.first_sheet = false;
        return;
    }
    ComputeColumnPositions(o);
    const int32_t last = o.positions[o.last_column + 1];
    if (o.first_sheet) WriteFontTable(r);
    const int32_t width = last / kTwipsPerColumn;
    o.landscape = width > kPortraitColumns;
    DecRecord(codes::PageOrientation, {o.landscape ? 1 : 0});
    if (o.landscape) {
        const int32_t columns = last / 720 * 5 + 5;
        // The record's width in twips holds 16 bits.
        DecRecord(codes::PageWidth, {columns, std::min(columns * kTwipsPerColumn, 65535)});
    }
    DecRecord(codes::LeftRightMargins,
              {o.left_margin / kTwipsPerColumn, o.right_margin / kTwipsPerColumn,
               o.left_margin / kTwipsPerColumn, (o.right_margin + 1) / kTwipsPerColumn,
               o.left_margin, o.right_margin + 1});
    FlushRowQueue(r);
    const int twips = Tabs().twips;
    Tabs() = TabTable{};
    Tabs().twips = twips;
    o.first_sheet = false;
}

}  // namespace pvx::excel
