// PVX21F as users run it: through pvxhost and vlconvert (`./vorlin convert book.xls
// book.rtf`), in a directory of its own, with nothing left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biff_writer.h"
#include "excel_support.h"
#include "host_process.h"

namespace {

using biff::Sheet;
using exceltest::ReadFile;
using exceltest::TempDir;
using exceltest::WriteFile;
using hosttest::Outcome;

// The workbook both tests share: BIFF4 with a header row ("Café", "Qty") and a data row ("Tea",
// 12.5). It holds four cells, the number the binary sheet structure must give back.
std::string Book() {
    Sheet s(4);
    s.Bof().CodePage(1252).Dimensions(0, 2, 0, 2).Label(0, 0, "Caf\xE9").Label(0, 1, "Qty");
    s.Label(1, 0, "Tea").Number(1, 1, 12.5);
    return s.Eof().Bytes();
}

// The arguments are bare file names, so they resolve in work, where the program runs. TMPDIR
// points at a second directory, which lets a test tell leftover temporary files from the targets.
Outcome Vlconvert(const TempDir& work, const TempDir& tmp, const std::vector<std::string>& args) {
    hosttest::Started started = hosttest::StartProgram(hosttest::BinDir() + "/vlconvert", args,
                                                       work.path(), {"TMPDIR=" + tmp.path()});
    return hosttest::Finish(started);
}

TEST(ExcelDeliverable, PvxhostConvertsBothWays) {
    TempDir dir;
    WriteFile(dir.File("book.xls"), Book());
    Outcome text = hosttest::RunProgram(
        hosttest::Pvxhost(), {"from", "PVX21F", dir.File("book.xls"), dir.File("book.int")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "result=0\n");
    Outcome check =
        hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", dir.File("book.int")});
    EXPECT_EQ(check.status, 0) << check.out;
    Outcome binary = hosttest::RunProgram(
        hosttest::Pvxhost(),
        {"from", "PVX21F", dir.File("book.xls"), dir.File("book.kvt"), "-o", "/V4v"});
    EXPECT_EQ(binary.status, 0) << binary.err;
    // The two ASSERT lines must come before sheets[0] is read: with no sheet, indexing the vector
    // would be undefined.
    exceltest::Structure s = exceltest::ReadStructure(ReadFile(dir.File("book.kvt")));
    ASSERT_TRUE(s.valid) << s.error;
    ASSERT_EQ(s.sheets.size(), 1u);
    EXPECT_EQ(s.sheets[0].cells.size(), 4u);
    // A Macintosh variant by its display name.
    Outcome mac = hosttest::RunProgram(
        hosttest::Pvxhost(),
        {"from", "PVX21F", dir.File("book.xls"), dir.File("mac.int"), "-f", "Mac Excel 4.0"});
    EXPECT_EQ(mac.status, 0) << mac.err;
    // Comparing the whole listing, not just the expected targets, also catches a stray file left
    // beside them.
    EXPECT_EQ(dir.List(),
              (std::vector<std::string>{"book.int", "book.kvt", "book.xls", "mac.int"}));
}

TEST(ExcelDeliverable, VorlinConvertReadsWorkbooks) {
    TempDir work, tmp;
    WriteFile(work.File("book.xls"), Book());
    Outcome o = Vlconvert(work, tmp, {"book.xls", "book.rtf"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string rtf = ReadFile(work.File("book.rtf"));
    // In the file this reads Caf\'e9\tab Qty\par: one worksheet row is one paragraph, its cells
    // parted by \tab, and byte E9 of code page 1252 is written as a hex escape.
    EXPECT_NE(rtf.find("Caf\\'e9\\tab Qty\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("Tea\\tab 12.5\\par"), std::string::npos) << rtf;
    // Workbooks are read only.
    Outcome back = Vlconvert(work, tmp, {"book.rtf", "copy.xls"});
    EXPECT_EQ(back.status, 64);
    // rfind with position 0 matches only at the start, so the message must open the error output.
    EXPECT_EQ(back.err.rfind("vorlin convert: no filter writes .xls files", 0), 0u) << back.err;
    // A workbook of Japanese texts converts and says what it left out.
    Sheet japanese(5);
    // Unlike the BIFF4 books, this one has a stream of its own for the workbook globals, closed by
    // the first Eof; SheetBof then opens the worksheet.
    japanese.Bof().CodePage(932).BoundSheet("S").Eof().SheetBof();
    japanese.Label(0, 0, "ab\x8A\xBF\x8E\x9A").Eof();
    WriteFile(work.File("j.xls"), japanese.Bytes());
    Outcome warned = Vlconvert(work, tmp, {"j.xls", "j.rtf"});
    // Status 12 still comes with a target: j.rtf is in the listing below, unlike locked.rtf after
    // status 15.
    EXPECT_EQ(warned.status, 12);
    EXPECT_NE(warned.err.find("warning: reading j.xls: characters with no code page in the "
                              "intermediate format were left out"),
              std::string::npos)
        << warned.err;
    // A password-protected workbook: refused, and no target.
    Sheet locked(4);
    locked.Bof().FilePass().Label(0, 0, "x").Eof();
    WriteFile(work.File("locked.xls"), locked.Bytes());
    Outcome refused = Vlconvert(work, tmp, {"locked.xls", "locked.rtf"});
    EXPECT_EQ(refused.status, 15);
    EXPECT_NE(refused.err.find("password"), std::string::npos) << refused.err;
    // copy.xls and locked.rtf must be missing, so neither refusal may leave a partial target.
    EXPECT_EQ(work.List(),
              (std::vector<std::string>{"book.rtf", "book.xls", "j.rtf", "j.xls", "locked.xls"}));
    EXPECT_EQ(tmp.List(), std::vector<std::string>{});
}

}  // namespace
