// The generated fixtures are only as good as the programs that read them: every one must be a
// Word 6 document to antiword, catdoc, wvVersion and LibreOffice before the reader's tests
// trust it.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "host_process.h"
#include "libreoffice.h"

namespace doctest {
namespace {

// The fixtures every reader takes, with a line of their text.
struct Readable {
    // Doubles as the name MakeDocs takes and, with ".doc" added, as the file name looked up in the
    // temporary directory.
    const char* name;
    // UTF-8 bytes. LibreOffice's text must contain the whole line, catdoc's just its first 10
    // bytes, so a new entry needs its distinguishing words early. For "accented" those 10 bytes
    // end exactly behind the e-grave of "crème", not inside a character; a line shorter than 10,
    // such as "w0", is compared whole.
    const char* line;
};
// Some literals are split behind a hex escape because an escape swallows every hex digit that
// follows: "\xA7" directly before "ade" would be read as one oversized number. Keep the split when
// the next letter is a to f.
constexpr Readable kReadable[] = {
    {"three_paragraphs", "The second has one bold run in it."},
    {"headings", "Some text under the first heading."},
    {"accented",
     "Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve fa\xC3\xA7"
     "ade, \xC3\xBC"
     "ber Stra\xC3\x9F"
     "e."},
    {"sections", "The second section is landscape."},
    {"fast_saved", "Piece two, in italics, comes second."},
    {"columns", "Two columns with half an inch between them."},
    {"indents", "A hanging paragraph"},
    {"centre_then_left", "This paragraph is centred by its style."},
    {"superscript", "is famous."},
    {"colour", "Some red text."},
    {"tab_255", "after a tab."},
    {"two_pieces", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"long_section_modifiers", "A landscape page."},
    {"dop_48", "The first paragraph of three."},
    {"tables_equal", "Three"},
    {"table_split", "Wide cell"},
    {"table_merged", "Merged pair"},
    {"table_101", "Value 101"},
    {"frame", "The text goes on."},
    {"notes", "An endnote here"},
    {"footnotes_256", "w0"},
    {"annotation", "The remark ends here."},
    {"headers", "The first section."},
    {"fields", "Marked here."},
    {"autonum", "One two"},
    {"bookmarks", "0123456789ABCDEFGHIJ"},
    {"numbering", "Second item."},
    {"pictures", "The last paragraph."},
    {"objects", "The last paragraph."},
    {"structure", "Cell one"},
    {"charsets", "Western: caf\xC3\xA9."},
    {"drawn_object", "The last paragraph."},
    {"master", "A master document."},
};

TEST(GeneratedFixtures, OtherReadersTakeThem) {
    for (const char* p : {"gsf", "antiword", "catdoc", "wvVersion"})
        if (!Have(p)) GTEST_SKIP() << Missing(p);
    // Each test has its own directory, so documents made here cannot be mistaken for those of
    // another test.
    TempDir dir;
    std::vector<std::string> names;
    for (const Readable& r : kReadable)
        names.push_back(r.name);
    ASSERT_TRUE(MakeDocs(dir, names));
    // Filled in the order of kReadable, which the last loop relies on when it uses one index for
    // both.
    std::vector<std::string> files;
    for (const Readable& r : kReadable) {
        std::string doc = dir.File(std::string(r.name) + ".doc");
        files.push_back(doc);
        hosttest::Outcome version = hosttest::RunProgram("/usr/bin/wvVersion", {doc});
        EXPECT_NE(version.out.find("Version: word6, Encrypted: No"), std::string::npos)
            << r.name << ": " << version.out << version.err;
        // For antiword the exit status is the whole check here; the order of its text is tested
        // separately with "fast_saved".
        hosttest::Outcome anti = hosttest::RunProgram("/usr/bin/antiword", {doc});
        EXPECT_EQ(anti.status, 0) << r.name << ": " << anti.err;
        // The output character set is set to UTF-8 so that the bytes compare with those in
        // kReadable.
        hosttest::Outcome cat = hosttest::RunProgram("/usr/bin/catdoc", {"-d", "utf-8", doc});
        EXPECT_EQ(cat.status, 0) << r.name << ": " << cat.err;
        // catdoc reads a fast-saved document in stream order, so only the words are checked
        // there.
        EXPECT_NE(cat.out.find(std::string(r.line).substr(0, 10)), std::string::npos)
            << r.name << ": " << cat.out;
    }
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir);
    // By now the other three programs have been checked, and a failure recorded there still fails
    // the test in spite of this skip.
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (size_t i = 0; i < files.size(); ++i) {
        // Indexing the map with a path it lacks yields an empty string, so a document LibreOffice
        // gave no text for fails here, under its own name.
        EXPECT_NE(lo[files[i]].find(kReadable[i].line), std::string::npos)
            << kReadable[i].name << ": " << lo[files[i]];
    }
}

TEST(GeneratedFixtures, AntiwordReadsTheFastSavedPiecesInTextOrder) {
    for (const char* p : {"gsf", "antiword"})
        if (!Have(p)) GTEST_SKIP() << Missing(p);
    TempDir dir;
    ASSERT_TRUE(MakeDocs(dir, {"fast_saved"}));
    hosttest::Outcome anti =
        hosttest::RunProgram("/usr/bin/antiword", {dir.File("fast_saved.doc")});
    std::vector<std::string> p = Paragraphs(anti.out);
    // Must stop the test on a mismatch, since p[0] and p[3] below would otherwise read past the
    // end.
    ASSERT_EQ(p.size(), 4u) << anti.out;
    EXPECT_EQ(p[0], "Piece one comes first in the text.");
    EXPECT_EQ(p[3], "Piece four ends the text.");
}

// "encrypted" stays out of kReadable because that test demands exit status 0 from antiword, while
// here a refusal is the right answer.
TEST(GeneratedFixtures, TheEncryptedOneIsEncryptedToThem) {
    for (const char* p : {"gsf", "antiword", "wvVersion"})
        if (!Have(p)) GTEST_SKIP() << Missing(p);
    TempDir dir;
    ASSERT_TRUE(MakeDocs(dir, {"encrypted"}));
    std::string doc = dir.File("encrypted.doc");
    EXPECT_NE(hosttest::RunProgram("/usr/bin/wvVersion", {doc}).out.find("Encrypted: Yes"),
              std::string::npos);
    hosttest::Outcome anti = hosttest::RunProgram("/usr/bin/antiword", {doc});
    // The status alone could mean any failure; the message on the error stream shows that
    // encryption was the reason.
    EXPECT_NE(anti.status, 0);
    EXPECT_NE(anti.err.find("Encrypted"), std::string::npos) << anti.err;
}

// The text of an HTML page: tags left out, each run of white space one blank.
std::string HtmlText(const std::string& html) {
    std::string out;
    // White space is held back in blank until a visible character follows, so none is written at
    // the start or the end. "<p>Odd\n  header</p>" gives "Odd header". A tag itself leaves no
    // blank, so "a</td><td>b" gives "ab", and entities stay as they are.
    bool tag = false, blank = false;
    for (char c : html) {
        if (c == '<') {
            tag = true;
        } else if (c == '>') {
            tag = false;
        } else if (!tag) {
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                blank = true;
                continue;
            }
            if (blank && !out.empty()) out += ' ';
            blank = false;
            out += c;
        }
    }
    return out;
}

