// The two tables formula conversion takes its entry codes from: one row per BIFF token
// number (0x00-0x7E) and one per Excel function number (0-356). A row holds the stream code
// and a label; the labels are for reading only and are kept as the tables always had them.
#pragma once

#include <cstdint>

namespace pvx::excel {

inline constexpr int kTokenCount = 127;
inline constexpr int kFunctionCount = 357;

// Codes a token row gives besides the stream codes themselves.
inline constexpr int32_t kCodeUnsupported = 9999;
inline constexpr int32_t kCodeFixedFunction = 9998;     // the function table gives the code
inline constexpr int32_t kCodeVariableFunction = 9997;  // the same, with an argument count

struct FormulaTableRow {
    int32_t code;
    const char* name;
};

// The row of a token number; tokens beyond the table are unsupported.
const FormulaTableRow& TokenRow(int token);
// The stream code of an Excel function number: 9999 beyond the table and for numbers with
// the command bit (15) set.
int32_t FunctionCode(int number);
const FormulaTableRow& FunctionRow(int number);

}  // namespace pvx::excel
