// The definitions that a sheet's formula cells refer to instead of holding their own tokens:
// shared formulas (SHRFMLA) and array formulas (ARRAY). Each definition follows the FORMULA
// record of the first cell it covers; the other cells' FORMULA records hold only a pointer
// to that first cell. Definitions are kept per sheet, by the cells they cover, so that
// several shared formulas of one sheet (two filled-down columns, say) stay apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace pvx::excel {

struct ExcelRun;

inline constexpr int kSharedFormulaRecord = 0x4BC;
inline constexpr int kArrayFormulaRecord = 0x221;
inline constexpr int kTableRecord = 0x236;

// A formula's tokens hold at most this many bytes (shared formulas too); an array formula's
// at most kArrayTokensMost.
inline constexpr int kFormulaTokensMost = 1016;
inline constexpr int kArrayTokensMost = 1004;
// Definitions kept per sheet of each kind; the oldest goes first.
inline constexpr size_t kStoredDefinitions = 1024;

struct FormulaDefinition {
    int first_row = 0, last_row = 0, first_column = 0, last_column = 0;
    std::vector<uint8_t> tokens;
};

struct FormulaDefinitions {
    std::deque<FormulaDefinition> shared;
    std::deque<FormulaDefinition> arrays;
};

// The SHRFMLA and ARRAY records in hand (r.record), as the dispatcher meets them.
void ReadSharedFormula(ExcelRun& r);
void ReadArrayFormula(ExcelRun& r);
// When the next record of the input is a definition of the kind (a SHRFMLA, an ARRAY or a
// TABLE record), it is read and kept (a TABLE record only read). Returns whether it was.
bool TakeFollowingDefinition(ExcelRun& r, int record_type);
// The definition of the kind whose first cell is (row, column); else one that covers the
// cell (cell_row, cell_column); null when none is kept.
const FormulaDefinition* FindDefinition(const ExcelRun& r, bool shared, int row, int column,
                                        int cell_row, int cell_column);
// A sheet's definitions end with it.
void ClearFormulaDefinitions(ExcelRun& r);

}  // namespace pvx::excel