// What LibreOffice reads of the structure fixtures beyond their text: notes, headers and
// footers, field results, numbers, the letters of a font's character set and table rows.
TEST(GeneratedFixtures, LibreOfficeReadsTheirStructure) {
    if (!Have("gsf")) GTEST_SKIP() << Missing("gsf");
    if (lotest::Soffice().empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    TempDir dir;
    // These are converted to HTML, where table rows can be counted as tags; the two in text are
    // compared as plain text.
    const std::vector<std::string> html = {"notes",  "headers",      "structure",  "fields",
                                           "tables_equal", "table_split", "table_101"};
    const std::vector<std::string> text = {"numbering", "charsets"};
    std::vector<std::string> names = html;
    names.insert(names.end(), text.begin(), text.end());
    ASSERT_TRUE(MakeDocs(dir, names));
    std::vector<std::string> files;
    for (const std::string& n : html)
        files.push_back(dir.File(n + ".doc"));
    lotest::ConvertAll(files, "html", dir.File("html"), dir.File("lo-profile"));
    auto page = [&](const std::string& n) {
        std::string f = dir.File("html/" + n + ".html");
        // A page that was not produced counts as empty, so the checks below fail with the
        // fixture's name.
        return testfiles::Exists(f) ? HtmlText(testfiles::ReadFile(f)) : std::string();
    };
    // Keeps the tags, which rows needs and HtmlText drops.
    auto raw = [&](const std::string& n) {
        std::string f = dir.File("html/" + n + ".html");
        return testfiles::Exists(f) ? testfiles::ReadFile(f) : std::string();
    };
    auto rows = [&](const std::string& n) {
        std::string h = raw(n);
        int count = 0;
        // Stepping over the three characters found is what ends the loop; without it find would
        // return the same place again. Closing tags do not match, as "</tr" has a slash behind the
        // bracket.
        for (size_t at = 0; (at = h.find("<tr", at)) != std::string::npos; at += 3)
            ++count;
        return count;
    };
    struct Seen {
        const char* fixture;
        const char* text;
    } seen[] = {
        {"notes", "The first note."},     {"notes", "The second note."},
        {"notes", "The endnote."},        {"headers", "Odd header one"},
        {"headers", "Odd footer one"},    {"structure", "The header text"},
        {"structure", "Note text."},      {"structure", "Cell two"},
        {"fields", "A symbol \xC2\xB7"}, {"fields", "File fields.doc"},
    };
    for (const Seen& s : seen)
        EXPECT_NE(page(s.fixture).find(s.text), std::string::npos) << s.fixture << ": " << s.text;
    EXPECT_EQ(rows("tables_equal"), 2);
    EXPECT_EQ(rows("table_split"), 2);
    EXPECT_EQ(rows("table_101"), 101);
    // Same order as text: index 0 is "numbering", index 1 "charsets".
    std::vector<std::string> documents;
    for (const std::string& n : text)
        documents.push_back(dir.File(n + ".doc"));
    std::map<std::string, std::string> lo = LibreOfficeTexts(documents, dir);
    // The whole list is compared, so the numbers must be part of the text, the plain paragraph
    // must have none, and the item behind it must start again at 1.
    EXPECT_EQ(Paragraphs(lo[documents[0]]),
              (std::vector<std::string>{"1. First item.", "2. Second item.", "3. Third item.",
                                        "Not numbered.", "1. A new first item."}));
    EXPECT_NE(lo[documents[1]].find("Czech: P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4"
                                    "\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88."),
              std::string::npos)
        << lo[documents[1]];
    EXPECT_NE(lo[documents[1]].find("Russian: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
              std::string::npos);
}

}  // namespace
}  // namespace doctest
