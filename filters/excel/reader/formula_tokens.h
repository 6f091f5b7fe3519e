// Formula token conversion: the parsed-expression tokens of a BIFF5 FORMULA cell become the
// system's own formula stream, which the binary sheet structure carries with the cell.
//
// The stream is a run of entries, each a 16-bit code, a 16-bit payload length and the
// payload, all little-endian; an entry of code 0 and length 0 ends it (and is counted in its
// length). Operands, operators and functions each give one entry, their codes from the token
// and function tables; references carry their relative flags, and relative rows and columns
// as offsets from the formula's cell. Shared and array formulas take the tokens of their
// definition, and a defined name's own tokens follow its entry. The stream never passes the
// 1024 bytes of its buffer.
#pragma once

#include <cstdint>
#include <string_view>

namespace pvx::excel {

struct ExcelRun;
class RecordCursor;

inline constexpr int kFormulaStreamBytes = 1024;

// Stream codes of the operand entries.
inline constexpr int kEntryEnd = 0;
inline constexpr int kEntryInteger = 10000;
inline constexpr int kEntryNumber = 10001;
inline constexpr int kEntryText = 10002;
inline constexpr int kEntryName = 10003;
inline constexpr int kEntryMissing = 10004;
inline constexpr int kEntryCell = 10005;
inline constexpr int kEntryArea = 10006;
inline constexpr int kEntryBoolean = 10007;
// The entries an attribute token gives for IF, CHOOSE and SUM.
inline constexpr int kEntryIf = 58;
inline constexpr int kEntryChoose = 47;
inline constexpr int kEntrySum = 79;

// The formula of the FORMULA record in hand: `in` stands after the cell's row, column, XF
// index and cached result. Reads a SHRFMLA, ARRAY or TABLE record behind it that belongs to
// it. Writes the stream into r.formula_stream and returns its length, or 0 when the cell
// goes out without a formula.
int32_t ConvertFormulaTokens(ExcelRun& r, RecordCursor& in, int row, int column);

// The walk itself over a token string of a formula in cell (row, column), into out (1024
// bytes). Returns the stream's length.
int32_t ConvertTokenString(ExcelRun& r, std::string_view tokens, int row, int column, uint8_t* out);

}  // namespace pvx::excel
