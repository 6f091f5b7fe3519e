// The Word 6 and Word 95 documents of the corpus, read in place: what LibreOffice reads of them
// must be in our text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "doc_support.h"
#include "libreoffice.h"
#include "pvx/page_unicode.h"

namespace doctest {
namespace {

std::string Poi(const std::string& name) {
    return CorpusDir() + "/poi/" + name;
}

// Keeps the order given and drops what is not on disk, so a partly copied corpus still tests the
// files it has. An empty result is the sign for the callers to skip.
std::vector<std::string> Present(const std::vector<std::string>& files) {
    std::vector<std::string> present;
    for (const std::string& f : files)
        if (testfiles::Exists(f)) present.push_back(f);
    return present;
}

// The comparison goes one way: a paragraph LibreOffice reads must turn up in our text, while text
// that only we have goes unreported. One directory serves the LibreOffice run and every
// conversion. A failing ASSERT ends the whole test, so the files behind that one are not tried.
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
        // The streamed message is evaluated only when the expectation fails, so front() is reached
        // only with a problem to show.
        EXPECT_TRUE(c.problems.empty()) << f << ": " << c.problems.front();
        EXPECT_TRUE(c.left_behind.empty()) << f;
        // lo[f] yields an empty string for a document LibreOffice left no text for. Nothing can be
        // missing from an empty text, so without this check such a file would pass uncompared.
        ASSERT_FALSE(lo[f].empty()) << f;
        std::vector<std::string> missing = MissingParagraphs(lo[f], PlainText(c));
        EXPECT_TRUE(missing.empty()) << f << ": " << missing.front();
    }
}

// Words are compared instead of paragraphs: a letter left out on our side would break the match of
// its whole paragraph, while AsciiWords drops the words that touch such letters.
TEST(Corpus, OtherCodePagesConvertWithTheirLatinText) {
    // Cyrillic (cp1251), Czech (cp1250) and Chinese (cp950, fast-saved, two bytes a character)
    // documents: their Latin words as LibreOffice reads them.
    std::vector<std::string> files =
        Present({Poi("Bug49933.doc"), Poi("Bug60936.doc"), Poi("Bug51944.doc")});
    if (files.empty()) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (const std::string& f : files) {
        Converted c = Convert(f, dir);
        // 5 and 12 are warnings, 12 for characters left out; such a run still gives a text to
        // compare.
        EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << f << ": " << c.result;
        EXPECT_TRUE(c.problems.empty()) << f << ": " << c.problems.front();
        std::vector<std::string> ours = AsciiWords(PlainText(c));
        // Only presence is asked of this set: a word LibreOffice reads three times counts three
        // times as found even if ours has it once, and order plays no part.
        std::multiset<std::string> have(ours.begin(), ours.end());
        std::vector<std::string> theirs = AsciiWords(lo[f]);
        ASSERT_FALSE(theirs.empty()) << f;
        // The share is checked in whole numbers. Of 200 words two may be missing (198 * 100 =
        // 19800 = 200 * 99); of 50 none may, as 49 * 100 = 4900 is below 4950. No words at all
        // would give 0 >= 0 and pass, hence the ASSERT above.
        size_t found = 0;
        for (const std::string& w : theirs)
            if (have.count(w)) ++found;
        // Bug51944 holds one character LibreOffice reads as a digit and we leave out.
        EXPECT_GE(found * 100, theirs.size() * 99) << f << ": " << found << " of " << theirs.size();
    }
}

TEST(Corpus, CzechLettersComeOutAsLibreOfficeReadsThem) {
    // "ř" stands in a font of the Central European character set: byte F8 of code page 1250,
    // carried as Latin-2's F8 (Windows Latin 1 would read "ø").
    std::string f = Poi("Bug60936.doc");
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    ASSERT_EQ(c.result, 0);
    // The literal is split because a hex escape takes every hex digit that follows: the "ed" would
    // otherwise become part of \x99.
    EXPECT_NE(PlainText(c).find("4 sk\xC3\xB3re a p\xC5\x99"
                                "ed 7 lety"),
              std::string::npos)
        << PlainText(c);
    EXPECT_EQ(CountRecords(c, "CodePageCharacter code_page=8592 char=F8"), 1);
    // LibreOffice is asked last, so the checks of our own output run on a machine without it too.
    std::map<std::string, std::string> lo = LibreOfficeTexts({f}, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    EXPECT_NE(lo[f].find("p\xC5\x99"
                         "ed 7 lety"),
              std::string::npos);
}

// The characters of a UTF-8 text.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, and the mask below keeps its payload bits: 1F for two
        // bytes, 0F for three, 07 for four. C5 99 has n = 2, C5 & 1F = 5, then 5 << 6 | 19 (hex) =
        // U+0159, "ř".
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t u = n == 1 ? b : b & (0x3F >> (n - 1));
        // The bound on i + k keeps a sequence cut off by the end of the text from being read past
        // it.
        for (int k = 1; k < n && i + k < text.size(); ++k)
            u = u << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(u);
        i += static_cast<size_t>(n);
    }
    return out;
}

