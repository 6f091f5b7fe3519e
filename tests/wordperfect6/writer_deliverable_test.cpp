// PVX48T as a user runs it: RTF through PVX19F and PVX48T with vlconvert, read back by
// libwpd (wpd2text, wpd2raw), LibreOffice and PVX48F; many frames through pvxhost in one
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_process.h"
#include "intermediate.h"
#include "libreoffice.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using testfilter::TempDir;

std::string Vlconvert() {
    return hosttest::BinDir() + "/vlconvert";
}

// The sample corpus beside the repository, or where VORLIN_CORPUS_DIR says.
std::string CorpusDir() {
    // An environment variable that is set but empty counts as unset, so the built-in directory is
    // used then as well.
    const char* dir = std::getenv("VORLIN_CORPUS_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : VORLIN_CORPUS_DIR);
}

// Only the two paths are passed, with no format or filter named. The exit status comes back
// unchecked, because the corpus test accepts more than 0.
int ToWpd(const std::string& rtf, const std::string& wpd) {
    return hosttest::RunProgram(Vlconvert(), {rtf, wpd}).status;
}

// The lines of a text, blanks folded, empty ones left out.
std::vector<std::string> Paragraphs(const std::string& text) {
    // Makes the output of different programs comparable, as they disagree on indents, page breaks
    // and line ends. The line "\f  a \t b\r" becomes "a b", and a line of nothing but blanks
    // disappears.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string folded;
        for (char c : line) {
            const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\f';
            if (blank) {
                // A blank is added only behind a character that is not one, which drops leading
                // blanks and turns a run into a single space.
                if (!folded.empty() && folded.back() != ' ') folded += ' ';
            } else {
                folded += c;
            }
        }
        while (!folded.empty() && folded.back() == ' ')
            folded.pop_back();
        // A UTF-8 byte order mark would make the first line differ from the expected text. It goes
        // before the test for empty lines, so a line holding only the mark is left out too.
        if (folded.rfind("\xEF\xBB\xBF", 0) == 0) folded = folded.substr(3);
        if (!folded.empty()) lines.push_back(folded);
    }
    return lines;
}

// Each attribute covers exactly one word, so the characters collected for it must spell that word
// and nothing else. The escaped e9 is an e with an acute accent, which has to come back as the
// UTF-8 bytes C3 A9.
constexpr char kStyledRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\n"
    "\\pard First paragraph with {\\b bold} text.\\par\n"
    "\\pard Second {\\i italic} and {\\ul underlined} words.\\par\n"
    "\\pard {\\f1 Arial caf\\'e9 line}\\par\n"
    "}\n";

TEST(Wp6WriterDeliverable, RtfBecomesAWordPerfectFileThatLibwpdReads) {
    if (wp6test::FindProgram("wpd2text").empty() || wp6test::FindProgram("wpd2raw").empty())
        GTEST_SKIP() << "libwpd-tools (wpd2text, wpd2raw) are not installed";
    TempDir dir;
    const std::string rtf = dir.File("a.rtf");
    const std::string wpd = dir.File("a.wpd");
    testfilter::WriteFile(rtf, kStyledRtf);
    ASSERT_EQ(ToWpd(rtf, wpd), 0);
    const std::vector<std::string> text = Paragraphs(wp6wtest::RunTool("wpd2text", wpd));
    const std::vector<std::string> want = {"First paragraph with bold text.",
                                           "Second italic and underlined words.",
                                           "Arial caf\xC3\xA9 line"};
    EXPECT_EQ(text, want);

    // wpd2text shows only the text, so the attributes are checked from wpd2raw's report of the
    // same file.
    const wp6test::AttributedText raw = wp6test::OracleText(wp6wtest::RunTool("wpd2raw", wpd));
    std::string bold, italic, underline;
    std::set<std::string> fonts;
    for (const wp6test::AttributedChar& c : raw) {
        // The cast to char loses nothing for the words expected here, which are plain ASCII. Line
        // ends carry default attributes and so add nothing to the three strings.
        if (c.a.bold) bold += static_cast<char>(c.c);
        if (c.a.italic) italic += static_cast<char>(c.c);
        if (c.a.underline) underline += static_cast<char>(c.c);
        // Line ends are kept out, as their empty font name would otherwise count as a font seen.
        if (c.attributed) fonts.insert(c.a.font);
    }
    EXPECT_EQ(bold, "bold");
    EXPECT_EQ(italic, "italic");
    EXPECT_EQ(underline, "underlined");
    EXPECT_TRUE(fonts.count("Arial")) << "fonts seen: " << fonts.size();
}

