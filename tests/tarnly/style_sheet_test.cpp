// Style sheets: looked for only beside the document and in STYLES beside its folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tarnly_test_support.h"
#include "test_files.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::RunSetup;

// A sheet file holding one style, "Quote", whose attribute value 2 is italics. The tests name that
// style from a document that does not define it.
std::string Sheet() {
    tny::Style quote;
    quote.name = "Quote";
    quote.attributes = 2;
    return tny::StyleSheetFile({quote});
}

// Whether the document's paragraph came out in the sheet's style.
bool SheetRead(const tnytest::Converted& c) {
    // The style has to come as number 0 with its font change directly behind it, so the name alone
    // turning up in the body is not enough.
    return c.body.find("<NamedFormatBegin Quote,0><FontChange") != std::string::npos;
}

// The paragraph asks for "Quote" and the document adds no style of that name, so the style can
// come only from the sheet.
std::string Document(const std::string& sheet_name) {
    return tny::Document().StyleSheet(sheet_name).WithBody("@Quote@Cited\r\n\r\n");
}

// The document lies in docs, so the places looked in are docs and STYLES, both below the scratch
// directory. Of a stored path only the last part counts: "C:\TNY\STYLES\HOUSE.STY" is found as
// STYLES/HOUSE.STY. In the climbing cases the sheet lies in the scratch directory itself, which is
// neither place, so it must stay unread.
TEST(TarnlyStyleSheet, FoundBesideTheDocumentAndInStylesBesideItsFolder) {
    const struct {
        const char* what;
        std::string name;        // as the "[sty]" line gives it
        std::string sheet_path;  // where the sheet lies, below the scratch directory
        bool read;
    } cases[] = {
        {"beside", "HOUSE.STY", "docs/HOUSE.STY", true},
        {"stored path", "C:\\TNY\\STYLES\\HOUSE.STY", "STYLES/HOUSE.STY", true},
        {"unix path", "/opt/tny/HOUSE.STY", "docs/HOUSE.STY", true},
        {"missing", "OTHER.STY", "docs/HOUSE.STY", false},
        {"absolute elsewhere", "/etc/passwd", "docs/HOUSE.STY", false},
        {"climbing out", "..\\HOUSE.STY", "HOUSE.STY", false},
        {"climbing out", "../HOUSE.STY", "HOUSE.STY", false},
        {"a bare climb", "..", "HOUSE.STY", false},
    };
    for (const auto& c : cases) {
        RunSetup setup;
        setup.document = "docs/doc.tny";
        setup.files = {{c.sheet_path, Sheet()}};
        auto out = ConvertTny(Document(c.name), setup);
        // A sheet that is not found does not fail the run; the result is 0 for the cases with read
        // false too.
        ASSERT_EQ(out.result, 0) << c.what;
        EXPECT_EQ(SheetRead(out), c.read) << c.what << ": " << out.body;
    }
}

TEST(TarnlyStyleSheet, TheSheetIsListedAsADependentFile) {
    testfiles::TempDir list_dir;
    const std::string list = list_dir.File("deps.lst");
    RunSetup setup;
    setup.document = "docs/doc.tny";
    setup.files = {{"STYLES/HOUSE.STY", Sheet()}};
    setup.options = {"/RL=" + list};
    auto out = ConvertTny(Document("HOUSE.STY"), setup);
    ASSERT_EQ(out.result, 0);
    ASSERT_TRUE(testfiles::Exists(list));
    const std::string entries = testfiles::ReadFile(list);
    EXPECT_NE(entries.find("STYLES/HOUSE.STY"), std::string::npos) << entries;
    // The length of 13 is needed because the text starts with a NUL: 1 + 10 letters + CR LF.
    // Without it the string would be empty and find would match any list.
    EXPECT_NE(entries.find(std::string("\0stylesheet\r\n", 13)), std::string::npos) << entries;
}

TEST(TarnlyStyleSheet, ALinkOutOfTheFolderCountsAsMissing) {
    testfiles::TempDir outside;
    testfiles::WriteFile(outside.File("HOUSE.STY"), Sheet());
    testfiles::TempDir dir;
    std::filesystem::create_directories(dir.File("docs"));
    std::filesystem::create_directories(dir.File("STYLES"));
    // Both places get a link, so neither lookup can pass merely because nothing of that name is
    // there.
    for (const char* link : {"docs/HOUSE.STY", "STYLES/HOUSE.STY"})
        ASSERT_EQ(::symlink(outside.File("HOUSE.STY").c_str(), dir.File(link).c_str()), 0);
    testfiles::WriteFile(dir.File("docs/doc.tny"), Document("HOUSE.STY"));
    auto out = tnytest::ConvertFile(dir.File("docs/doc.tny"));
    ASSERT_EQ(out.result, 0);
    EXPECT_FALSE(SheetRead(out)) << out.body;
}

TEST(TarnlyStyleSheet, TheSheetsEndEndsItWhereverItComes) {
    // Ten bytes, cut in the middle of a style, and a sheet ended by "[edoc]" with more behind.
    const std::string full = Sheet();
    for (const std::string& sheet :
         {full.substr(0, 10), full.substr(0, full.size() / 2), full + "[edoc]\r\n[tag]\r\nX"}) {
        RunSetup setup;
        setup.files = {{"HOUSE.STY", sheet}};
        auto out = ConvertTny(Document("HOUSE.STY"), setup);
        // The broken sheets may lose their style, but the run must still succeed and keep the
        // document's text.
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(tnytest::PlainText(out), "Cited\n");
    }
    // The document's own "[tag]" of a sheet style redefines it in its place.
    tny::Style quote;
    quote.name = "Quote";
    // The sheet gives this style 2 and the document 1, so BoldOn below shows that the document's
    // definition won. The number 0 in NamedFormatBegin shows that it took over the sheet's place
    // and was not added behind it.
    quote.attributes = 1;
    RunSetup setup;
    setup.files = {{"HOUSE.STY", Sheet()}};
    auto out = ConvertTny(
        tny::Document().StyleSheet("HOUSE.STY").AddStyle(quote).WithBody("@Quote@x\r\n\r\n"),
        setup);
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.body.find("<NamedFormatBegin Quote,0><FontChange 10,0,10,1,240,Tms Rmn>"
                            "<ColorOff><BoldOn>"),
              std::string::npos)
        << out.body;
}

}  // namespace
