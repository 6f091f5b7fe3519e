// Page headers and footers (HEADER 0x14, FOOTER 0x15): the text with its "&" codes becomes
// intermediate records in a collection of its own, three columns for the left, centred and
// right sections, which the sheet's start writes between HeaderBegin or FooterBegin and
// HeaderFooterEnd. A sheet keeps its first header and its first footer.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

void ReadHeaderFooter(ExcelRun& r);
// Frees the collections of a sheet that did not write them.
void DropHeaderFooter(ExcelRun& r);

}  // namespace pvx::excel