TEST(Wp6WriterDeliverable, LibreOfficeAndTheReaderReadTheWrittenFile) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir dir;
    const std::string rtf = dir.File("b.rtf");
    const std::string wpd = dir.File("b.wpd");
    testfilter::WriteFile(rtf, kStyledRtf);
    ASSERT_EQ(ToWpd(rtf, wpd), 0);
    // LibreOffice names its output after the input, so b.wpd becomes out/b.txt. It gets a profile
    // inside the temporary directory, apart from the user's own settings.
    lotest::ConvertAll({wpd}, "txt:Text", dir.File("out"), dir.File("profile"));
    const std::vector<std::string> lo = Paragraphs(testfilter::ReadFile(dir.File("out/b.txt")));
    EXPECT_EQ(lo, (std::vector<std::string>{"First paragraph with bold text.",
                                            "Second italic and underlined words.",
                                            "Arial caf\xC3\xA9 line"}));
    // Back to RTF through PVX48F and PVX19T.
    const std::string back = dir.File("back.rtf");
    // The same program runs the other way here, so the written file has to satisfy the project's
    // own reader as well as a foreign one.
    ASSERT_EQ(hosttest::RunProgram(Vlconvert(), {wpd, back}).status, 0);
    const std::string again = testfilter::ReadFile(back);
    EXPECT_NE(again.find("First paragraph with "), std::string::npos);
    EXPECT_NE(again.find("\\b"), std::string::npos);
}

using wp6test::CallCount;
using wp6test::Letters;
using wp6test::ReportPartTexts;

// Every paragraph LibreOffice reads from a corpus RTF file, libwpd reads from the file PVX48T
// wrote from it: its letters and digits, in order (characters outside the intermediate
// format's code pages and generated numbers aside).
TEST(Wp6WriterDeliverable, CorpusRtfParagraphsSurvive) {
    if (lotest::Soffice().empty() || wp6test::FindProgram("wpd2text").empty())
        GTEST_SKIP() << "LibreOffice or libwpd-tools are not installed";
    const std::filesystem::path corpus = CorpusDir();
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
        if (e.path().extension() == ".rtf") files.push_back(e.path().string());
    // A directory walk has no fixed order; sorting makes every run handle the files, and report
    // failures, in the same sequence.
    std::sort(files.begin(), files.end());
    // Files that must convert but are not compared: generated text (contents page numbers)
    // that LibreOffice shows and libwpd does not, and two files of one name whose outputs
    // would meet.
    const std::set<std::string> later = {
        "abiword-testsuite-RTF-Spec-1.5",  // contents page numbers
        "testRTF",                         // in two folders
    };
    if (files.empty()) GTEST_SKIP() << "no RTF files in the corpus";
    TempDir dir;
    std::vector<std::string> copies;  // LibreOffice names its outputs after the inputs
    for (size_t i = 0; i < files.size(); ++i)
        copies.push_back(files[i]);
    // The whole list goes to LibreOffice in one call before the loop, which then only looks up the
    // text file for each document.
    lotest::ConvertAll(copies, "txt:Text", dir.File("lo"), dir.File("profile"));
    for (const std::string& file : files) {
        const std::string stem = std::filesystem::path(file).stem().string();
        const std::string wpd = dir.File(stem + ".wpd");
        const int result = ToWpd(file, wpd);
        // Results 5 and 12 are accepted beside 0, because a document with content the filters
        // report can still be written. Whatever the result, the file itself must exist, as
        // asserted below.
        EXPECT_TRUE(result == 0 || result == 5 || result == 12) << file << ": " << result;
        const std::string lo_text = dir.File("lo/" + stem + ".txt");
        ASSERT_TRUE(testfilter::Exists(wpd)) << file;
        // This comes after the conversion checks, so a file LibreOffice could not read, or one on
        // the list above, has still been converted and checked for its output.
        if (!testfilter::Exists(lo_text) || later.count(stem) != 0) continue;
        const std::string ours = wp6wtest::RunTool("wpd2text", wpd);
        // Only ASCII letters and digits are compared, so line breaks, blanks and accented
        // characters play no part: a paragraph "Arial caf\xC3\xA9 line" is looked for as
        // "Arialcafline". A paragraph without any letter or digit becomes an empty string, which
        // is found everywhere and so passes.
        const std::string letters = Letters(ours);
        for (const std::string& p : Paragraphs(testfilter::ReadFile(lo_text)))
            EXPECT_NE(letters.find(Letters(p)), std::string::npos) << file << ": \"" << p << "\"";
    }
}

