// The structure of generated documents as PVX49F writes it: tables on one grid, frames,
// notes, headers and footers, fields, bookmarks, numbering, pictures and drawn objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "doc_support.h"
#include "host_process.h"

namespace doctest {
namespace {

int Count(const std::vector<std::string>& entries, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(),
                      [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

// The entries from the first one beginning with `from` up to the next beginning with `to`.
std::vector<std::string> Between(const std::vector<std::string>& entries, const std::string& from,
                                 const std::string& to, int start = 0) {
    int a = Find(entries, from, start);
    if (a < 0) return {};
    int b = Find(entries, to, a + 1);
    if (b < 0) b = static_cast<int>(entries.size());
    return {entries.begin() + a + 1, entries.begin() + b};
}

// The index of the last entry before `before` that begins with prefix, or -1.
int Last(const std::vector<std::string>& entries, const std::string& prefix, int before) {
    for (int i = std::min(before, static_cast<int>(entries.size())) - 1; i >= 0; --i)
        if (entries[static_cast<size_t>(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

bool Holds(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

TEST_F(Generated, RowsWithTheSameCellsAreOneColumnRegion) {
    Converted c = Run("tables_equal");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> body = BodyEntries(c);
    EXPECT_EQ(Count(body, "ColumnDefinition"), 1);
    EXPECT_EQ(Count(body, "ColumnDefinition flags=0A count=2 left[1]=13 right[1]=26"), 1);
    EXPECT_EQ(Count(body, "ColumnsBegin"), 1);
    EXPECT_EQ(Count(body, "ColumnsEnd"), 1);
    EXPECT_EQ(Count(body, "TableRow cells=2"), 2);
    EXPECT_EQ(Count(body, "TableCell"), 4);
    // The rows' records keep their order around the cell texts.
    int row = Find(body, "TableRow");
    int one = Find(body, "\"One\"");
    int two = Find(body, "\"Two\"");
    int second_row = Find(body, "TableRow", row + 1);
    int four = Find(body, "\"Four\"");
    int end = Find(body, "ColumnsEnd");
    EXPECT_TRUE(row < one && one < two && two < second_row && second_row < four && four < end);
    EXPECT_LT(Find(body, "\"Before the table.\""), Find(body, "ColumnDefinition"));
    EXPECT_GT(Find(body, "\"After the table.\""), end);
    EXPECT_EQ(Paragraphs(PlainText(c)),
              (std::vector<std::string>{"Before the table.", "One", "Two", "Three", "Four",
                                        "After the table."}));
}

TEST_F(Generated, ARowEndGivesTheLastCellNoTabStops) {
    // The first row's cells have tab stops of their own, its row end none: the row end's
    // stops must not come ahead of the end of the row's last cell (a writer gives them to that
    // cell). The second row's cells, without stops of their own, get the default ones back.
    Converted c = Run("table_cell_tabs");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    const int first = Find(e, "\"A\"");
    const int last_cell = Find(e, "\"two\"", first);
    const int second_row = Find(e, "TableRow", last_cell);
    const int cell_c = Find(e, "\"C\"", second_row);
    ASSERT_GE(first, 0) << c.listing;
    ASSERT_GT(last_cell, first) << c.listing;
    ASSERT_GT(second_row, last_cell) << c.listing;
    ASSERT_GT(cell_c, second_row) << c.listing;
    const int stops = Find(e, "TabStopScale kind=00 count=14 position[1]=1000");
    EXPECT_TRUE(stops >= 0 && stops < first) << c.listing;
    EXPECT_EQ(Find(e, "TabStop", first), Find(e, "TabStop", second_row)) << c.listing;
    const int reset = Find(e, "TabStopScale kind=00 count=14 position[1]=720", second_row);
    EXPECT_TRUE(reset > second_row && reset < cell_c) << c.listing;
}

TEST_F(Generated, ASplitCellSpansTheGridColumnsItCovers) {
    // A row of one cell over a row of two: two grid columns; the wide cell spans both and an
    // empty cell 2 follows it.
    Converted c = Run("table_split");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> body = BodyEntries(c);
    EXPECT_EQ(Count(body, "ColumnDefinition"), 1);
    EXPECT_EQ(Count(body, "ColumnDefinition flags=0A count=2 "), 1);
    int row = Find(body, "TableRow");
    ASSERT_GE(row, 0);
    EXPECT_EQ(body[row].rfind("TableRow cells=2 height_lines=0 height_twips=0 borders[1]=0000 "
                              "borders[2]=0000",
                              0),
              0u)
        << body[row];
    EXPECT_EQ(body[row + 1].rfind("TableCell cell=1 value2=2 ", 0), 0u) << body[row + 1];
    int wide = Find(body, "\"Wide cell\"");
    ASSERT_GT(wide, row);
    EXPECT_EQ(body[wide + 1], "ColumnBreak");
    EXPECT_EQ(body[wide + 2].rfind("TableCell cell=2 value2=1 ", 0), 0u) << body[wide + 2];
    EXPECT_EQ(body[wide + 3], "ColumnBreak");
    int left = Last(body, "TableCell", Find(body, "\"Left\""));
    EXPECT_EQ(body[left].rfind("TableCell cell=1 value2=1 ", 0), 0u) << body[left];
}

TEST_F(Generated, MergedCellsAreDefinedAsOneCell) {
    Converted c = Run("table_merged");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> body = BodyEntries(c);
    EXPECT_EQ(Count(body, "ColumnDefinition flags=0A count=2 "), 1);
    EXPECT_EQ(Count(body, "TableRow cells=2"), 1);
    EXPECT_EQ(Count(body, "TableCell"), 2);
    int third = Last(body, "TableCell", Find(body, "\"Third\""));
    ASSERT_GT(third, 0);
    EXPECT_EQ(body[third].rfind("TableCell cell=2 ", 0), 0u) << body[third];
}

TEST_F(Generated, TheHundredAndFirstRowStartsANewBuffer) {
    Converted c = Run("table_101");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty());
    std::vector<std::string> body = BodyEntries(c);
    EXPECT_EQ(Count(body, "TableRow"), 101);
    EXPECT_EQ(Count(body, "ColumnDefinition"), 2);
    EXPECT_EQ(Count(body, "ColumnsBegin"), 2);
    EXPECT_EQ(Count(body, "ColumnsEnd"), 2);
    // The second region holds the last row.
    int second = Find(body, "ColumnDefinition", Find(body, "ColumnDefinition") + 1);
    EXPECT_EQ(Count({body.begin() + second, body.end()}, "TableRow"), 1);
    EXPECT_GT(Find(body, "\"Value 101\""), second);
}

TEST_F(Generated, APositionedParagraphIsAFrame) {
    Converted c = Run("frame");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> body = BodyEntries(c);
    int begin = Find(body, "FrameBegin");
    ASSERT_GE(begin, 0);
    // Vertically to the page (pcVert 1), horizontally to the margin (pcHorz 1 gives 0).
    EXPECT_EQ(body[begin].rfind("FrameBegin kind=00 anchor=1 vertical_align=4 horizontal_align=4 "
                                "horizontal_reference=0 wrap=0 width=3000 height=0 "
                                "horizontal=1440 vertical=720 ",
                                0),
              0u)
        << body[begin];
    EXPECT_TRUE(Holds(Between(body, "FrameBegin", "FrameEnd"), "\"A positioned paragraph.\""));
    EXPECT_EQ(Count(body, "FrameEnd"), 1);
    EXPECT_GT(Find(body, "\"The text goes on.\""), Find(body, "FrameEnd"));
}

TEST_F(Generated, NotesStandWhereTheirMarksAre) {
    Converted c = Run("notes");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> body = BodyEntries(c);
    const std::string tail =
        "fixed1=00 fixed2=00 fixed3=00 fixed4=00 one=01 ff=FF left=13 "
        "right=73 end=8D";
    int first = Find(body, "FootnoteBegin");
    ASSERT_GE(first, 0);
    EXPECT_EQ(body[first], "FootnoteBegin kind=00 number_high=00 number_low=01 " + tail);
    EXPECT_EQ(body[first - 1], "\"Text with a note\"");
    EXPECT_TRUE(Holds(Between(body, "FootnoteBegin", "FootnoteEnd"), "\"The first note.\""));
    int second = Find(body, "FootnoteBegin", first + 1);
    EXPECT_EQ(body[second], "FootnoteBegin kind=00 number_high=00 number_low=02 " + tail);
    EXPECT_TRUE(
        Holds(Between(body, "FootnoteBegin", "FootnoteEnd", second), "\"The second note.\""));
    int endnote = Find(body, "FootnoteBegin kind=02 number_high=00 number_low=01 ");
    ASSERT_GT(endnote, second);
    EXPECT_TRUE(Holds(Between(body, "FootnoteBegin", "FootnoteEnd", endnote), "\"The endnote.\""));
    EXPECT_EQ(Count(body, "FootnoteEnd"), 3);
    // The reference marks themselves write nothing.
    EXPECT_EQ(Paragraphs(PlainText(c))[0],
              "Text with a noteThe first note. and a secondThe second note..");

    Converted a = Run("annotation");
    ASSERT_EQ(a.result, 0);
    std::vector<std::string> annotated = BodyEntries(a);
    EXPECT_EQ(Count(annotated, "FootnoteBegin"), 0);
    int commented = Find(annotated, "\"Commented\"");
    int remark = Find(annotated, "\"A remark on it.\"");
    EXPECT_TRUE(commented >= 0 && commented < remark && remark < Find(annotated, "\" text.\""));
}

TEST_F(Generated, The256thFootnoteCarriesTheNumberBytesOneAndOne) {
    Converted c = Run("footnotes_256");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> body = BodyLines(c);
    std::vector<std::string> notes;
    for (const std::string& l : body)
        if (l.rfind("FootnoteBegin", 0) == 0) notes.push_back(l.substr(0, l.find(" fixed1")));
    ASSERT_EQ(notes.size(), 256u);
    EXPECT_EQ(notes[253], "FootnoteBegin kind=00 number_high=00 number_low=FE");
    EXPECT_EQ(notes[254], "FootnoteBegin kind=00 number_high=00 number_low=FF");
    EXPECT_EQ(notes[255], "FootnoteBegin kind=00 number_high=01 number_low=01");
}

TEST_F(Generated, ANoteStoryNamedOverAndOverIsWrittenOnlyWithinTheDocumentsSize) {
    // Every second of 600 references names the whole note story (40,000 characters): written
    // out, that would be 12 million characters from a document of 96 KB. The notes convert
    // until four times the document's text and 1 Mi characters more are spent, then the
    // rest are left out with warning 12; every reference still has its note.
    Converted c = Run("notes_repeated");
    EXPECT_EQ(c.result, 12);
    EXPECT_TRUE(c.problems.empty()) << c.listing.substr(0, 2000);
    EXPECT_EQ(CountRecords(c, "FootnoteBegin"), 600);
    EXPECT_EQ(CountRecords(c, "FootnoteEnd"), 600);
    std::string text = PlainText(c);
    size_t repeats = 0;
    for (size_t at = 0; (at = text.find("Words of a long note. ", at)) != std::string::npos;
         at += 22)
        ++repeats;
    EXPECT_GT(repeats, 2 * 1800u);
    EXPECT_LT(repeats * 22, (1u << 20) + 4 * 120000u);
}

TEST_F(Generated, EverySectionWritesItsHeadersAndTheOnesItInherits) {
    // Section 1 has an odd header and an odd footer; section 2 only a footer of its own, so
    // the first section's header repeats.
    Converted c = Run("headers");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    std::vector<std::string> all;
    for (const std::string& l : hosttest::Lines(c.listing))
        if (l.find(" HF2 ") != std::string::npos || l.find(" HF1 ") != std::string::npos ||
            l.find(" HFX ") != std::string::npos || l.find("\"Odd ") != std::string::npos ||
            l.find("\"The ") != std::string::npos)
            all.push_back(l.substr(l.find_first_not_of(' ', 9)));
    std::vector<std::string> expected = {
        "HF2 HeaderBegin selection=00 half_lines=2 left=13 right=73 alignment=1 distance=0",
        "\"Odd header one\"",
        "HFX HeaderFooterEnd half_lines=2 selection=04 height_twips=0 first_page=3",
        "HF1 FooterBegin selection=00 half_lines=2 left=13 right=73 alignment=1 distance=0",
        "\"Odd footer one\"",
        "HFX HeaderFooterEnd half_lines=2 selection=06 height_twips=0 first_page=3",
        "\"The first section.\"",
        "HF2 HeaderBegin selection=00 half_lines=2 left=13 right=73 alignment=1 distance=0",
        "\"Odd header one\"",
        "HFX HeaderFooterEnd half_lines=2 selection=04 height_twips=0 first_page=3",
        "HF1 FooterBegin selection=00 half_lines=2 left=13 right=73 alignment=1 distance=0",
        "\"Odd footer two\"",
        "HFX HeaderFooterEnd half_lines=2 selection=06 height_twips=0 first_page=3",
        "\"The second section has its own footer only.\"",
    };
    EXPECT_EQ(all, expected);
    // The second section's headers come behind its page break.
    std::vector<std::string> lines = RecordLines(c);
    auto page_break = std::find(lines.begin(), lines.end(), "HardPageBreak");
    ASSERT_NE(page_break, lines.end());
    EXPECT_EQ(std::count_if(page_break, lines.end(),
                            [](const std::string& l) { return l.rfind("HeaderBegin", 0) == 0; }),
              1);
}

TEST_F(Generated, AStylesWidowControlHoldsInItsParagraphs) {
    // A paragraph without widow control of its own has its style's: where the style
    // switches it off, the stream has it off at the paragraph's text.
    Converted c = Run("style_no_widow");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    const struct {
        const char* text;
        bool widow;
    } cases[] = {
        {"\"Loose by its style.\"", false},
        {"\"Loose style, widow control of its own.\"", true},
        {"\"Normal again.\"", true},
    };
    for (const auto& k : cases) {
        const int text = Find(e, k.text);
        ASSERT_GE(text, 0) << k.text << "\n" << c.listing;
        int in_force = -1;  // 1 on, 0 off, -1 never said
        for (int i = 0; i < text; ++i) {
            const std::string& r = e[static_cast<size_t>(i)];
            if (r.rfind("WidowOrphanOn", 0) == 0) in_force = 1;
            if (r.rfind("WidowOrphanOff", 0) == 0) in_force = 0;
        }
        EXPECT_EQ(in_force, k.widow ? 1 : 0) << k.text << "\n" << c.listing;
    }
}

TEST_F(Generated, JustifiedCellsSayTheirJustificationAfterTheirCell) {
    // A cell's TableCell leaves its text left-aligned; a justified cell behind justified text
    // states its justification again.
    Converted c = Run("table_justified");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    for (const char* text : {"\"Left cell\"", "\"Right cell\""}) {
        const int at = Find(e, text);
        ASSERT_GT(at, 0) << text << "\n" << c.listing;
        int cell = at;
        while (cell > 0 && e[static_cast<size_t>(cell)].rfind("TableCell", 0) != 0)
            --cell;
        ASSERT_GT(cell, 0) << text << "\n" << c.listing;
        const int justified = Find(e, "JustifyFull", cell);
        EXPECT_TRUE(justified > cell && justified < at) << text << "\n" << c.listing;
    }
}

TEST_F(Generated, ACharacterTableOutOfOrderIsNotWalkedForEveryCharacter) {
    // 18,000 runs out of order and none covering the text: a walk through them for each of
    // its 20,000 characters took half a minute; a look at the spans they cover answers at once.
    const auto start = std::chrono::steady_clock::now();
    Converted c = Run("runs_out_of_order");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_GE(Find(BodyEntries(c), "\"A long text, no run"), 0) << c.listing;
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(Generated, AHeadersFirstParagraphFollowsNothingBeforeItsStory) {
    // The header opens with an empty paragraph; the character before its story (the main
    // text's last mark) is bold, and must not be taken for the run the header's first
    // paragraph ends.
    Converted c = Run("header_empty_first");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    const int header = Find(e, "HeaderBegin");
    const int mark = Find(e, "HardReturn", header);
    const int text = Find(e, "\"Header text\"", header);
    ASSERT_GE(header, 0) << c.listing;
    ASSERT_GT(mark, header) << c.listing;
    ASSERT_GT(text, mark) << c.listing;
    for (int i = header; i < text; ++i)
        EXPECT_EQ(e[static_cast<size_t>(i)].rfind("Bold", 0), std::string::npos)
            << e[static_cast<size_t>(i)] << "\n"
            << c.listing;
}

TEST_F(Generated, FieldsBecomeTheRecordsThatStandForThem) {
    Converted c = Run("fields");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    struct Case {
        const char* before;  // the text in front of the field
        std::vector<std::string> records;
    } cases[] = {
        {"\"Page \"", {"PageNumber"}},
        {"\" of \"", {"PageCount"}},
        // The result is the reference's text, not document text.
        {"\"See page \"",
         {"CrossReference kind=00 what=0 bookmark=\"Bkm1\" result=\"3\"", "\" for the mark.\""}},
        {"\"Index\"",
         {"MarkedTextBegin kind=20 entry[1]=\"Main\" entry[2]=\"Sub\"", "MarkedTextEnd kind=20"}},
        {"\"Contents\"", {"MarkedTextBegin kind=01 entry[1]=\"Entry\"", "MarkedTextEnd kind=01"}},
        {"\"A symbol \"",
         {"FontChange old_pitch=12 old_font=0 pitch=12 font=1 size_twips=200 face=\"Symbol\" "
          "roman_swiss=0 roman_modern=0",
          "CodePageCharacter code_page=819 char=B7"}},
        {"\"German \"",
         {"FontChange old_pitch=12 old_font=0 pitch=12 font=1 size_twips=200 face=\"Symbol\" "
          "roman_swiss=0 roman_modern=0",
          "CodePageCharacter code_page=819 char=B7"}},
        {"\"File \"",
         {"GeneratedTextBegin kind=3 one=1 text=\"Field Result\" zero=0 "
          "name=\"FILENAME\"",
          "\"fields.doc\"", "GeneratedTextEnd"}},
    };
    for (const Case& k : cases) {
        int at = Find(e, k.before);
        ASSERT_GE(at, 0) << k.before;
        for (size_t i = 0; i < k.records.size(); ++i) {
            // Code page characters carry their fallback behind them.
            int next = Find(e, k.records[i].substr(0, k.records[i].find(' ')), at + 1);
            ASSERT_GE(next, 0) << k.records[i];
            EXPECT_EQ(e[next], k.records[i]) << k.before;
            at = next;
        }
    }
    // The symbol's font and size come back behind it.
    int symbol = Find(e, "\"A symbol \"");
    EXPECT_EQ(e[Find(e, "FontChange", Find(e, "CodePageCharacter", symbol))].rfind(
                  "FontChange old_pitch=12 old_font=1 pitch=12 font=0 ", 0),
              0u);
    // "dddd, MMMM d, yyyy": weekday, comma, blank, month name, blank, day, comma, blank, year.
    int date = Find(e, "DateTime");
    ASSERT_GE(date, 0);
    EXPECT_EQ(e[date].rfind("DateTime picture=36 picture[1]=2C picture[2]=20 picture[3]=33 "
                            "picture[4]=20 picture[5]=31 picture[6]=2C picture[7]=20 "
                            "picture[8]=34 picture[9]=00",
                            0),
              0u)
        << e[date];
    EXPECT_EQ(PlainText(c).find("Tuesday"), std::string::npos);
}

TEST_F(Generated, LegalNumbersCountByHeadingLevel) {
    Converted c = Run("autonum");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> e = BodyEntries(c);
    std::vector<std::string> numbers;
    for (int at = Find(e, "ParagraphNumberBegin"); at >= 0;
         at = Find(e, "ParagraphNumberBegin", at + 1)) {
        numbers.push_back(e[at].substr(e[at].find('=') + 1) + " " + e[at + 1]);
        EXPECT_EQ(e[at + 2], "AdvanceToNextStop");
        EXPECT_EQ(e[at + 3], "ParagraphNumberEnd");
    }
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"1 \"1.\"", "2 \"1.1.\"", "2 \"1.2.\"", "1 \"2.\""}));
}

TEST_F(Generated, ABookmarkBeginsBeforeItsFirstCharacterAndEndsBeforeTheOneBehindIt) {
    Converted c = Run("bookmarks");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> e = BodyEntries(c);
    int begin = Find(e, "CrossReference kind=01 what=0 bookmark=\"Bkm1\" result=\"?\"");
    int end = Find(e, "CrossReference kind=02 what=0 bookmark=\"Bkm1\" result=\"?\"");
    ASSERT_GT(begin, 0);
    EXPECT_EQ(e[begin - 1], "\"0123456789\"");
    EXPECT_EQ(e[begin + 1], "\"ABCDE\"");
    EXPECT_EQ(end, begin + 2);
    EXPECT_EQ(e[end + 1], "\"FGHIJ\"");
}

TEST_F(Generated, ABookmarkWithAnEmptyNameStillMarksItsText) {
    Converted c = Run("bookmark_unnamed");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> e = BodyEntries(c);
    int begin = Find(e, "CrossReference kind=01 what=0 bookmark=\"\" result=\"?\"");
    ASSERT_GT(begin, 0);
    EXPECT_EQ(e[begin - 1], "\"Before\"");
    EXPECT_EQ(e[begin + 1], "\"inside\"");
}

TEST_F(Generated, AListRestartsAfterAnUnnumberedParagraph) {
    Converted c = Run("numbering");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    EXPECT_EQ(Count(e,
                    "NumberingDefinition levels=1 start[1]=1 before[1]=\"\" style[1]=0 "
                    "zero[1]=0 after[1]=\".\""),
              1);
    std::vector<std::string> numbers;
    for (int at = Find(e, "ParagraphNumberBegin level=1"); at >= 0;
         at = Find(e, "ParagraphNumberBegin", at + 1))
        numbers.push_back(e[at + 1] + e[Find(e, "\"", at + 2)]);
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"\"1.\"\"First item.\"", "\"2.\"\"Second item.\"",
                                        "\"3.\"\"Third item.\"", "\"1.\"\"A new first item.\""}));
}

TEST_F(Generated, InlinePicturesAndEmbeddedObjects) {
    // Unconverted ("/G1"), so that the kinds show.
    Converted c = Run("pictures", {"/G1"});
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    // The metafile's bytes behind its 58-byte header; mx 500 halves the width.
    const std::string metafile =
        "010009000003110000000000050000000000"  // the header
        "050000000C02A005400B"                  // the window extent
        "030000000000";                         // the end record
    int first = Find(e, "PictureHeader");
    ASSERT_GE(first, 0);
    EXPECT_EQ(e[first],
              "PictureHeader kind=1 value1=0 value2=0 value3=0 width=1440 height=1440 "
              "goal_width=2880 goal_height=1440");
    std::string data;
    for (const pvxdump::Entry& entry : c.parsed.entries)
        if (entry.is_record && entry.letters == "PCT" && data.empty())
            data = entry.params.back().bytes;
    EXPECT_EQ(data, metafile);
    // mm 99: a picture of a kind to be found.
    EXPECT_EQ(e[Find(e, "PictureHeader", first + 1)].rfind("PictureHeader kind=699 ", 0), 0u);
    // mm 8: a Macintosh picture behind a 512-byte preamble, from its size field on.
    int mac = Find(e, "MacintoshImage");
    ASSERT_GE(mac, 0);
    EXPECT_EQ(e[mac].rfind("MacintoshImage zero=0 top=0 left=0 bottom=72 right=144 count=0 "
                           "byte[1]=00 byte[2]=2A byte[3]=00",
                           0),
              0u)
        << e[mac];
    // mm 98: the linked file's name.
    EXPECT_TRUE(Holds(e, "PictureFile file=\"C:\\\\PICS\\\\LINKED.BMP\""));

    Converted o = Run("objects", {"/G1"});
    ASSERT_EQ(o.result, 0);
    std::vector<std::string> objects = BodyEntries(o);
    // 2880 x 1440 at scales of 500 and 1000 thousandths.
    EXPECT_EQ(Count(objects,
                    "PictureHeader kind=1 value1=0 value2=0 value3=0 width=1440 "
                    "height=1440 goal_width=2880 goal_height=1440"),
              1);
    // The object whose storage is missing writes nothing.
    EXPECT_EQ(Count(objects, "PictureHeader"), 1);
    EXPECT_EQ(Count(objects, "PictureData"), 1);
    EXPECT_TRUE(Holds(objects, "\"One without its storage: .\""));
}

// The shown size is the goal size at the scale, to the nearest twip: 655 thousandths of 700
// twips are 458.5, which rounds to 459.
TEST_F(Generated, APicturesScaledSizeIsRoundedToTheNearestTwip) {
    Converted c = Run("picture_scaled", {"/G1"});
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_TRUE(Holds(BodyEntries(c),
                      "PictureHeader kind=1 value1=0 value2=0 value3=0 width=459 height=459 "
                      "goal_width=700 goal_height=700"))
        << c.listing;
}

TEST_F(Generated, FilesNamedOutsideTheDocumentsFolderStayUnread) {
    // The document lies in a folder of its own; the file it names with ".." beside it, and
    // /etc/passwd, are never read, not even with "/GRER" (a picture's bytes inline).
    ASSERT_TRUE(MakeDocs(dir_, {"include_outside"}));
    std::string folder = dir_.File("documents");
    ASSERT_TRUE(hosttest::RunProgram("/bin/mkdir", {folder}).status == 0);
    std::string doc = folder + "/include_outside.doc";
    ASSERT_EQ(std::rename(dir_.File("include_outside.doc").c_str(), doc.c_str()), 0);
    testfiles::WriteFile(dir_.File("outside.txt"), "OUTSIDE-SECRET-BYTES\n");
    Converted c = Convert(doc, dir_, {"/GRER"});
    EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << c.result;
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_EQ(c.bytes.find("OUTSIDE-SECRET"), std::string::npos);
    EXPECT_EQ(c.bytes.find("root:"), std::string::npos);
    EXPECT_EQ(CountRecords(c, "PictureFileData"), 0);
    EXPECT_EQ(CountRecords(c, "IncludeFile"), 0);
    // Each picture is a reference to the name as the document gives it; each included text
    // is the result Word stored.
    EXPECT_EQ(CountRecords(c, "PictureFile"), 2);
    std::string text = PlainText(c);
    EXPECT_NE(text.find("Text the text Word showed."), std::string::npos) << text;
    EXPECT_NE(text.find("Text shown as well."), std::string::npos) << text;
}

TEST_F(Generated, TheWholeStructureIsInTheStream) {
    Converted c = Run("structure");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    EXPECT_TRUE(Holds(Between(e, "HeaderBegin", "HeaderFooterEnd"), "\"The header text\""));
    EXPECT_TRUE(Holds(Between(e, "FootnoteBegin", "FootnoteEnd"), "\"Note text.\""));
    EXPECT_GE(Find(e, "PageNumber"), 0);
    std::vector<std::string> table = Between(e, "ColumnsBegin", "ColumnsEnd");
    EXPECT_EQ(Count(table, "TableRow cells=2"), 1);
    EXPECT_EQ(Count(table, "TableCell"), 2);
    EXPECT_TRUE(Holds(table, "\"Cell one\"") && Holds(table, "\"Cell two\""));
    EXPECT_GE(Find(e, "CrossReference kind=00 what=0 bookmark=\"Target\" result=\"1\""), 0);
    int begin = Find(e, "CrossReference kind=01 what=0 bookmark=\"Target\"");
    int end = Find(e, "CrossReference kind=02 what=0 bookmark=\"Target\"");
    ASSERT_GT(begin, 0);
    EXPECT_EQ(e[begin + 1], "\"target\"");
    EXPECT_EQ(end, begin + 2);
}

TEST_F(Generated, LettersOfAFontsOwnCharacterSet) {
    // Czech in a Central European font arrives as its letters (Latin-2 where Windows Latin 1
    // lacks them); Russian in a Cyrillic font has no code page in the intermediate format and
    // is left out with warning 12, its guillemets kept; nothing comes out as Latin 1 letters
    // of the bytes.
    Converted c = Run("charsets");
    EXPECT_EQ(c.result, 12);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> p = Paragraphs(PlainText(c));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0],
              "Czech: P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD "
              "k\xC5\xAF\xC5\x88.");
    EXPECT_EQ(p[1], "Russian: \xC2\xAB\xC2\xBB.");
    EXPECT_EQ(p[2], "Western: caf\xC3\xA9.");
}

TEST_F(Generated, ADrawnObjectIsAFramedPictureAndAFramePerTextBox) {
    Converted c = Run("drawn_object");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    EXPECT_EQ(Count(e, "FrameBegin"), 3);
    EXPECT_EQ(Count(e, "FrameEnd"), 3);
    int object = Find(e, "FrameBegin");
    EXPECT_EQ(e[object].rfind("FrameBegin kind=00 anchor=1 vertical_align=4 horizontal_align=4 "
                              "horizontal_reference=0 wrap=0 width=2000 height=0 horizontal=100 "
                              "vertical=200 border_top=30 ",
                              0),
              0u)
        << e[object];
    EXPECT_TRUE(Holds(Between(e, "FrameBegin", "FrameEnd"),
                      "PictureHeader kind=622 value1=0 "
                      "value2=0 value3=0 width=0 height=0 "
                      "goal_width=0 goal_height=0"));
    // The boxes at their place inside the object, each with its text.
    int first = Find(e, "FrameBegin", object + 1);
    EXPECT_EQ(e[first].rfind("FrameBegin kind=00 anchor=1 vertical_align=4 horizontal_align=4 "
                             "horizontal_reference=0 wrap=0 width=800 height=0 horizontal=110 "
                             "vertical=220 ",
                             0),
              0u)
        << e[first];
    EXPECT_TRUE(Holds(Between(e, "FrameBegin", "FrameEnd", first), "\"Box one\""));
    EXPECT_TRUE(Holds(Between(e, "FrameBegin", "FrameEnd", first + 1), "\"Box two\""));
}

TEST_F(Generated, TheTextAfterADrawnObjectHasItsParagraphsStyleAgain) {
    // The boxes' text ends its own styles, and with them the anchoring paragraph's: the text
    // after the object begins that style again, and the boxes begin left-aligned.
    Converted c = Run("drawn_object_styled");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> e = BodyEntries(c);
    auto justification_at = [&](int at) {
        std::string in_force = "none";
        for (int i = 0; i < at; ++i) {
            const std::string& r = e[static_cast<size_t>(i)];
            if (r.rfind("Justify", 0) == 0) in_force = r.substr(0, r.find(' '));
        }
        return in_force;
    };
    const int box = Find(e, "\"Box two\"");
    const int after = Find(e, "\".\"", box);
    ASSERT_GT(box, 0) << c.listing;
    ASSERT_GT(after, box) << c.listing;
    EXPECT_EQ(justification_at(box), "JustifyLeft") << c.listing;
    EXPECT_EQ(justification_at(after), "JustifyFull") << c.listing;
    const int style = Find(e, "NamedFormatBegin name=\"Body\"", box);
    EXPECT_TRUE(style > box && style < after) << c.listing;
}

TEST_F(Generated, SubdocumentsAreIncludesNamedAsTheDocumentNamesThem) {
    Converted c = Run("master");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> e = BodyEntries(c);
    // The first stands where the second paragraph begins.
    int first = Find(e, "IncludeFile file=\"chapter1.doc\"");
    ASSERT_GT(first, 0);
    EXPECT_LT(Find(e, "\"A master document.\""), first);
    EXPECT_GT(Find(e, "\"Its second part.\""), first);
    // A name outside the document's folder is written as it stands, and nothing is read.
    EXPECT_GT(Find(e, "IncludeFile file=\"/etc/passwd\""), first);
    EXPECT_EQ(c.bytes.find("root:"), std::string::npos);
}

}  // namespace
}  // namespace doctest
