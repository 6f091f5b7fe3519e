/*
 * Reads one BIFF record at a time and routes it by number through a table to its handler. The
 * document routine calls DispatchBiffRecord with each number it reads until kDispatchEnd comes
 * back. The first cell record of a sheet starts that sheet's output before its handler runs. An
 * EOF record drops what belongs to one sheet and raises sheet_index, which is compared with the
 * BOUNDSHEET count to tell padding from an input cut short.
 */
#include "reader/dispatch.h"

#include <algorithm>

#include "pvx/exit_code.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/cells.h"
#include "reader/column_widths.h"
#include "reader/fonts.h"
#include "reader/formula_store.h"
#include "reader/header_footer.h"
#include "reader/names.h"
#include "reader/number_formats.h"
#include "reader/record_input.h"
#include "reader/text_boxes.h"
#include "reader/text_code_page.h"
#include "reader/xf_table.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kEof = 0x0A;
constexpr char kProtected[] = "the workbook is protected by a password";

void ReadDimensions(ExcelRun& r) {
    RecordCursor in(r.record);
    const int first_row = in.U16();
    const int rows_end = in.U16();
    const int first_column = in.U16();
    const int columns_end = in.U16();
    // The record's ends lie one past the used cells, so a rows_end of 10 gives last row 9. A first
    // row of 0xFFFF is passed on as -1.
    SetUsedRange(r, first_column, first_row == 0xFFFF ? -1 : first_row, columns_end - 1,
                 rows_end - 1);
}

void ReadCodePage(ExcelRun& r) {
    RecordCursor in(r.record);
    SetCodePage(r, in.U16());
}

void ReadDateMode(ExcelRun& r) {
    RecordCursor in(r.record);
    r.date_1904 = in.U16() == 1;
}

void CountSheet(ExcelRun& r) {
    ++r.sheet_count;
}

bool AllSheetsEnded(const ExcelRun& r) {
    // The EOF of the BIFF5 globals takes sheet_index from -1 to 0, so a workbook of three sheets
    // is complete at 3. Without BOUNDSHEET records one sheet is still expected. Below BIFF5 the
    // first EOF is enough.
    if (r.biff_level == kBiff5) return r.sheet_index >= std::max(r.sheet_count, 1);
    return r.sheet_index >= 0;
}

[[noreturn]] void RefuseProtected(ExcelRun& r) {
    // The output is finished first because Fail does not return; false leaves the input and output
    // files for Fail to close.
    EndConversion(r, false);
    Fail(kExitProtected, kProtected);
}

// Numbers 0x03 and 0x06 occur at several levels, so the level and not the number has to pick the
// reader.
void Biff2OrBiff5Number(ExcelRun& r) {
    if (r.biff_level == kBiff5)
        ReadNumber(r);
    else
        ReadBiff2Number(r);
}

using Handler = void (*)(ExcelRun&);

struct RecordHandler {
    int number;
    bool cell;  // a cell record: the sheet's output starts before it
    Handler handler;
};

// Records without a handler here are read and dropped: BIFF2 BLANK, BOOLERR, STRING, TABLE
// and the others.
constexpr RecordHandler kHandlers[] = {
    {0x00, false, ReadDimensions},
    {0x200, false, ReadDimensions},
    {0x02, true, ReadBiff2Integer},
    {0x03, true, Biff2OrBiff5Number},
    {0x04, true, ReadBiff2Label},
    {0x06, true, Biff2OrBiff5Number},
    {0x14, false, ReadHeaderFooter},
    {0x15, false, ReadHeaderFooter},
    {0x18, false, ReadName},
    {0x218, false, ReadName},
    {0x1E, false, ReadFormat},
    {0x41E, false, ReadFormat},
    {0x22, false, ReadDateMode},
    {0x24, false, ReadColumnWidths},
    {0x2F, false, RefuseProtected},
    {0x31, false, ReadFont},
    {0x231, false, ReadFont},
    {0x42, false, ReadCodePage},
    {0x5D, false, ReadTextBox},
    {0x7D, false, ReadColumnInfo},
    {0x85, false, CountSheet},
    {0x92, false, ReadPalette},
    {0xBD, true, ReadRk},
    {0xBE, true, ReadBlank},
    {0xE0, false, ReadXf},
    {0x243, false, ReadXf},
    {0x443, false, ReadXf},
    {0x201, true, ReadBlank},
    {0x203, true, ReadNumber},
    {0x204, true, ReadLabel},
    {0x206, true, ReadNumber},
    {0x406, true, ReadNumber},
    {0x27E, true, ReadRk},
    {kSharedFormulaRecord, false, ReadSharedFormula},
    {kArrayFormulaRecord, false, ReadArrayFormula},
};

const RecordHandler* FindHandler(int number) {
    for (const RecordHandler& h : kHandlers) {
        if (h.number == number) return &h;
    }
    return nullptr;
}

}  // namespace

void StartSheet(ExcelRun& r) {
    // The default font must be in the table before SheetSetup, and font_read keeps later sheets
    // from adding it again.
    if (!r.font_read) AddDefaultFont(r);
    SheetSetup(r);
    DropHeaderFooter(r);
    r.sheet_started = true;
    r.any_sheet_started = true;
}

int DispatchBiffRecord(ExcelRun& r, int type) {
    // A negative type means the input ended where a record number was due; no length is read and
    // the end branch below is taken.
    const int length = type < 0 ? -1 : ReadInputU16();
    r.record.type = type;
    if (length < 0 || !ReadInputBytes(length, r.record.bytes)) {
        // Bytes behind the last sheet's end are padding; an input that ends before it is cut
        // off, and the cells after the cut are lost.
        if (!AllSheetsEnded(r)) Warn(kExitWarningDamaged, why::kInputEndsEarly);
        return kDispatchEnd;
    }
    // An empty record runs no handler and starts no sheet, but an EOF of length 0 still goes on to
    // the code below.
    if (length > 0) {
        if (const RecordHandler* h = FindHandler(type)) {
            if (h->cell && !r.sheet_started) StartSheet(r);
            h->handler(r);
        }
    }
    // kDispatchEnd has the same value as the EOF record's number, 10. They cannot be confused
    // because an EOF never returns its own number.
    if (type != kEof) return type;
    // What a sheet's records set ends with it: its widths, its header and footer (when it
    // had no cell to write them at), its shared and array formulas.
    ResetColumnWidths(r);
    DropHeaderFooter(r);
    ClearFormulaDefinitions(r);
    ++r.sheet_index;
    // True once in a run, at the first EOF; in BIFF5 that ends the globals, after their BOUNDSHEET
    // records were counted.
    if (r.sheet_index == 0) SetSheetCount(r, r.sheet_count > 0 ? r.sheet_count : 1);
    // One byte is read and put back to see whether input follows. Padding also counts as more
    // input here, and the next call sorts it out.
    const int next = InByte();
    if (next < 0) return kDispatchEnd;
    UnreadByte(next);
    r.sheet_started = false;
    return kDispatchMoreSheets;
}

}  // namespace pvx::excel