// 150 frames, converted twice in one process: the second run writes what a run of its own
// does, all 150 boxes.
TEST(Wp6WriterDeliverable, RepeatedRunsInOneProcessWriteTheSameFile) {
    // The frames go through pvxhost with --repeat, so state left over from the first run would
    // show as a difference from the file of a process that ran once.
    TempDir dir;
    Stream s;
    for (int i = 0; i < 150; ++i)
        s.Rec(FrameBegin, {"0", "0", "1", "0", "0", "1", "1440", "720", "0", "0", "0", "0", "0",
                           "0", "0", "0", "0", "", "0"})
            .Text("box " + std::to_string(i))
            .Rec(FrameEnd)
            .Par();
    const std::string in = dir.File("x.int");
    testfilter::WriteFile(in, s.bytes());
    // Both command lines share the same format and options, which leaves the repetition as the
    // only difference between the two outputs.
    const std::vector<std::string> tail = {"-f", "WordPerfect 6.1", "-o", "/DT"};
    std::vector<std::string> once = {"to", "PVX48T", in, dir.File("once.wpd")};
    once.insert(once.end(), tail.begin(), tail.end());
    std::vector<std::string> twice = {"--repeat", "2", "to", "PVX48T", in, dir.File("twice.wpd")};
    twice.insert(twice.end(), tail.begin(), tail.end());
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), once).status, 0);
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), twice).status, 0);
    const std::string a = testfilter::ReadFile(dir.File("once.wpd"));
    // Without this check two empty or missing files could pass as equal.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, testfilter::ReadFile(dir.File("twice.wpd")));
    // The byte comparison needs no tool and is already done, so only the count of boxes is
    // skipped.
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    const std::string raw = wp6wtest::RunTool("wpd2raw", dir.File("twice.wpd"));
    size_t boxes = 0;
    // Searching on from at + 1 finds each further call; the loop ends when find returns npos.
    for (size_t at = raw.find("openTextBox"); at != std::string::npos;
         at = raw.find("openTextBox", at + 1))
        ++boxes;
    // 150 stays below the 249 boxes a document can hold, so no frame may fall back to text in
    // line.
    EXPECT_EQ(boxes, 150u);
}

// A flat ODF text document with a title, two heading levels, a footnote and a table of four
// rows and three columns, which LibreOffice saves as RTF.
constexpr char kReport[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p text:style-name="Title">Report Title</text:p>
<text:h text:outline-level="1">First Heading</text:h>
<text:p>Body text with a note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>The note text</text:p></text:note-body></text:note> here.</text:p>
<text:h text:outline-level="2">Second Heading</text:h>
<table:table table:name="T"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell><text:p>r1c1</text:p></table:table-cell><table:table-cell><text:p>r1c2</text:p></table:table-cell><table:table-cell><text:p>r1c3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>r2c1</text:p></table:table-cell><table:table-cell><text:p>r2c2</text:p></table:table-cell><table:table-cell><text:p>r2c3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>r3c1</text:p></table:table-cell><table:table-cell><text:p>r3c2</text:p></table:table-cell><table:table-cell><text:p>r3c3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>r4c1</text:p></table:table-cell><table:table-cell><text:p>r4c2</text:p></table:table-cell><table:table-cell><text:p>r4c3</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Closing paragraph.</text:p>
</office:text></office:body></office:document>
)";

