// PVX33F as a host runs it: through pvxhost, checked by pvxdump, on through PVX19T, and what
// LibreOffice reads from the RTF that comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "test_files.h"
#include "tny_builder.h"

namespace {

using hosttest::RunProgram;
using testfiles::TempDir;

std::string Pvxdump() {
    return hosttest::BinDir() + "/pvxdump";
}

// Writes a fixture and the files beside it into dir; the document's path.
std::string Place(const TempDir& dir, const tny::Fixture& f) {
    // A name without "/" makes rfind return npos, and npos + 1 is 0, so mkdir gets the directory
    // itself, which -p accepts. "sub/a" gives "sub/".
    for (const auto& [name, contents] : f.files) {
        RunProgram("/bin/mkdir", {"-p", dir.File(name.substr(0, name.rfind('/') + 1))});
        testfiles::WriteFile(dir.File(name), contents);
    }
    // The test for "/" is needed here: without one, substr(0, npos) is the whole name, and mkdir
    // would make a directory where the document has to go.
    if (f.name.find('/') != std::string::npos)
        RunProgram("/bin/mkdir", {"-p", dir.File(f.name.substr(0, f.name.rfind('/')))});
    testfiles::WriteFile(dir.File(f.name), f.bytes);
    return dir.File(f.name);
}

// Takes each fixture through the whole chain, where the stream written by the first step is the
// input of the check and of the RTF step. The checks are EXPECT, so one bad fixture is reported by
// name and the others still run.
TEST(TarnlyDeliverable, EveryGeneratedDocumentConvertsChecksCleanAndGoesOnToRtf) {
    TempDir dir;
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        const std::string doc = Place(dir, f);
        // The suffix goes behind the full name, so "a.tny" gives "a.tny.int" and "a.tny.rtf", and
        // fixtures that differ only in their extension keep separate outputs.
        const std::string intermediate = doc + ".int";
        auto from = RunProgram(hosttest::Pvxhost(), {"from", "PVX33F", doc, intermediate});
        EXPECT_EQ(from.status, 0) << f.name << "\n" << from.out;
        auto check = RunProgram(Pvxdump(), {"--check", intermediate});
        EXPECT_EQ(check.status, 0) << f.name << "\n" << check.out << check.err;
        auto to = RunProgram(hosttest::Pvxhost(), {"to", "PVX19T", intermediate, doc + ".rtf"});
        EXPECT_EQ(to.status, 0) << f.name << "\n" << to.out;
    }
}

// Compares the stream of a single run with the one left by a host that runs the filter twice, byte
// for byte. Both statuses are asserted first, because a failed run could leave nothing worth
// comparing.
TEST(TarnlyDeliverable, ALaterRunOfTheLoadedFilterGivesTheSameStream) {
    TempDir dir;
    const tny::Fixture f = tny::StandardFixtures()[0];
    const std::string doc = Place(dir, f);
    ASSERT_EQ(RunProgram(hosttest::Pvxhost(), {"from", "PVX33F", doc, dir.File("one.int")}).status,
              0);
    // The second run of the loaded filter goes to the separate converter program.
    auto twice = RunProgram(hosttest::Pvxhost(),
                            {"--repeat", "2", "from", "PVX33F", doc, dir.File("two.int")});
    ASSERT_EQ(twice.status, 0) << twice.out;
    EXPECT_EQ(testfiles::ReadFile(dir.File("two.int")), testfiles::ReadFile(dir.File("one.int")));
}

// Uses from-blocks where the other tests use from, and looks at the dump for what the stream
// holds.
TEST(TarnlyDeliverable, BlockStreamingGoesWithoutAFontTable) {
    TempDir dir;
    const std::string doc = dir.File("doc.tny");
    testfiles::WriteFile(doc, tny::Document().WithBody("Streamed\r\n\r\n"));
    auto run = RunProgram(hosttest::Pvxhost(), {"from-blocks", "PVX33F", doc, dir.File("b.int")});
    ASSERT_EQ(run.status, 0) << run.out;
    auto dump = RunProgram(Pvxdump(), {dir.File("b.int")});
    EXPECT_EQ(dump.out.find("FontTable"), std::string::npos) << dump.out;
    // An empty dump would also lack a font table, so finding the body text shows that the dump has
    // content.
    EXPECT_NE(dump.out.find("\"Streamed\""), std::string::npos);
    EXPECT_EQ(RunProgram(Pvxdump(), {"--check", dir.File("b.int")}).status, 0);
}

// Both documents stop inside their [tag] section, and both must end with status 9. They differ in
// what was streamed by then: the summary adds 8 bytes to the 9 of the first record, which makes
// 17.
TEST(TarnlyDeliverable, ADocumentWithoutItsEndGivesNineAndNothingBehindTheFirstRecords) {
    TempDir dir;
    const struct {
        std::string document;
        // What the streamed run had written when it failed (a run to a file keeps nothing).
        const char* blocks;
    } cases[] = {
        // SourceFilterId alone: 9 bytes.
        {tny::HeaderBytes(tny::Header::CrLf) + "[tag]\r\n\tX\r\n", "largest=9"},
        // And the summary written straight behind it.
        {tny::HeaderBytes(tny::Header::CrLf) + "[desc]\r\n\tS\r\n\tA\r\n[tag]\r\n\tX\r\n",
         "largest=17"},
    };
    // Both cases use the same file names, which works because WriteFile truncates the old
    // document.
    for (const auto& c : cases) {
        testfiles::WriteFile(dir.File("cut.tny"), c.document);
        auto run = RunProgram(hosttest::Pvxhost(),
                              {"from-blocks", "PVX33F", dir.File("cut.tny"), dir.File("cut.int")});
        EXPECT_EQ(run.status, 9);
        EXPECT_NE(run.out.find(c.blocks), std::string::npos) << run.out;
    }
}

