#include "reader/names.h"

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/record_input.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kShortestName = 6;
constexpr int kAreaFormulaLength = 7;  // an area token, two rows, two columns
constexpr char kTooManyNames[] =
    "defined names beyond the 99 a workbook can hold here were left out";

// A BIFF5 workbook's name, for formulas to refer to by number.
void ReadWorkbookName(ExcelRun& r) {
    if (!r.names_cleared) {
        r.names.clear();
        r.names_cleared = true;
    }
    if (static_cast<int>(r.names.size()) >= kNameEntries) {
        Warn(kExitWarningPartial, kTooManyNames);
        return;
    }
    RecordCursor in(r.record);
    in.Skip(3);
    const int name_length = in.U8();
    const int formula_length = in.U16();
    in.Skip(8);
    DefinedName name;
    name.name = std::string(in.Bytes(name_length));
    std::string_view tokens = in.Bytes(formula_length);
    name.tokens.assign(tokens.begin(), tokens.end());
    r.names.push_back(std::move(name));
}

// A BIFF2-4 worksheet's name: the rectangle it stands for selects the cells to convert when
// the options name it. BIFF2 gives the option flags and the formula's length a byte each,
// BIFF3 and BIFF4 two bytes.
void ReadRangeName(ExcelRun& r) {
    if (r.out.selection.name.empty()) return;
    RecordCursor in(r.record);
    const bool biff2 = r.biff_level == kBiff2;
    in.Skip(biff2 ? 1 : 2);  // option flags
    in.Skip(1);              // keyboard shortcut
    const int name_length = in.U8();
    const int formula_length = biff2 ? in.U8() : in.U16();
    const std::string_view name = in.Bytes(name_length);
    if (name.empty() || formula_length != kAreaFormulaLength || in.Remaining() < kAreaFormulaLength)
        return;
    // An area of the reference, value or array class; rows without their relative flags.
    const int token = in.U8();
    if (token != 0x25 && token != 0x45 && token != 0x65) return;
    const int first_row = in.U16() & 0x3FFF;
    const int last_row = in.U16() & 0x3FFF;
    const int first_column = in.U8();
    const int last_column = in.U8();
    SelectNamedRange(r, name, first_row, last_row, first_column, last_column);
}

}  // namespace

void ReadName(ExcelRun& r) {
    if (static_cast<int>(r.record.bytes.size()) < kShortestName) return;
    if (r.biff_level == kBiff5)
        ReadWorkbookName(r);
    else
        ReadRangeName(r);
}

}  // namespace pvx::excel
