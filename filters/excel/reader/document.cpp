// The document routine: input and output opened, the BOF checked, the records read, the
// conversion ended.
#include <memory>
#include <string>

#include "cfb_read.h"
#include "output/output_queue_stack.h"
#include "pvx/runtime.h"
#include "reader/dispatch.h"
#include "reader/excel_reader.h"
#include "reader/fonts.h"
#include "reader/header_footer.h"
#include "reader/number_formats.h"
#include "reader/record_input.h"
#include "reader/text_boxes.h"
#include "reader/text_code_page.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr char kFormatDescription[] = "Microsoft Excel x.xx";
constexpr char kBookStream[] = "Book";
constexpr int32_t kStreamBuffer = 2048;
constexpr int kFilterNumber = 21;
constexpr int kBof = 0x09;

// Ends the run with code before the conversion has begun: what was opened is closed.
[[noreturn]] void Refuse(ExcelRun& r, int code) {
    // No stream is attached when a plain file is read, so there is nothing to close in the
    // compound file reader then.
    if (r.files.stream >= 0) {
        cfb::CfbReadCloseAll();
        r.files.stream = -1;
    }
    AbortConverter(code);
    ExitConverter(code);
}

// The level and name of a BOF's type byte.
struct BiffVersion {
    int high_byte;
    int level;
    const char* name;
};

// Matched by the high byte of the BOF's record number, so 0x0809 selects the first row and 0x0009
// the last.
constexpr BiffVersion kVersions[] = {
    {8, kBiff5, "Microsoft Excel 5.00"},
    {4, kBiff4, "Microsoft Excel 4.00"},
    {2, kBiff3, "Microsoft Excel 3.00"},
    {0, kBiff2, "Microsoft Excel 2.10"},
};

// A BIFF2-4 worksheet or a BIFF5 workbook's globals: the first record must say so.
bool AcceptBof(const int b[8]) {
    // The eight bytes are four little-endian words: record number, length, version and type. For
    // example, 09 08 08 00 00 05 05 00 is accepted as the BOF of a BIFF5 workbook.
    if (b[0] != kBof) return false;
    if (b[1] != 0 && b[1] != 2 && b[1] != 4 && b[1] != 8) return false;
    if ((b[2] != 4 && b[2] != 6 && b[2] != 8) || b[3] != 0) return false;
    // Type 0x0010 is a worksheet, the one type taken below BIFF5; the BIFF5 line asks for version
    // 0x0500 and type 0x0005, the globals.
    if (b[1] != 8) return b[4] != 1 && b[5] == 0 && b[6] == 0x10 && b[7] == 0x00;
    return b[4] == 0x00 && b[5] == 0x05 && b[6] == 0x05 && b[7] == 0x00;
}

void OpenExcelInput(ExcelRun& r, int argc, char** argv) {
    RunFiles& f = r.files;
    ProgressInit(FileSizeByName(r.source.c_str()),
                 static_cast<int>(Options().option_word & kOptAlways), 1);
    // The compound file's stream is tried first and the plain file only when that fails. An empty
    // path skips both and ends with kExitCannotOpen.
    f.stream = r.source.empty() ? -1 : cfb::CfbReadAttach(r.source.c_str(), kBookStream);
    if (f.stream < 0) {
        f.input = r.source.empty() ? kNoFile : FileOpenMode(r.source.c_str(), 1);
        if (f.input == kNoFile) Refuse(r, kExitCannotOpen);
    }
    f.output = FileOpenMode(Options().intermediate_name.c_str(), 2);
    if (f.output == kNoFile) Refuse(r, kExitCannotCreate);
    if (StreamOpen(f.input, f.output, kStreamBuffer) != 0) Refuse(r, kExitNoMemory);

    int b[8];
    for (int& byte : b) {
        byte = InByte();
        if (byte < 0) Refuse(r, kExitWrongFormat);
    }
    if (!AcceptBof(b)) Refuse(r, kExitWrongFormat);
    // Four header bytes and four body bytes are already read. A body of 8 leaves 4 to skip, one of
    // 4 leaves none, and the next read then falls on a record header.
    for (int skip = b[2] - 4; skip > 0; --skip)
        InByte();
    const char* name = "";
    for (const BiffVersion& v : kVersions) {
        if (v.high_byte == b[1]) {
            r.biff_level = v.level;
            name = v.name;
        }
    }
    // The name compared here comes from the BOF, so this check has to wait until the version is
    // known. A nonzero result is itself the exit code.
    if (int check = CheckFormatName(argc > 2 ? argv[2] : "", name); check != 0) Refuse(r, check);
    SetDefaultCodePage(r);
    if (!BeginSheetOutput(r, r.text_code_page, kFilterNumber)) Refuse(r, kExitNoMemory);
}

// A workbook without a cell still gives one sheet: one cell holding a blank.
void EmitBlankSheet(ExcelRun& r) {
    // Takes the steps a first cell record would: the used range, StartSheet, which also supplies a
    // font if none was read, then one cell.
    SetUsedRange(r, 0, 0, 0, 0);
    StartSheet(r);
    r.cell = CellRecord{};
    r.text.Assign(" ");
    EmitCell(r, r.cell, r.text);
}

}  // namespace

int EndConversion(ExcelRun& r, bool close_files) {
    RunFiles& f = r.files;
    // The order matters: the text boxes collected from the sheets are written after the document's
    // cells, while the font tables are still filled and the stream is open.
    EndDocumentOutput(r);
    WriteTextBoxes(r);
    DropHeaderFooter(r);
    ProgressDone();
    for (NumberFormat& format : r.formats)
        format.sections.clear();
    r.fonts.clear();
    r.font_names.clear();
    StreamClose();
    if (f.stream >= 0) {
        cfb::CfbReadCloseAll();
        f.stream = -1;
    }
    if (close_files) {
        FileClose(f.output);
        if (f.input != kNoFile) FileClose(f.input);
        // Puts the handles back to -1 so that none of the closed files can be used again. When
        // close_files is false they stay set for the failing run to close.
        f = RunFiles{};
    }
    Tabs().twips = 0;
    const int recorded = RecordedExitCode();
    // A raised warning flag or recorded damage gives kExitWarningPartial. Another recorded warning
    // is returned unchanged, and whatever is left counts as success.
    if (WarningFlag() || recorded == kExitWarningDamaged) return kExitWarningPartial;
    return IsWarning(recorded) ? recorded : kExitSuccess;
}

int ConvertExcelDocument(int argc, char** argv) {
    // The run's tables are large for a converter thread's stack.
    auto run = std::make_unique<ExcelRun>();
    ExcelRun& r = *run;
    ResetOutputQueues();
    LoadDefaultPalette(r);
    // Options begin at element 2; with none, the count is 0 and the pointer stands at the end of
    // argv. This must come before Options() is read, here and in OpenExcelInput.
    ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    r.source = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    r.version_code = Options().version_code;
    if (int check = CheckFormatName(r.source.c_str(), kFormatDescription); check != 0)
        ExitConverter(check);
    OpenExcelInput(r, argc, argv);
    // Must follow OpenExcelInput, since biff_level is 0 until the BOF has been accepted.
    if (r.biff_level == kBiff5) LoadBuiltinFormats(r);
    for (;;) {
        // Record numbers and kDispatchMoreSheets alike just continue the loop. An input that ends
        // at the record number is handled inside the call.
        if (DispatchBiffRecord(r, ReadInputU16()) == kDispatchEnd) break;
    }
    if (!r.any_sheet_started) EmitBlankSheet(r);
    ExitConverter(EndConversion(r, true));
}

}  // namespace pvx::excel
