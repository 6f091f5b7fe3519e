// The generated fixtures are only as good as the programs that read them: every one must be a
// Word 6 document to antiword, catdoc, wvVersion and LibreOffice before the reader's tests
// trust it.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "host_process.h"

namespace doctest {
namespace {

// The fixtures every reader takes, with a line of their text.
struct Readable {
    const char* name;
    const char* line;
};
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
};

TEST(GeneratedFixtures, OtherReadersTakeThem) {
    for (const char* p : {"gsf", "antiword", "catdoc", "wvVersion"})
        if (!Have(p)) GTEST_SKIP() << Missing(p);
    TempDir dir;
    std::vector<std::string> names;
    for (const Readable& r : kReadable)
        names.push_back(r.name);
    ASSERT_TRUE(MakeDocs(dir, names));
    std::vector<std::string> files;
    for (const Readable& r : kReadable) {
        std::string doc = dir.File(std::string(r.name) + ".doc");
        files.push_back(doc);
        hosttest::Outcome version = hosttest::RunProgram("/usr/bin/wvVersion", {doc});
        EXPECT_NE(version.out.find("Version: word6, Encrypted: No"), std::string::npos)
            << r.name << ": " << version.out << version.err;
        hosttest::Outcome anti = hosttest::RunProgram("/usr/bin/antiword", {doc});
        EXPECT_EQ(anti.status, 0) << r.name << ": " << anti.err;
        hosttest::Outcome cat = hosttest::RunProgram("/usr/bin/catdoc", {"-d", "utf-8", doc});
        EXPECT_EQ(cat.status, 0) << r.name << ": " << cat.err;
        // catdoc reads a fast-saved document in stream order, so only the words are checked
        // there.
        EXPECT_NE(cat.out.find(std::string(r.line).substr(0, 10)), std::string::npos)
            << r.name << ": " << cat.out;
    }
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (size_t i = 0; i < files.size(); ++i) {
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
    ASSERT_EQ(p.size(), 4u) << anti.out;
    EXPECT_EQ(p[0], "Piece one comes first in the text.");
    EXPECT_EQ(p[3], "Piece four ends the text.");
}

TEST(GeneratedFixtures, TheEncryptedOneIsEncryptedToThem) {
    for (const char* p : {"gsf", "antiword", "wvVersion"})
        if (!Have(p)) GTEST_SKIP() << Missing(p);
    TempDir dir;
    ASSERT_TRUE(MakeDocs(dir, {"encrypted"}));
    std::string doc = dir.File("encrypted.doc");
    EXPECT_NE(hosttest::RunProgram("/usr/bin/wvVersion", {doc}).out.find("Encrypted: Yes"),
              std::string::npos);
    hosttest::Outcome anti = hosttest::RunProgram("/usr/bin/antiword", {doc});
    EXPECT_NE(anti.status, 0);
    EXPECT_NE(anti.err.find("Encrypted"), std::string::npos) << anti.err;
}

}  // namespace
}  // namespace doctest
