// A document of the four parts that live apart from the running text (a header, a footnote,
// a table and a text box) against libwpd's reading of it, and on through vlconvert to RTF for
// LibreOffice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "sample_documents.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

TEST(Wp6Parts, RecordsAgreeWithLibwpd) {
    const std::string wpd2raw = FindProgram("wpd2raw");
    if (wpd2raw.empty()) GTEST_SKIP() << "wpd2raw (libwpd-tools) is not installed";
    testfilter::TempDir dir;
    const Document doc = FourParts();
    testfilter::WriteFile(dir.File("doc.wpd"), doc.Build());
    hosttest::Outcome raw = hosttest::RunProgram(wpd2raw, {dir.File("doc.wpd")});
    ASSERT_EQ(raw.status, 0) << raw.err;
    Converted out = ConvertDocument(doc);
    ASSERT_EQ(out.result, 0);
    ASSERT_TRUE(out.problems.empty()) << out.problems.front();

    const struct {
        const char* ours;
        const char* libwpd;
    } pairs[] = {
        {"<HeaderBegin", "openHeader"}, {"<FootnoteBegin", "openFootnote"},
        {"<TableRow", "openTableRow"},  {"<TableCell", "openTableCell"},
        {"<FrameBegin", "openTextBox"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(Count(out.body, p.ours), CallCount(raw.out, p.libwpd)) << p.ours;
        EXPECT_GT(Count(out.body, p.ours), 0) << p.ours;
    }
    // Each text between its begin and end records; the reference's text in its cell, behind
    // the row's TableRow.
    for (const char* part :
         {">Header text<HeaderFooterEnd", ">Note text<FootnoteEnd>", ">Box text<FrameEnd>"}) {
        EXPECT_NE(out.body.find(part), std::string::npos) << part << " in " << out.body;
    }
    const size_t row = out.body.find("<TableRow");
    const size_t reference = out.body.find("b1<CrossReference 00,0,fig,7><ColumnBreak>");
    ASSERT_NE(reference, std::string::npos) << out.body;
    EXPECT_LT(row, reference);
    EXPECT_EQ(out.body.find("<TableRow", row + 1) > reference, true);
}

// What ./vorlin convert does: vlconvert to RTF, which LibreOffice opens with the header, the
// footnote, the table and the text box.
TEST(Wp6Parts, ConvertedToRtfLibreOfficeShowsAllFour) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.wpd"), FourParts().Build());
    hosttest::Outcome convert = hosttest::RunProgram(hosttest::BinDir() + "/vlconvert",
                                                     {dir.File("doc.wpd"), dir.File("doc.rtf")});
    ASSERT_EQ(convert.status, 0) << convert.err;
    lotest::ConvertAll({dir.File("doc.rtf")}, "odt", dir.path(), dir.File("profile"));
    ASSERT_TRUE(testfilter::Exists(dir.File("doc.odt")));
    hosttest::Outcome content =
        hosttest::RunProgram(FindProgram("unzip"), {"-p", dir.File("doc.odt"), "content.xml"});
    hosttest::Outcome styles =
        hosttest::RunProgram(FindProgram("unzip"), {"-p", dir.File("doc.odt"), "styles.xml"});
    ASSERT_EQ(content.status, 0);
    EXPECT_NE(styles.out.find("Header text"), std::string::npos);
    EXPECT_EQ(Count(styles.out, "<style:header>"), 1);
    EXPECT_EQ(Count(content.out, "<text:note "), 1);
    EXPECT_NE(content.out.find("Note text"), std::string::npos);
    EXPECT_EQ(Count(content.out, "<table:table "), 1);
    EXPECT_EQ(Count(content.out, "<table:table-row"), 2);
    EXPECT_EQ(Count(content.out, "<table:table-cell"), 6);
    EXPECT_EQ(Count(content.out, "<draw:text-box"), 1);
    EXPECT_NE(content.out.find("Box text"), std::string::npos);
}

}  // namespace