// What LibreOffice shows of the paragraphs and the runs of a generated document, after
// PVX33F and PVX19T.
TEST(TarnlyDeliverable, LibreOfficeReadsTheParagraphsRunsNotesAndHeaders) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    tny::Layout layout;
    layout.header = "Running head";
    layout.footer = "Page <:P>";
    // Not a contents style: PVX19T writes the text of a contents entry into a \tc group, which
    // LibreOffice does not show.
    tny::Style title;
    title.name = "Heading";
    // The heading line in the body has no bold toggle, so the bold expected below for "A",
    // "styled" and "title" has to come from this style.
    title.attributes = 1;
    const std::string doc = dir.File("doc.tny");
    testfiles::WriteFile(
        doc, tny::Document()
                 .AddLayout(layout)
                 .AddStyle(tny::Style{})
                 .AddStyle(title)
                 .WithBody("First paragraph with <+!>bold words<-!> and <+\">italic ones<-\">.\r\n"
                           "\r\nSecond paragraph with a note<:F\r\nThe note text.\r\n\r\n>.\r\n\r\n"
                           "@Heading@A styled title\r\n\r\nLast paragraph.\r\n\r\n"));
    // Each step reads the file the step before it wrote, so a failure ends the test here instead
    // of showing up as missing text further down.
    ASSERT_EQ(RunProgram(hosttest::Pvxhost(), {"from", "PVX33F", doc, dir.File("doc.int")}).status,
              0);
    ASSERT_EQ(
        RunProgram(hosttest::Pvxhost(), {"to", "PVX19T", dir.File("doc.int"), dir.File("doc.rtf")})
            .status,
        0);
    lotest::ConvertAll({dir.File("doc.rtf")}, "html", dir.File("html"), dir.File("profile"));
    // The conversion's outcome is judged by its output file, which has to exist before it is read.
    ASSERT_TRUE(testfiles::Exists(dir.File("html/doc.html")));
    const std::string html = testfiles::ReadFile(dir.File("html/doc.html"));

    std::vector<std::string> paragraphs;
    for (const std::string& p : lotest::Elements(html, "<p", "</p>"))
        paragraphs.push_back(lotest::PlainText("<p" + p));
    // The list is in document order, header first and footer last. "note1." is the word "note",
    // the reference number of the note and the full stop, and "Page 1" is the footer with <:P>
    // filled in.
    const std::vector<std::string> expected = {"Running head",
                                               "First paragraph with bold words and italic ones.",
                                               "Second paragraph with a note1.",
                                               "A styled title",
                                               "Last paragraph.",
                                               "Page 1"};
    // The search goes on from the last match, so the paragraphs must come in this order, while
    // others, such as the note's own text, may stand between them. Once one is missing, at stays
    // at the end and the later ones are reported too.
    auto at = paragraphs.begin();
    for (const std::string& e : expected) {
        at = std::find(at, paragraphs.end(), e);
        EXPECT_NE(at, paragraphs.end()) << "no paragraph \"" << e << "\" in order";
    }
    const std::vector<lotest::Word> words = lotest::WordsOfHtml(html);
    // One word with this text and exactly this pair of attributes is enough, so a bold italic
    // "bold" would not count as bold.
    auto has = [&](const std::string& text, bool bold, bool italic) {
        return std::any_of(words.begin(), words.end(), [&](const lotest::Word& w) {
            return w.text == text && w.bold == bold && w.italic == italic;
        });
    };
    for (const char* w : {"bold", "words", "A", "styled", "title"})
        EXPECT_TRUE(has(w, true, false)) << w;
    for (const char* w : {"italic", "ones"})
        EXPECT_TRUE(has(w, false, true)) << w;
    // These stand outside the toggled and styled text. "Last" follows the heading and so shows
    // that the bold of its style ends with its paragraph.
    for (const char* w : {"First", "Second", "Last"})
        EXPECT_TRUE(has(w, false, false)) << w;

    const auto notes = lotest::Elements(html, "<div id=\"sdfootnote1\"", "</div>");
    // ASSERT, because the next line takes the first element, which an empty list does not have.
    ASSERT_EQ(notes.size(), 1u) << html;
    EXPECT_NE(lotest::PlainText(notes[0]).find("The note text."), std::string::npos) << notes[0];
    const auto headers = lotest::Elements(html, "<div title=\"header\"", "</div>");
    ASSERT_EQ(headers.size(), 1u);
    // The header text must be all that the element holds, whereas the note above only has to
    // contain its text.
    EXPECT_EQ(lotest::PlainText(headers[0]), "Running head");
}

}  // namespace
