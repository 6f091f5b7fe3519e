/*
 * Keeps the shared and array formulas of the current BIFF5 sheet for the cells that refer to them.
 * A definition arrives as a dispatched record or is taken early by TakeFollowingDefinition, and
 * both ways end in Keep. FindDefinition searches what is kept, and the dispatcher clears it at
 * each EOF.
 */
#include "reader/formula_store.h"

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/excel_run.h"
#include "reader/record_input.h"

namespace pvx::excel {
namespace {

constexpr char kTooLong[] =
    "formulas longer than the 1016 bytes of tokens a cell can carry went out without their "
    "formula";

// Fields before the token length: the cells covered and reserved bytes.
constexpr int kSharedHeader = 8;  // first row, last row, first column, last column, reserved
constexpr int kArrayHeader = 12;  // the same, options and 4 reserved bytes

void Keep(std::deque<FormulaDefinition>& kept, const BiffRecord& record, int header, int most) {
    RecordCursor in(record);
    FormulaDefinition d;
    d.first_row = in.U16();
    d.last_row = in.U16();
    d.first_column = in.U8();
    d.last_column = in.U8();
    // Six header bytes are read by now, so 2 are skipped for a shared formula and 6 for an array.
    in.Skip(header - 6);
    const int length = in.U16();
    // A definition replaces the one kept for the same first cell.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first_row == d.first_row && it->first_column == d.first_column) {
            kept.erase(it);
            break;
        }
    }
    // Checked after the erase, so a definition that is too long still removes the older one, whose
    // tokens would no longer be right for that cell.
    if (length > most) {
        Warn(kExitWarningPartial, kTooLong);
        return;
    }
    const std::string_view tokens = in.Bytes(length);
    d.tokens.assign(tokens.begin(), tokens.end());
    // When the store is full the oldest definition makes room.
    if (kept.size() >= kStoredDefinitions) kept.pop_front();
    kept.push_back(std::move(d));
}

}  // namespace

void ReadSharedFormula(ExcelRun& r) {
    if (r.biff_level == kBiff5)
        Keep(r.formulas.shared, r.record, kSharedHeader, kFormulaTokensMost);
}

void ReadArrayFormula(ExcelRun& r) {
    if (r.biff_level == kBiff5) Keep(r.formulas.arrays, r.record, kArrayHeader, kArrayTokensMost);
}

bool TakeFollowingDefinition(ExcelRun& r, int record_type) {
    BiffRecord next;
    // The record is only peeked at, so one of another type stays in the input for the dispatcher.
    if (!PeekRecord(next) || next.type != record_type) return false;
    std::vector<uint8_t> consumed;
    // Takes the 4 bytes of number and length as well as the body; otherwise the dispatcher would
    // read the same record again.
    ReadInputBytes(4 + static_cast<int>(next.bytes.size()), consumed);
    if (record_type == kSharedFormulaRecord)
        Keep(r.formulas.shared, next, kSharedHeader, kFormulaTokensMost);
    if (record_type == kArrayFormulaRecord)
        Keep(r.formulas.arrays, next, kArrayHeader, kArrayTokensMost);
    return true;
}

// The result points into the store, so a later Keep or ClearFormulaDefinitions can make it
// invalid.
const FormulaDefinition* FindDefinition(const ExcelRun& r, bool shared, int row, int column,
                                        int cell_row, int cell_column) {
    const std::deque<FormulaDefinition>& kept = shared ? r.formulas.shared : r.formulas.arrays;
    // An exact first cell wins over any range that merely contains the cell, so the whole store is
    // searched for it first.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->first_row == row && it->first_column == column) return &*it;
    }
    // Runs from the newest, so where ranges overlap the definition read last is used.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (cell_row >= it->first_row && cell_row <= it->last_row &&
            cell_column >= it->first_column && cell_column <= it->last_column)
            return &*it;
    }
    return nullptr;
}

void ClearFormulaDefinitions(ExcelRun& r) {
    r.formulas.shared.clear();
    r.formulas.arrays.clear();
}

}  // namespace pvx::excel
