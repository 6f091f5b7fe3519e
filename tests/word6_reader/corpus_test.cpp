// The Word 6 and Word 95 documents of the corpus, read in place: what LibreOffice reads of them
// must be in our text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "doc_support.h"

namespace doctest {
namespace {

std::string Poi(const std::string& name) {
    return CorpusDir() + "/poi/" + name;
}

std::vector<std::string> Present(const std::vector<std::string>& files) {
    std::vector<std::string> present;
    for (const std::string& f : files)
        if (testfiles::Exists(f)) present.push_back(f);
    return present;
}

TEST(Corpus, WindowsLatinDocumentsHoldEveryParagraphLibreOfficeReads) {
    std::vector<std::string> files =
        Present({Poi("Word6.doc"), Poi("Word95.doc"), Poi("Word6_sections.doc"),
                 Poi("Word6_sections2.doc")});
    if (files.empty()) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (const std::string& f : files) {
        Converted c = Convert(f, dir);
        ASSERT_EQ(c.result, 0) << f;
        EXPECT_TRUE(c.problems.empty()) << f << ": " << c.problems.front();
        EXPECT_TRUE(c.left_behind.empty()) << f;
        ASSERT_FALSE(lo[f].empty()) << f;
        std::vector<std::string> missing = MissingParagraphs(lo[f], PlainText(c));
        EXPECT_TRUE(missing.empty()) << f << ": " << missing.front();
    }
}

TEST(Corpus, OtherCodePagesConvertWithTheirLatinText) {
    // Cyrillic (cp1251), Czech (cp1250) and Chinese (cp950, fast-saved, two bytes a character)
    // documents: their other letters come out as Windows Latin 1 characters, their Latin
    // words as LibreOffice reads them.
    std::vector<std::string> files =
        Present({Poi("Bug49933.doc"), Poi("Bug60936.doc"), Poi("Bug51944.doc")});
    if (files.empty()) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (const std::string& f : files) {
        Converted c = Convert(f, dir);
        EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << f << ": " << c.result;
        EXPECT_TRUE(c.problems.empty()) << f << ": " << c.problems.front();
        std::vector<std::string> ours = AsciiWords(PlainText(c));
        std::multiset<std::string> have(ours.begin(), ours.end());
        std::vector<std::string> theirs = AsciiWords(lo[f]);
        ASSERT_FALSE(theirs.empty()) << f;
        size_t found = 0;
        for (const std::string& w : theirs)
            if (have.count(w)) ++found;
        // Bug51944 holds one character LibreOffice reads as a digit and we leave out.
        EXPECT_GE(found * 100, theirs.size() * 99) << f << ": " << found << " of " << theirs.size();
    }
}

TEST(Corpus, CzechLettersComeOutAsAntiwordReadsThem) {
    std::string f = Poi("Bug60936.doc");
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    ASSERT_EQ(c.result, 0);
    // "ř" of code page 1250 is byte F8, Windows Latin 1's "ø".
    EXPECT_NE(PlainText(c).find("4 sk\xC3\xB3re a p\xC3\xB8"
                                "ed 7 lety"),
              std::string::npos)
        << PlainText(c);
}

TEST(Corpus, TheEncryptedWord95DocumentIsRefused) {
    std::string f = CorpusDir() + "/more/word6/wvWareNet-95-password1.doc";
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    EXPECT_EQ(c.result, 15);
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_TRUE(c.left_behind.empty());
}

TEST(Corpus, TheSecondSetConverts) {
    // Word 6.0, Word 95 and Mac Word documents of other writers, fast-saved ones among them.
    std::vector<std::string> files = Present({
        CorpusDir() + "/more/word6/poi-57843.doc",
        CorpusDir() + "/more/word6/poi-TestMickey.doc",
        CorpusDir() + "/more/word6/poi-TestInvertedClassID.doc",
        CorpusDir() + "/more/word6/poi-cn.orthodox.www_divenbog_APRIL_30-APRIL.DOC",
        CorpusDir() + "/more/word6/poi-Bug50955.doc",
        CorpusDir() + "/more/word6/poi-Bug60942.doc",
        CorpusDir() + "/more/word6/poi-52117.doc",
        CorpusDir() + "/more/word6/abiword-testsuite-wv-95list.doc",
        CorpusDir() + "/more/word6/wvWareNet-a-idade-media.word95.doc",
    });
    if (files.empty()) GTEST_SKIP() << "the second corpus set is not there";
    TempDir dir;
    for (const std::string& f : files) {
        Converted c = Convert(f, dir);
        EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << f << ": " << c.result;
        EXPECT_TRUE(c.problems.empty()) << f << ": " << c.problems.front();
        EXPECT_TRUE(c.left_behind.empty()) << f;
        EXPECT_FALSE(Paragraphs(PlainText(c)).empty()) << f;
    }
}

}  // namespace
}  // namespace doctest
