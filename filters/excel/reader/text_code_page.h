// The code page of the workbook's texts, and label bytes into a cell's text.
//
// The intermediate format carries characters of the runtime's code pages: the Windows set,
// Macintosh, and the PC pages 437 and 850. A CODEPAGE record naming one of those decides how
// the texts' bytes are written. Under a Japanese, Chinese or Korean page each character of
// two bytes (and each of the page's one-byte characters from 128 up) is left out; under any
// other page the bytes are written as the Windows set's. Either way the first byte from 128
// on gives the warning that characters were not converted.
#pragma once

#include <string>
#include <string_view>

#include "reader/excel_run.h"

namespace pvx::excel {

// A CODEPAGE record's value.
void SetCodePage(ExcelRun& r, int code_page);
// Without a CODEPAGE record: Macintosh text for the Macintosh variants ("1M", "2M").
void SetDefaultCodePage(ExcelRun& r);

// Appends a label's stored bytes to text: NUL bytes are dropped; a text longer than the cell's
// buffer is cut, with a warning.
void AppendLabelBytes(ExcelRun& r, std::string_view bytes, CellText& text);
// A display text as it is written: what the code page does not carry is left out (see above).
// Labels and the literal texts of number formats are both in the workbook's code page.
void CarryDisplayText(ExcelRun& r, CellText& text);
// The same for any other text of the workbook (headers, footers, text boxes).
std::string CarriedText(ExcelRun& r, std::string_view stored);
// The warning for a text cut at the cell buffer's end, once per run.
void NoteTextCut(ExcelRun& r);

}  // namespace pvx::excel