TEST(Wp6WriterDeliverable, LibreOfficeReportKeepsItsTableNoteAndHeadings) {
    if (lotest::Soffice().empty() || wp6test::FindProgram("wpd2raw").empty())
        GTEST_SKIP() << "LibreOffice or libwpd-tools (wpd2raw) are not installed";
    TempDir dir;
    testfilter::WriteFile(dir.File("report.fodt"), kReport);
    // The RTF comes from LibreOffice itself, so the test covers the tables, notes and styles as a
    // real program writes them and not as a hand-made sample would.
    lotest::ConvertAll({dir.File("report.fodt")}, "rtf", dir.File("rtf"), dir.File("profile"));
    const std::string rtf = dir.File("rtf/report.rtf");
    ASSERT_TRUE(testfilter::Exists(rtf));
    const std::string wpd = dir.File("report.wpd");
    ASSERT_EQ(ToWpd(rtf, wpd), 0);

    const std::string raw = wp6wtest::RunTool("wpd2raw", wpd);
    // Four rows of three cells give 12 cells. The exact numbers also catch an extra row or cell,
    // which the search for the cell texts below would miss.
    EXPECT_EQ(CallCount(raw, "openTableRow"), 4u);
    EXPECT_EQ(CallCount(raw, "openTableCell"), 12u);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) {
            const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(c);
            // The closing bracket is part of the search, so the cell's text must stand alone in
            // one call, with nothing behind it.
            EXPECT_NE(raw.find("insertText(text: " + cell + ")"), std::string::npos) << cell;
        }
    // Part texts are reduced to letters and digits, which is why "The note text" is expected
    // without its blanks. Comparing the whole set also rules out a second footnote with another
    // text.
    EXPECT_EQ(ReportPartTexts(raw, "openFootnote", "closeFootnote"),
              std::set<std::string>{"Thenotetext"});

    // LibreOffice reads the same paragraphs from the WordPerfect file as from the RTF.
    testfilter::WriteFile(dir.File("same.rtf"), testfilter::ReadFile(rtf));
    lotest::ConvertAll({wpd, dir.File("same.rtf")}, "txt:Text", dir.File("txt"),
                       dir.File("profile"));
    const std::vector<std::string> from_wpd =
        Paragraphs(testfilter::ReadFile(dir.File("txt/report.txt")));
    const std::vector<std::string> from_rtf =
        Paragraphs(testfilter::ReadFile(dir.File("txt/same.txt")));
    // Guards the comparison below, which two empty lists would also satisfy.
    EXPECT_FALSE(from_wpd.empty());
    EXPECT_EQ(from_wpd, from_rtf);

    // PVX48F reads the headings back as styled ranges around their text.
    const std::string back = dir.File("back.int");
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX48F", wpd, back}).status, 0);
    const std::string stream = testfilter::ReadFile(back);
    for (const char* heading : {"First Heading", "Second Heading", "Report Title"}) {
        const size_t text = stream.find(heading);
        ASSERT_NE(text, std::string::npos) << heading;
        // Looks backwards from the heading for the nearest STY record and then forwards for the
        // nearest STF. These enclose the heading only if no other range ends in between, which the
        // last check of the loop makes sure of: the first STF after begin must be the one found
        // after the text.
        const size_t begin = stream.rfind(
            "\x1B\x1D"
            "STY",
            text);
        const size_t end = stream.find(
            "\x1B\x1D"
            "STF",
            text);
        ASSERT_NE(begin, std::string::npos) << heading;
        ASSERT_NE(end, std::string::npos) << heading;
        // No other range ends between the begin and the text.
        EXPECT_EQ(stream.find("\x1B\x1D"
                              "STF",
                              begin),
                  end)
            << heading;
    }
}

// A merge command's text keeps its blank: libwpd and PVX48F read "Dear Sir".
TEST(Wp6WriterDeliverable, MergeTextReadsBackWithItsBlank) {
    TempDir dir;
    const std::string in = dir.File("m.int");
    // Plain text stands on both sides of the merge record, each with a blank next to it, so the
    // record's own blank inside "Dear Sir" is the one the searches depend on.
    testfilter::WriteFile(
        in,
        Stream().Text("To ").Rec(MergeCommandText48, {"Dear Sir"}).Text(" and on").Par().bytes());
    const std::string wpd = dir.File("m.wpd");
    ASSERT_EQ(
        hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX48T", in, wpd, "-o", "/DT"}).status,
        0);
    const std::string back = dir.File("m.back");
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX48F", wpd, back}).status, 0);
    // Checked before the skip, so the round trip through the project's own reader is tested even
    // where libwpd's tools are not installed.
    EXPECT_NE(testfilter::ReadFile(back).find("Dear Sir"), std::string::npos);
    if (wp6test::FindProgram("wpd2text").empty()) GTEST_SKIP() << "wpd2text is not installed";
    EXPECT_NE(wp6wtest::RunTool("wpd2text", wpd).find("Dear Sir"), std::string::npos)
        << wp6wtest::RunTool("wpd2text", wpd);
}