TEST(Corpus, CyrillicTextIsLeftOutNeverWrittenAsLatinLetters) {
    // Bug49933 (Word 95) is in a font of the Cyrillic character set, which no code page of
    // the intermediate format holds: its letters are left out with warning 12. Every other
    // character arrives as LibreOffice reads it, and nothing that LibreOffice does not read.
    std::string f = Poi("Bug49933.doc");
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    EXPECT_EQ(c.result, 12);
    std::map<std::string, std::string> lo = LibreOfficeTexts({f}, dir);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    // Sets, so what counts is which characters occur, not how often or where. ASCII is left out on
    // both sides, and so is U+FEFF on LibreOffice's.
    std::set<uint32_t> theirs, ours;
    for (uint32_t u : CodePoints(lo[f]))
        if (u >= 0x80 && u != 0xFEFF) theirs.insert(u);
    for (uint32_t u : CodePoints(PlainText(c)))
        if (u >= 0x80) ours.insert(u);
    // Guards the loops below: if LibreOffice gave no Cyrillic capital A, the document would not
    // show that Cyrillic is left out.
    ASSERT_TRUE(theirs.count(0x0410)) << "LibreOffice reads no Cyrillic";
    for (uint32_t u : ours) EXPECT_TRUE(theirs.count(u)) << "U+" << std::hex << u;
    for (uint32_t u : theirs) {
        int page = 0, byte = 0;
        // Works in both directions: a character some code page holds must be in our text, and one
        // that none holds must be absent from it.
        bool held = pvx::PageByteOfUnicode(static_cast<int32_t>(u), page, byte);
        EXPECT_EQ(ours.count(u) == 1, held) << "U+" << std::hex << u;
    }
}

// The number of rows of the tables LibreOffice reads in a document, from its HTML.
int LibreOfficeRows(const std::string& document, const TempDir& dir) {
    std::string out = dir.File("lo-html");
    lotest::ConvertAll({document}, "html", out, dir.File("lo-profile"));
    std::string base = document.substr(document.find_last_of('/') + 1);
    std::string html = out + "/" + base.substr(0, base.find_last_of('.')) + ".html";
    if (!testfiles::Exists(html)) return -1;
    std::string text = testfiles::ReadFile(html);
    int rows = 0;
    // Stepping over the three characters of a hit keeps it from being found again. A closing
    // "</tr" does not match, so each row counts once.
    for (size_t at = 0; (at = text.find("<tr", at)) != std::string::npos; at += 3)
        ++rows;
    return rows;
}

TEST(Corpus, TheWord95TablesKeepTheirRows) {
    // Four tables of 48 rows in LibreOffice: one TableRow each, every one with its cells.
    std::string f = Poi("Bug49933.doc");
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    std::vector<std::string> lines = RecordLines(c);
    int rows = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("TableRow ", 0) != 0) continue;
        ++rows;
        // The 6 steps over "cells=" itself, and atoi stops at the first character that is no
        // digit.
        int cells = std::atoi(lines[i].substr(lines[i].find("cells=") + 6).c_str());
        int seen = 0;
        // A row's cells run up to the next TableRow, a ColumnsEnd or the end of the records, so
        // the last row of a table does not take in cells from beyond its columns.
        for (size_t k = i + 1; k < lines.size() && lines[k].rfind("TableRow ", 0) != 0 &&
                               lines[k] != "ColumnsEnd";
             ++k)
            seen += lines[k].rfind("TableCell ", 0) == 0;
        EXPECT_EQ(seen, cells) << lines[i];
    }
    EXPECT_EQ(rows, 48);
    EXPECT_EQ(CountRecords(c, "ColumnsBegin"), CountRecords(c, "ColumnsEnd"));
    // Checked ahead of LibreOfficeRows, whose -1 would otherwise fail the test where soffice is
    // merely not installed.
    if (lotest::Soffice().empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    EXPECT_EQ(LibreOfficeRows(f, dir), 48);
}

TEST(Corpus, AFooterWithAFileNameField) {
    std::string f = Poi("Word6_sections2.doc");
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the corpus is not at " << CorpusDir();
    TempDir dir;
    Converted c = Convert(f, dir);
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> lines = RecordLines(c);
    auto footer = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("FooterBegin ", 0) == 0;
    });
    ASSERT_NE(footer, lines.end());
    // The search starts at the footer, so generated text ahead of it, in a header for instance, is
    // not taken for the footer's.
    auto field = std::find_if(footer, lines.end(), [](const std::string& l) {
        return l.rfind("GeneratedTextBegin ", 0) == 0;
    });
    auto end = std::find_if(footer, lines.end(), [](const std::string& l) {
        return l.rfind("HeaderFooterEnd ", 0) == 0;
    });
    // Places the field inside the footer and also guards the dereference below: a field not found
    // is lines.end(), which is never less than end.
    ASSERT_LT(field, end);
    EXPECT_EQ(*field, "GeneratedTextBegin kind=3 one=1 text=\"Field Result\" zero=0 "
                      "name=\"FILENAME\"");
    // The field's result, the name Word last showed.
    EXPECT_NE(c.listing.find("\"g:\\\\1998\\\\publicat\\\\sips\\\\sip10sco.doc\""),
              std::string::npos);
}

// PlainText passes over everything nested in a record, so the words looked for at the end must
// stand at the outer level of the output, not inside some record's data.
TEST(Corpus, TextBoxesOfDrawnObjectsAreFramesWithTheirText) {
    std::string f = CorpusDir() + "/more/word6/poi-TestInvertedClassID.doc";
    if (!testfiles::Exists(f)) GTEST_SKIP() << "the second corpus set is not there";
    TempDir dir;
    Converted c = Convert(f, dir);
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    EXPECT_EQ(CountRecords(c, "FrameBegin"), CountRecords(c, "FrameEnd"));
    EXPECT_GT(CountRecords(c, "PictureHeader kind=622"), 0);
    // The boxes' texts as antiword reads them.
    for (const char* text : {"Capitalisation", "Recueil", "Contribution"})
        EXPECT_NE(PlainText(c).find(text), std::string::npos) << text;
}

// Convert gives empty bytes when there is no intermediate file, so the empty check covers a
// refusal that comes before any output.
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
    // No second reader is needed here. The checks are EXPECTs, so each document is tried even
    // after another has failed, and Paragraphs ignores blank lines, so a text of line ends alone
    // does not pass.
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
