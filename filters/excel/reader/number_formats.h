// The number-format table: the built-in formats of BIFF5, FORMAT records, the choice of a
// format's section for a value, and the value kind a section implies.
#pragma once

#include <string_view>

#include "reader/excel_run.h"

namespace pvx::excel {

inline constexpr std::string_view kGeneral = "General";

// Entries 0-22 and 37-49: the formats a BIFF5 workbook may use without a FORMAT record.
void LoadBuiltinFormats(ExcelRun& r);
// A FORMAT record (0x1E, 0x41E).
void ReadFormat(ExcelRun& r);
// The text split at ';' into at most four sections (a run of ';' separates once).
void SetFormat(NumberFormat& format, std::string_view text);

// Whether text reads as a number: digits, blanks and the characters of number formatting
// ( \ ^ " ' < > ( ) + - $ . , E e % ), at least one digit, and a minus after the first digit
// only as an exponent's.
bool IsNumericText(std::string_view text);
// Whether a numeric text is zero: no digit 1-9 before its end or an exponent.
bool IsZeroText(std::string_view text);

// The section of format `index` for a value whose text is given: section 1 for a positive
// number, 2 for a negative one, 3 for zero, 4 for text; a missing one falls back to section
// 1 (numbers, or a section 1 that shows text) or to format 0, and a format without sections
// is General. A text cell's text never counts as a number.
std::string_view ChooseFormatSection(const ExcelRun& r, std::string_view text, int index,
                                     bool is_text);
// Whether that section is the format's own section for negative numbers (section 2).
bool UsesNegativeSection(const ExcelRun& r, std::string_view text, int index, bool is_text);
// The value kind of a value shown with section: 2 text, 4 number, 64 time, 128 date.
int AnalyseNumberFormat(std::string_view section, std::string_view text, bool is_text);
// Whether the section shows text: it holds an "@" without a backslash before it.
bool IsTextSection(std::string_view section);

}  // namespace pvx::excel
