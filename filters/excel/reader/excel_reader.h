// The Excel reader's document routine: a BIFF2-5 worksheet or workbook in, the intermediate
// format (or the binary sheet structure) out.
#pragma once

namespace pvx::excel {

// ConverterArgs: element 1 the source workbook, options from element 2 on. Never returns:
// the run ends through the runtime's exit with its result.
int ConvertExcelDocument(int argc, char** argv);

}  // namespace pvx::excel
