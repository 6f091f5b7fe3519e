// Text boxes (OBJ records of type 6): each becomes a frame holding the box's text, centred
// or flush right as the box aligns it, with its font runs. The frames of all sheets are
// collected and go out at the end of the document.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

void ReadTextBox(ExcelRun& r);
// At the document's end: the collected frames after everything else (none in the binary
// sheet structure), and the collection freed.
void WriteTextBoxes(ExcelRun& r);

}  // namespace pvx::excel