TEST(Wp6WriterDeliverable, RtfHeaderAndLeftMarginReachThePageSpan) {
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    TempDir dir;
    const std::string rtf = dir.File("h.rtf");
    // The left margin is 2880 twips, which at 1440 to the inch is the 2.0000in expected from
    // libwpd and the 2in expected from LibreOffice.
    testfilter::WriteFile(rtf,
                          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\margl2880\n"
                          "{\\header \\pard Running head\\par}\n"
                          "\\pard Body of the page.\\par}\n");
    const std::string wpd = dir.File("h.wpd");
    ASSERT_EQ(ToWpd(rtf, wpd), 0);
    const std::string raw = wp6wtest::RunTool("wpd2raw", wpd);
    EXPECT_NE(raw.find("fo:margin-left: 2.0000in"), std::string::npos) << raw;
    // The header must be the only one reported, again as letters and digits alone. A header that
    // libwpd repeats on several page spans still counts as one text.
    EXPECT_EQ(ReportPartTexts(raw, "openHeader", "closeHeader"),
              std::set<std::string>{"Runninghead"});
    EXPECT_NE(wp6wtest::RunTool("wpd2text", wpd).find("Body of the page."), std::string::npos);
    // The checks against libwpd are complete here; only the second opinion from LibreOffice is
    // left out when it is not installed.
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    lotest::ConvertAll({wpd}, "fodt", dir.File("lo"), dir.File("profile"));
    const std::string fodt = testfilter::ReadFile(dir.File("lo/h.fodt"));
    const size_t header = fodt.find("<style:header>");
    ASSERT_NE(header, std::string::npos);
    // The search starts at the header element, so the same words in front of it would not count.
    // This is why the element's position is asserted first: a search from npos finds nothing and
    // would hide the real cause.
    EXPECT_NE(fodt.find("Running head", header), std::string::npos);
    EXPECT_NE(fodt.find("fo:margin-left=\"2in\""), std::string::npos);
}

// WordPerfect files through PVX48F and PVX48T: libwpd reads the same table rows and cells,
// notes, headers and footers from the copy as from the original. (abiword-testsuite-M2-R.END
// is not among them: libwpd keeps one header per page it counts, and the copy has no soft
// page ends; the conformance suite lists the difference.)
TEST(Wp6WriterDeliverable, WordPerfectFilesComeBackWithTheirTablesNotesAndHeaders) {
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    const std::filesystem::path corpus = CorpusDir();
    std::vector<std::string> files;
    for (const char* name :
         {"opf-format-corpus/TOPOPREC.WPD", "more/wpd6/abiword-testsuite-expectation_document.wpd",
          "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
          "more/wpd6/abiword-testsuite-feature_test.wpd",
          "more/wpd6/abiword-testsuite-header_footer.wpd",
          "more/wpd6/abiword-testsuite-reiskosten.wpd",
          "more/wpd6/abiword-testsuite-01FINALE1.WPD"}) {
        const std::filesystem::path file = corpus / name;
        // Files that are not in the corpus are passed over, so the test works with whichever of
        // the seven are present and is skipped only when none is.
        if (std::filesystem::exists(file)) files.push_back(file.string());
    }
    if (files.empty()) GTEST_SKIP() << "no WordPerfect files in the corpus at " << corpus;
    TempDir dir;
    for (const std::string& file : files) {
        // Copies are named by stem, always with a lower-case extension, and all go into one
        // directory. A file added to the list therefore needs a stem of its own, or its copy
        // replaces an earlier one.
        const std::string copy = dir.File(std::filesystem::path(file).stem().string() + ".wpd");
        const int result = hosttest::RunProgram(Vlconvert(), {file, copy}).status;
        // As with the RTF corpus, 5 and 12 are allowed beside 0, but a copy must have been
        // written, because both reports are needed below.
        EXPECT_TRUE(result == 0 || result == 5 || result == 12) << file << ": " << result;
        ASSERT_TRUE(testfilter::Exists(copy)) << file;
        const std::string a = wp6wtest::RunTool("wpd2raw", file);
        const std::string b = wp6wtest::RunTool("wpd2raw", copy);
        // Counts are compared instead of fixed numbers, so the original's own report serves as the
        // expected value and the list can grow without new constants. Endnotes are compared by
        // this count alone; footnotes also by their texts further down.
        for (const char* call : {"openTableRow", "openTableCell", "openFootnote", "openEndnote"})
            EXPECT_EQ(CallCount(b, call), CallCount(a, call)) << file << ": " << call;
        // Sets of distinct texts are compared, so a header that libwpd reports more often in one
        // file than in the other makes no difference; a lost, added or changed text does.
        EXPECT_EQ(ReportPartTexts(b, "openHeader", "closeHeader"),
                  ReportPartTexts(a, "openHeader", "closeHeader"))
            << file;
        EXPECT_EQ(ReportPartTexts(b, "openFooter", "closeFooter"),
                  ReportPartTexts(a, "openFooter", "closeFooter"))
            << file;
        EXPECT_EQ(ReportPartTexts(b, "openFootnote", "closeFootnote"),
                  ReportPartTexts(a, "openFootnote", "closeFootnote"))
            << file;
    }
}

}  // namespace
