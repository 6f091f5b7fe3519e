// The start of the output and of each sheet: the page set-up, the font table, the header
// and footer, the column positions and, for tables and columns, the column layout.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "writer/row_queue.h"
#include "writer/sheet_output.h"
#include "writer/sheet_structure.h"

namespace pvx::excel {
namespace {

// The row queue holds a whole row in memory: a table row of 20 cells with their font changes
// passes 1000 bytes, and a smaller block would spill every such row to a file and read it back.
constexpr int32_t kRowQueueBlock = 64 * 1024;
constexpr int32_t kPortraitColumns = 85;  // tenths of an inch
constexpr int32_t kWidestTabbed = 32000;  // twips; a wider sheet is placed with blanks
constexpr int32_t kMostTableColumns = 32;
constexpr int32_t kMostTwips = 65535;  // the records' twips hold 16 bits
constexpr char kNoFontName[] = "Times Roman";
constexpr char kPlacedTextFont[] = "Courier";
constexpr int kHeaderSelection = 0x03;
constexpr int kEveryPageHeader = 0x04;
constexpr int kEveryPageFooter = 0x06;
constexpr int kTableLayout = 0x0A;
constexpr int kColumnLayout = 0x02;

void DecRecord(int code, std::initializer_list<int32_t> values) {
    CodeBegin(code);
    for (int32_t v : values)
        ParamDecWord(v);
    CodeEnd();
}

void WriteFontTable(ExcelRun& r) {
    // Text placed with blanks lines up only in a font of fixed pitch, so the workbook's fonts give
    // way to one.
    if (r.out.mode == kModePlaced) r.font_names = {kPlacedTextFont};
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
    // States font 0 at 240 twips, with 2400 / 240 = 10 as the third value. These are the values
    // OutputAttributes starts with, so WriteAttributeChanges compares the first cell's font with
    // what the output really said.
    CodeBegin(codes::FontChange);
    for (int32_t v : {0, 0, 10, 0, 240})
        ParamDecWord(v);
    ParamText(r.font_names.empty() ? kNoFontName : r.font_names[0].c_str());
    CodeEnd();
}

// The width of the k-th output column: the selection's columns from its first one, else the
// sheet's from column 0.
int32_t OutputColumnWidth(const SheetOutput& o, int k) {
    // A selection that starts at column 2 runs past the sheet at k = 254; from there on the
    // default width is used.
    const int32_t column = (o.selection.on ? o.selection.first_column : 0) + k;
    return column < kSheetColumns ? o.column_widths[column] : o.default_width;
}

void ComputeColumnPositions(SheetOutput& o) {
    o.positions[0] = o.left_margin;
    // All 256 columns get an edge, not just the o.columns in use, because EmitCell limits a cell's
    // column to 255 and not to that count.
    for (int k = 0; k < kSheetColumns; ++k)
        o.positions[k + 1] = o.positions[k] + OutputColumnWidth(o, k);
    int32_t columns = o.last_column + 1;
    if (o.selection.on)
        columns = std::min(o.selection.last_column - o.selection.first_column + 1, columns);
    // At least one column remains, so the layout and the page width always have a right edge to
    // work with.
    o.columns = std::clamp(columns, 1, kSheetColumns);
}

// A collected header or footer between its begin and end records.
void WriteHeaderFooter(ExcelRun& r, int queue, int begin, int selection) {
    // A negative queue means that no header or footer was collected, and then not even the begin
    // and end records are written.
    if (queue < 0) return;
    const SheetOutput& o = r.out;
    CodeBegin(begin);
    ParamHexByteUs(kHeaderSelection);
    ParamDecWord(2);
    ParamDecWord(o.left_margin / kTwipsPerColumn);
    ParamDecWord(o.right_margin / kTwipsPerColumn);
    ParamDecWord(1);
    ParamDecWord(0);
    CodeEnd();
    uint8_t block[1024];
    for (int32_t n; (n = QueueGetBytes(queue, block, sizeof block)) > 0;)
        OutBytes(kNoFile, block, n);
    CodeBegin(codes::HeaderFooterEnd);
    ParamDecWord(2);
    ParamHexByteUs(selection);
    ParamDecWord(0);
    ParamDecWord(0);
    CodeEnd();
}

// Tables and columns: each output column's edges, in tenths of an inch and in twips, with a
// column's gap between them.
void WriteColumnLayout(SheetOutput& o) {
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(o.mode == kModeTable ? kTableLayout : kColumnLayout);
    const int n = o.columns;
    // A table of more than 32 columns goes on as plain columns. The mode stays changed, so the
    // cells and row ends that follow, and the later sheets, use it too.
    if (n > kMostTableColumns && o.mode == kModeTable) o.mode = kModeColumns;
    ParamDecWord(n);
    // The first pass writes every column in tenths of an inch, the second in twips. With the
    // default margin and widths, the first two columns are 4 to 13 and 14 to 23, then 576 to 1872
    // and 2016 to 3312.
    for (int scale : {kTwipsPerColumn, 1}) {
        int32_t f = o.left_margin;
        for (int k = 0; k < n; ++k) {
            // A column of width 0 still gets a right edge beyond its left one in twips.
            const int32_t width = std::max(OutputColumnWidth(o, k), 1);
            ParamDecWord(std::min(f / scale, kMostTwips));
            ParamDecWord(std::min((f + width) / scale, kMostTwips));
            ParamDecWord(0);
            f += width + kTwipsPerColumn;
        }
    }
    CodeEnd();
    CodeBare(codes::ColumnsBegin);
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
    // The order of the table decides, not the order in the code: "vc" gives a table, though the v
    // stands first. Setting bit 0x20 makes capitals match as well.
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
    // The mode must be known before this point, since only the text modes collect rows. A failure
    // returns before any record is written.
    if (o.mode != kModeBinary) {
        o.row_queue = QueueNew(kRowQueueBlock);
        if (o.row_queue < 0) return false;
        PushRowQueue(r);
    }
    const RunOptions& options = Options();
    // A range takes precedence over a name when both options are set. The name alone selects
    // nothing yet; SelectNamedRange turns the selection on when the name's record arrives.
    if ((options.option_word & kOptRange) != 0) {
        ParseRangeText(o.selection, options.r_name);
    } else if ((options.option_word & kOptNamedRange) != 0) {
        // Compared whole with the names of NAME records.
        o.selection.name = options.r_name;
    }
    // Overwrites every width, so SetColumnWidth may be called only after this.
    std::fill(std::begin(o.column_widths), std::end(o.column_widths), kDefaultColumnWidth);
    o.default_width = kDefaultColumnWidth;
    SetUsedRange(r, 0, 0, 255, 0x7FFF);
    o.text_code_page = text_code_page;
    Tabs() = TabTable{};
    Tabs().twips = 1;
    o.force_tabs = true;
    o.line_position = o.left_margin;
    // The row queue is already the target, so this record waits there until a flush, ahead of the
    // first sheet's set-up.
    if (o.mode != kModeBinary) DecRecord(codes::SourceFilterId, {filter_number});
    return true;
}

void SetUsedRange(ExcelRun& r, int32_t first_column, int32_t first_row, int32_t last_column,
                  int32_t last_row) {
    SheetOutput& o = r.out;
    o.first_column = first_column;
    o.first_row = first_row == -1 ? 0 : first_row;
    // -1 has to be tested before the clamp, which would turn it into column 0.
    o.last_column = last_column == -1 ? 255 : std::clamp(last_column, 0, 255);
    o.last_row = last_row;
}

void SetSheetCount(ExcelRun& r, int32_t count) {
    r.out.sheet_count = count;
}

void SetColumnWidth(ExcelRun& r, int column, int32_t twips) {
    // A column outside the sheet is ignored, so a caller can pass a range of columns unchecked.
    if (column >= 0 && column < kSheetColumns) r.out.column_widths[column] = twips;
}

void SheetSetup(ExcelRun& r) {
    SheetOutput& o = r.out;
    if (!o.first_sheet) {
        // The last sheet is closed only now, when another one begins. This leaves the row queue
        // off the targets, so the page break follows the finished rows directly, and the queue is
        // then pushed again for the new set-up.
        EndSheetOutput(r);
        if (o.mode != kModeBinary) {
            CodeBare(codes::HardPageBreak);
            PushRowQueue(r);
        }
    }
    if (o.mode == kModeBinary) {
        // The header record is written once for the document, the others for each sheet. This mode
        // needs no column positions, tab stops or row queue, so it leaves before they are set up.
        if (o.first_sheet) WriteHeaderRecord(r);
        WritePageRecord(r);
        WriteRangeRecord(r);
        WriteFontRecord();
        WriteFontNameRecord(r);
        o.first_sheet = false;
        return;
    }
    // Column widths and the used range must be set by now; later changes do not move this sheet's
    // columns.
    ComputeColumnPositions(o);
    const int32_t last = o.positions[o.columns];
    // With default widths 24 columns end at 31680 and stay tabbed, while 25 end at 32976 and are
    // placed. This is settled before the font table, which depends on the mode.
    if (last > kWidestTabbed && o.mode == kModeTabbed) o.mode = kModePlaced;
    if (o.first_sheet) WriteFontTable(r);
    const int32_t width = last / kTwipsPerColumn;
    o.landscape = width > kPortraitColumns;
    DecRecord(codes::PageOrientation, {o.landscape ? 1 : 0});
    if (o.landscape) {
        // The width grows in steps of half an inch (720 twips, 5 columns) and always passes the
        // last edge: 13000 gives 18 * 5 + 5 = 95 columns, or 13680 twips.
        const int32_t columns = last / 720 * 5 + 5;
        DecRecord(codes::PageWidth, {columns, std::min(columns * kTwipsPerColumn, kMostTwips)});
    }
    // The margins come first in tenths of an inch, twice, and then in twips; the defaults give 4,
    // 76, 4, 76, 576, 10945.
    DecRecord(codes::LeftRightMargins,
              {o.left_margin / kTwipsPerColumn, o.right_margin / kTwipsPerColumn,
               o.left_margin / kTwipsPerColumn, (o.right_margin + 1) / kTwipsPerColumn,
               o.left_margin, o.right_margin + 1});
    WriteHeaderFooter(r, r.header_queue, codes::HeaderBegin, kEveryPageHeader);
    WriteHeaderFooter(r, r.footer_queue, codes::FooterBegin, kEveryPageFooter);
    if (o.mode == kModeTable || o.mode == kModeColumns) WriteColumnLayout(o);
    // The set-up has been collected in the row queue so far. It has to leave before the first row,
    // whose tab stops or table row would otherwise be written ahead of it.
    FlushRowQueue(r);
    const int twips = Tabs().twips;
    Tabs() = TabTable{};
    Tabs().twips = twips;
    o.line_position = o.left_margin;
    o.row_cell_count = 0;
    o.row_non_empty = 0;
    o.first_sheet = false;
}

}  // namespace pvx::excel
