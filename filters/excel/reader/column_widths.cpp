/*
 * Decodes width records into the sheet's column widths in twips. The two readers differ only in
 * the size of their column fields; both pass first column, last column and width to SetWidths,
 * which clips the range and converts the width.
 */
#include "reader/column_widths.h"

#include <algorithm>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/record_input.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kLeastWidth = 256;  // one character
constexpr int kTwipsPerCharacter = 120;
constexpr char kColumnsOutside[] = "widths of columns beyond column 256 were ignored";

void SetWidths(ExcelRun& r, int first, int last, int width) {
    // A range with first above last is empty: it neither warns nor sets a width.
    if (last >= kSheetColumns && first <= last) {
        Warn(kExitWarningPartial, kColumnsOutside);
        last = kSheetColumns - 1;
    }
    // A width of 2560 gives 2560 * 120 / 256 = 1200 twips; a width of 0 is raised to 256 and gives
    // 120.
    const int32_t twips = std::max(width, kLeastWidth) * kTwipsPerCharacter / 256;
    for (int column = first; column <= last; ++column)
        SetColumnWidth(r, column, twips);
}

}  // namespace

void ReadColumnWidths(ExcelRun& r) {
    RecordCursor in(r.record);
    const int first = in.U8();
    const int last = in.U8();
    SetWidths(r, first, last, in.U16());
}

void ReadColumnInfo(ExcelRun& r) {
    RecordCursor in(r.record);
    const int first = in.U16();
    const int last = in.U16();
    SetWidths(r, first, last, in.U16());
}

void ResetColumnWidths(ExcelRun& r) {
    std::fill(std::begin(r.out.column_widths), std::end(r.out.column_widths), r.out.default_width);
}

}  // namespace pvx::excel
