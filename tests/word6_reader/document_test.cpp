// Whole conversions of generated documents by PVX49F, as a host runs it.
#include <gtest/gtest.h>

#include <algorithm>

#include "doc_support.h"
#include "host_process.h"

namespace doctest {
namespace {

// Records of a name behind the style definitions.
int BodyCount(const Converted& c, const std::string& name) {
    std::vector<std::string> lines = RecordLines(c);
    bool body = false;
    int n = 0;
    for (const std::string& l : lines) {
        body = body || l.rfind("NamedFormatBegin", 0) == 0;
        if (body && (l == name || l.rfind(name + " ", 0) == 0)) ++n;
    }
    return n;
}

bool Before(const Converted& c, const std::string& first, const std::string& second) {
    std::vector<std::string> lines = RecordLines(c);
    size_t a = lines.size(), b = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (a == lines.size() && lines[i].rfind(first, 0) == 0) a = i;
        if (a != lines.size() && lines[i].rfind(second, 0) == 0) {
            b = i;
            break;
        }
    }
    return a < b && b < lines.size();
}

TEST_F(Generated, ThreeParagraphsWithABoldRun) {
    Converted c = Run("three_paragraphs");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> lines = RecordLines(c);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "SourceFilterId filter=49");
    EXPECT_EQ(lines[1].rfind("DocumentSummary ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("FontTable count=4 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines.back(), "HardReturn");
    EXPECT_TRUE(Before(c, "BoldOn weight=500", "BoldOff"));
    EXPECT_EQ(BodyCount(c, "BoldOn"), 1);
    EXPECT_NE(c.listing.find("\"one bold run\""), std::string::npos);
    EXPECT_EQ(Paragraphs(PlainText(c)),
              (std::vector<std::string>{"The first paragraph of three.",
                                        "The second has one bold run in it.",
                                        "And the third ends the document."}));
    EXPECT_TRUE(c.left_behind.empty());
}

TEST_F(Generated, SummaryFieldsComeFromTheDocumentProperties) {
    Converted c = Run("three_paragraphs");
    std::string summary = FirstRecord(c, "DocumentSummary");
    EXPECT_NE(summary.find("author=\"make_doc\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("title=\"Generated document\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("created=\"Tuesday, May 14, 1996 9:30 am\""), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("revised=\"Wednesday, May 15, 1996 2:05 pm\""), std::string::npos);
    EXPECT_NE(summary.find("revision=3"), std::string::npos);
    // Without a list of last saves the file name is the source path in capitals.
    EXPECT_NE(summary.find("THREE_PARAGRAPHS.DOC\""), std::string::npos) << summary;
}

TEST_F(Generated, TheDefaultSectionsPageSetUp) {
    Converted c = Run("three_paragraphs");
    const char* kExpected[] = {
        "PageOrientation orientation=0",
        "PageWidth columns=85 twips=12240",
        "PageLength prev_lines=0 prev_text_lines=0 lines=66 text_lines=54 twips=15840 "
        "text_twips=12960",
        "TopMargin prev_lines=0 lines=6 twips=1440",
        "BottomMargin lines=6 twips=1440",
        "LeftRightMargins prev_left=0 prev_right=0 left=13 right=73 left_twips=1800 "
        "right_twips=10440",
        "HeaderMargin lines=3 twips=720",
        "FooterMargin lines=3 twips=720",
        "PageNumberStart prev_high=0 prev_low=0 high=0 low=1 style=0",
    };
    for (const char* line : kExpected) {
        std::string name(line, std::string(line).find(' '));
        EXPECT_EQ(FirstRecord(c, name), line);
    }
    EXPECT_EQ(CountRecords(c, "ColumnDefinition"), 0);
    EXPECT_TRUE(Before(c, "PageNumberStart", "Language language=1033"));
}

TEST_F(Generated, TwoColumnsWithHalfAnInchBetween) {
    Converted c = Run("columns");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(FirstRecord(c, "ColumnDefinition"),
              "ColumnDefinition flags=00 count=2 left[1]=13 right[1]=40 zero[1]=0 left[2]=45 "
              "right[2]=73 zero[2]=0 left_twips[1]=1800 right_twips[1]=5760 zero_twips[1]=0 "
              "left_twips[2]=6480 right_twips[2]=10440 zero_twips[2]=0");
    EXPECT_TRUE(Before(c, "ColumnDefinition", "ColumnsBegin"));
    EXPECT_TRUE(Before(c, "ColumnsBegin", "ColumnsEnd"));
    // The columns hold the last paragraph too: they end behind its mark, the stream's last
    // record.
    const std::vector<std::string> lines = RecordLines(c);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "HardReturn");
    EXPECT_EQ(lines.back(), "ColumnsEnd");
}

TEST_F(Generated, TheSecondSectionIsLandscape) {
    Converted c = Run("sections");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    std::vector<std::string> lines = RecordLines(c);
    size_t page_break = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "HardPageBreak") page_break = i;
    ASSERT_GT(page_break, 0u);
    std::vector<std::string> after(lines.begin() + static_cast<long>(page_break), lines.end());
    auto has = [&](const std::string& l) {
        return std::find(after.begin(), after.end(), l) != after.end();
    };
    EXPECT_TRUE(has("PageOrientation orientation=1"));
    EXPECT_TRUE(has("PageWidth columns=110 twips=15840"));
    EXPECT_TRUE(
        has("PageLength prev_lines=66 prev_text_lines=54 lines=51 text_lines=39 "
            "twips=12240 text_twips=9360"));
    EXPECT_EQ(Paragraphs(PlainText(c)).size(), 4u);
}

TEST_F(Generated, ALongSectionModifierListKeepsItsEnd) {
    // 280 bytes of modifiers: a count kept to 8 bits would lose the landscape behind them.
    Converted c = Run("long_section_modifiers");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(FirstRecord(c, "PageOrientation"), "PageOrientation orientation=1");
    EXPECT_EQ(FirstRecord(c, "PageWidth"), "PageWidth columns=110 twips=15840");
}

TEST_F(Generated, HeadingStylesAreDefinedWithoutTheirAliasAndMarked) {
    Converted c = Run("headings");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_NE(c.listing.find("NamedFormatDefinition name=\"heading 2\" number=3"),
              std::string::npos);
    EXPECT_EQ(c.listing.find("h2\""), std::string::npos);
    EXPECT_NE(c.listing.find("NamedFormatBegin name=\"heading 2\" number=3 kind=0"),
              std::string::npos);
    EXPECT_TRUE(Before(c, "MarkedTextBegin kind=02", "MarkedTextEnd kind=02"));
    EXPECT_TRUE(Before(c, "MarkedTextBegin kind=01", "MarkedTextEnd kind=01"));
}

TEST_F(Generated, RunsRepeatingTheirStylesFontOpenTheTextAsRunsWithout) {
    // Word 95 gives runs the font and size of their style again; the text opens in the
    // first character's font and size either way.
    Converted plain = Run("headings");
    Converted sized = Run("headings_sized");
    ASSERT_EQ(plain.result, 0);
    ASSERT_EQ(sized.result, 0);
    std::vector<std::string> a = RecordLines(plain), b = RecordLines(sized);
    const std::string summary = "DocumentSummary ";
    for (auto* lines : {&a, &b})
        lines->erase(std::remove_if(lines->begin(), lines->end(),
                                    [&](const std::string& l) { return l.rfind(summary, 0) == 0; }),
                     lines->end());
    EXPECT_EQ(a, b);
    const int opening = Find(a, "Language language=1033");
    ASSERT_GE(opening, 0);
    // The prologue's font is the heading's, before its style begins.
    const std::string& font = a[static_cast<size_t>(opening) + 1];
    EXPECT_EQ(font.rfind("FontChange ", 0), 0u) << font;
    EXPECT_NE(font.find("size_twips=300"), std::string::npos) << font;
}

TEST_F(Generated, ACharacterStyleWithoutASizeKeepsTheParagraphsSize) {
    // Normal is 12 points; the character style sets bold only, so neither its ranges nor the
    // paragraph marks after them change the size.
    Converted c = Run("char_style");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> body = BodyEntries(c);
    const int first = Find(body, "\"Plain \"");
    const int last = Find(body, "NamedFormatEnd name=\"Normal\"");
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    int bold = 0;
    for (int i = first; i < last; ++i) {
        const std::string& e = body[static_cast<size_t>(i)];
        EXPECT_EQ(e.rfind("FontChange", 0), std::string::npos) << e;
        bold += e == "BoldOn weight=500" ? 1 : 0;
    }
    EXPECT_EQ(bold, 2);
}

TEST_F(Generated, ARunThatTurnsBoldOffGivesBackOnlyTheStylesBold) {
    Converted c = Run("explicit_off");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> body = BodyEntries(c);
    // Under Normal, which has no bold, the text after the run stays plain.
    const int plain = Find(body, "\"Plain \"");
    const int after = Find(body, "\"not bold after.\"", plain);
    ASSERT_GE(plain, 0);
    ASSERT_GT(after, plain);
    EXPECT_EQ(body[static_cast<size_t>(plain) + 1], "BoldOff");
    // Under the bold heading the run's end turns bold back on.
    const int off = Find(body, "\"not bold\"", after);
    ASSERT_GT(off, after);
    EXPECT_EQ(body[static_cast<size_t>(off) + 1], "BoldOn weight=500");
    EXPECT_EQ(body[static_cast<size_t>(off) + 2], "\" bold again\"");
}

TEST_F(Generated, AccentedTextGoesOutAsWindowsCharacters) {
    Converted c = Run("accented");
    ASSERT_EQ(c.result, 0);
    EXPECT_NE(c.listing.find("CodePageCharacter code_page=819 char=E9"), std::string::npos);
    EXPECT_NE(c.listing.find("CodePageCharacter code_page=819 char=80"), std::string::npos);
    std::vector<std::string> p = Paragraphs(PlainText(c));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1],
              "\xE2\x80\x9CQuoted\xE2\x80\x9D text costs \xE2\x82\xAC"
              "5 \xE2\x80\x93 or \xC2\xA3"
              "5.");
}

TEST_F(Generated, FastSavedPiecesComeInTextOrder) {
    Converted c = Run("fast_saved");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(Paragraphs(PlainText(c)),
              (std::vector<std::string>{"Piece one comes first in the text.",
                                        "Piece two, in italics, comes second.",
                                        "Piece three is the third.", "Piece four ends the text."}));
    EXPECT_TRUE(Before(c, "ItalicOn", "ItalicOff"));
    EXPECT_TRUE(c.left_behind.empty());
}

TEST_F(Generated, AThousandPiecesComeInTextOrderWithTheirRuns) {
    // The pieces lie in the stream out of text order, so the character and paragraph runs
    // are looked up far from the last one found, across a run cache of many pages.
    ASSERT_TRUE(MakeDocs(dir_, {"pieces:1000"}));
    Converted c = Convert(dir_.File("pieces.doc"), dir_);
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    std::vector<std::string> p = Paragraphs(PlainText(c));
    ASSERT_EQ(p.size(), 1000u);
    for (int k : {0, 1, 2, 499, 998, 999})
        EXPECT_EQ(p[static_cast<size_t>(k)], "Piece " + std::to_string(k) + " of the text, " +
                                                 (k % 2 ? "some italics" : "plain words") +
                                                 " and its end.");
    EXPECT_EQ(CountRecords(c, "ItalicOn"), 500);
    EXPECT_TRUE(c.left_behind.empty());
}

TEST_F(Generated, IndentsInTheTabStopModel) {
    // Left indent 720 and first line -360 under a left margin of 1800: stops at 1800, 2160
    // and 2520, stepped up twice and back once.
    Converted c = Run("indents");
    ASSERT_EQ(c.result, 0);
    EXPECT_NE(c.listing.find("Indent old=13 new=15 old_twips=1800 new_twips=2160"),
              std::string::npos)
        << c.listing;
    EXPECT_NE(c.listing.find("Indent old=15 new=18 old_twips=2160 new_twips=2520"),
              std::string::npos);
    EXPECT_NE(c.listing.find("MarginRelease columns=3 twips=360 stop_twips=2160"),
              std::string::npos);
    // The paragraph codes proper, after IndentReset: two steps up, one back.
    std::vector<std::string> lines = RecordLines(c);
    auto reset = std::find(lines.begin(), lines.end(), "IndentReset");
    ASSERT_NE(reset, lines.end());
    std::vector<std::string> after(reset + 1, lines.end());
    int indents = 0, releases = 0;
    for (const std::string& l : after) {
        indents += l.rfind("Indent ", 0) == 0;
        releases += l.rfind("MarginRelease ", 0) == 0;
    }
    EXPECT_EQ(indents, 2);
    EXPECT_EQ(releases, 1);
}

TEST_F(Generated, CentredStyleThenALeftParagraphOfIt) {
    Converted c = Run("centre_then_left");
    ASSERT_EQ(c.result, 0);
    std::vector<std::string> lines = RecordLines(c);
    // The second paragraph's own left alignment closes the centring: JustifyLeft after the
    // first paragraph's end, and no JustifyCenter for the second.
    size_t first_end = 0, second_centre = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "HardReturn" && first_end == 0) first_end = i;
        if (first_end && i > first_end && lines[i] == "JustifyCenter") second_centre = i;
    }
    ASSERT_GT(first_end, 0u);
    EXPECT_EQ(second_centre, 0u);
    bool left_after = false;
    for (size_t i = first_end; i < lines.size() && !left_after; ++i)
        left_after = lines[i] == "JustifyLeft";
    EXPECT_TRUE(left_after);
    // Its end takes back no left alignment ahead of the style's end (whose off-codes give
    // the style's own): a writer would give it to the paragraph itself, whose mark comes
    // behind, as a property of its own.
    const std::vector<std::string> entries = BodyEntries(c);
    const int last = Find(entries, "\"This one of the same style");
    const int style_end = Find(entries, "NamedFormatEnd", last);
    ASSERT_GE(last, 0) << c.listing;
    ASSERT_GT(style_end, last) << c.listing;
    const int left = Find(entries, "JustifyLeft", last);
    EXPECT_TRUE(left == -1 || left > style_end) << c.listing;
}

TEST_F(Generated, SuperscriptAndColour) {
    Converted s = Run("superscript");
    EXPECT_EQ(FirstRecord(s, "SuperscriptOn"), "SuperscriptOn raise=120");
    EXPECT_TRUE(Before(s, "SuperscriptOn", "SuperscriptOff"));
    Converted c = Run("colour");
    EXPECT_EQ(FirstRecord(c, "ColorOn"),
              "ColorOn index=12 red=255 green=0 blue=0 extra1=0 extra2=0 extra3=0");
    EXPECT_TRUE(Before(c, "ColorOn", "ColorOff"));
}

TEST_F(Generated, ATabChangeWithLengthByte255IsSkippedByItsCounts) {
    // The paragraph's right alignment stands behind the tab change in the same group.
    Converted c = Run("tab_255");
    ASSERT_EQ(c.result, 0);
    EXPECT_GE(CountRecords(c, "FlushRightBegin"), 1);
    // The paragraph's two stops, then the default ones from 3600 on.
    EXPECT_NE(c.listing.find("TabStopScale kind=00 count=12 position[1]=1440 position[2]=2880 "
                             "position[3]=3600"),
              std::string::npos)
        << c.listing;
    EXPECT_TRUE(Before(c, "FlushRightBegin", "FlushRightEnd"));
}

// An indented paragraph's own stops stand in the last table before its text: the default
// stops of a style without stops would replace them, and a writer would lose them.
TEST_F(Generated, AnIndentedParagraphKeepsItsOwnTabStops) {
    Converted c = Run("indent_tabs");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    for (const char* text : {"\"Indented\"", "\"Plain\""}) {
        const size_t at = c.listing.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        const size_t table = c.listing.rfind("RUL TabStopScale", at);
        ASSERT_NE(table, std::string::npos) << text;
        const std::string ruler = c.listing.substr(table, c.listing.find('\n', table) - table);
        const std::string own = text[1] == 'I' ? "=2000" : "=3000";
        EXPECT_NE(ruler.find(own), std::string::npos) << text << ": " << ruler;
    }
}

// A page break inside a section is no paragraph end: the paragraph that holds it keeps its
// indent past it, and every paragraph ends with its own mark alone.
TEST_F(Generated, APageBreakInsideAParagraphEndsNoParagraph) {
    Converted c = Run("page_break");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_EQ(CountRecords(c, "HardReturn"), 4) << c.listing;
    EXPECT_EQ(CountRecords(c, "HardPageBreak"), 2) << c.listing;
    EXPECT_EQ(PlainText(c).back(), '\n');
    // Nothing between the break and the indented paragraph's text closes the indent.
    const size_t text = c.listing.find("\"After the break, on the second page.\"");
    const size_t brk = c.listing.rfind("HNP HardPageBreak", text);
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(brk, std::string::npos);
    EXPECT_EQ(c.listing.substr(brk, text - brk).find("IndentReset"), std::string::npos)
        << c.listing.substr(brk, text - brk);
    EXPECT_EQ(Paragraphs(PlainText(c)),
              (std::vector<std::string>{"Before the break.", "After the break, on the second page.",
                                        "The last paragraph."}));
}

TEST_F(Generated, ASingleParagraphMarkGivesPrologueAndEpilogueOnly) {
    Converted c = Run("single_mark");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty());
    EXPECT_EQ(PlainText(c), "\n");
    EXPECT_EQ(RecordLines(c).back(), "HardReturn");
}

TEST_F(Generated, EveryCharacterAttributeOnAndOff) {
    Converted c = Run("attributes");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    const std::pair<const char*, const char*> kPairs[] = {
        {"BoldOn weight=500", "BoldOff"},
        {"ItalicOn value=105", "ItalicOff"},
        {"StrikeoutOn character=\"-\"", "StrikeoutOff"},
        {"OutlineOn", "OutlineOff"},
        {"ShadowOn", "ShadowOff"},
        {"SmallCapsOn", "SmallCapsOff"},
        {"AllCapsOn", "AllCapsOff"},
        {"UnderlineMode prev_mode=2 mode=2", "UnderlineOff"},
        {"UnderlineMode prev_mode=2 mode=3", "UnderlineOff"},
        {"LetterSpacingOn direction=1 twips=40", "LetterSpacingOff"},
        {"LetterSpacingOn direction=0 twips=30", "LetterSpacingOff"},
        {"SubscriptOn lower=120", "SubscriptOff"},
        {"RedlineOn", "RedlineOff"},
        {"Language language=1031", "Language language=1033"},
    };
    for (const auto& [on, off] : kPairs)
        EXPECT_TRUE(Before(c, on, off)) << on;
    // Hidden and deleted text travel inside their records.
    EXPECT_NE(c.listing.find("HiddenText text=\"hidden\""), std::string::npos);
    EXPECT_NE(c.listing.find("DeletedText text=\"deleted\""), std::string::npos);
    // A font and a size change, and back.
    EXPECT_NE(c.listing.find("pitch=12 font=2 size_twips=200 face=\"Arial\""), std::string::npos)
        << c.listing;
    EXPECT_NE(c.listing.find("pitch=6 font=0 size_twips=360"), std::string::npos);
    EXPECT_EQ(Paragraphs(PlainText(c)).back(), "plain again");
}

TEST_F(Generated, ParagraphCodes) {
    Converted c = Run("paragraph_codes");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    for (const char* code :
         {"JustifyFull last_line=0", "KeepTogether", "KeepWithNext",
          "LineSpacing old=2 new=3 twips=360", "SpaceBefore twips=240 lines=1",
          "SpaceAfter twips=120 lines=1", "HardReturn spacing=1",
          "ParagraphBorder borders=1000 value1=0 value2=06 value3=00 value4=00 value5=00",
          "Shading kind=1 percent=10 colour=40", "Shading kind=1 percent=0 colour=00",
          "WidowOrphanOff", "RightIndent columns=10 twips=1440",
          "LeftRightMargins prev_left=13 prev_right=73 left=13 right=63 left_twips=1800 "
          "right_twips=9000"})
        EXPECT_NE(FirstRecord(c, std::string(code).substr(0, std::string(code).find(' '))), "")
            << code;
    for (const char* line :
         {"JustifyFull last_line=0", "LineSpacing old=2 new=3 twips=360",
          "ParagraphBorder borders=1000 value1=0 value2=06 value3=00 value4=00 value5=00",
          "Shading kind=1 percent=10 colour=40", "RightIndent columns=10 twips=1440"}) {
        std::vector<std::string> lines = RecordLines(c);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // The right indent is taken back after its paragraph.
    EXPECT_NE(c.listing.find("LeftRightMargins prev_left=13 prev_right=63 left=13 right=73"),
              std::string::npos);
}

TEST_F(Generated, SpecialCharactersAndCodePages) {
    Converted c = Run("specials");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    // Month name, day, year; hour and minute.
    EXPECT_NE(c.listing.find("DateTime picture=33 picture[1]=20 picture[2]=31 picture[3]=2C "
                             "picture[4]=34 picture[5]=20 picture[6]=00"),
              std::string::npos)
        << c.listing;
    EXPECT_NE(c.listing.find("DateTime picture=37 picture[1]=3A picture[2]=39 picture[3]=20 "
                             "picture[4]=00"),
              std::string::npos);
    for (const char* code : {"HardHyphen", "SoftHyphen", "HardSpace", "ColumnBreak"})
        EXPECT_EQ(CountRecords(c, code), 1) << code;
    // The Symbol font's character in code page 9998, MS LineDraw's in 437.
    EXPECT_NE(c.listing.find("CodePageCharacter code_page=9998 char=B7"), std::string::npos);
    EXPECT_NE(c.listing.find("ExtendedCharacter char=C4"), std::string::npos);
    EXPECT_TRUE(Before(c, "FontChange old_pitch=12 old_font=0 pitch=12 font=1",
                       "CodePageCharacter code_page=9998"));
    EXPECT_TRUE(Before(c, "CodePageCharacter code_page=9998",
                       "FontChange old_pitch=12 old_font=1 pitch=12 font=0"));

    Converted mac = Run("mac_text");
    ASSERT_EQ(mac.result, 0);
    EXPECT_NE(mac.listing.find("CodePageCharacter code_page=9999 char=8E"), std::string::npos);
}

TEST_F(Generated, AWhollyHiddenParagraphIsWrappedWithItsEnd) {
    Converted c = Run("hidden_paragraph");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_NE(c.listing.find("HiddenText text=\"A hidden paragraph.\\[HNL]\""), std::string::npos)
        << c.listing;
}

TEST_F(Generated, HiddenTextOpenedForTheLastMarkEndsWithTheText) {
    // The wrapper opens ahead of the hidden last paragraph, whose mark the walk never writes
    // (a fuzzer's find: the record was left without its end).
    Converted c = Run("hidden_last_mark");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    EXPECT_EQ(CountRecords(c, "HiddenText"), 1);
    EXPECT_EQ(Paragraphs(PlainText(c)).front(), "Visible before.");
}

TEST_F(Generated, TheLastParagraphKeepsItsWidowControlBehindAField) {
    // The main text's last paragraph does not take its widow control back, even where the
    // field it ends with left the stream elsewhere: a writer would give the paragraph the
    // off-code that comes ahead of its mark.
    Converted c = Run("widow_last_field");
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.listing;
    const std::vector<std::string> entries = BodyEntries(c);
    const int last = Find(entries, "\"Last kept result\"");
    ASSERT_GE(last, 0) << c.listing;
    EXPECT_EQ(Find(entries, "WidowOrphanOff", last), -1) << c.listing;
    EXPECT_EQ(entries.back(), "HardReturn");
}

TEST_F(Generated, ALongDocumentBreaksItsLinesAndPages) {
    // Many property pages, soft returns and soft page breaks from the compiled-in widths.
    ASSERT_TRUE(MakeDocs(dir_, {"big:0.1"}));
    Converted c = Convert(dir_.File("big.doc"), dir_);
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    EXPECT_GT(CountRecords(c, "SoftReturn"), 100);
    EXPECT_GT(CountRecords(c, "SoftPageBreak"), 5);
    EXPECT_GT(CountRecords(c, "BoldOn"), 100);
    EXPECT_GT(CountRecords(c, "ItalicOn"), 100);
    std::vector<std::string> p = Paragraphs(PlainText(c));
    ASSERT_GT(p.size(), 300u);
    EXPECT_EQ(p[0].rfind("0. lorem ipsum dolor", 0), 0u);
    EXPECT_TRUE(c.left_behind.empty());
}

// Documents refused before any output: the result, and no intermediate file and no
// temporary left.
struct Refused {
    const char* fixture;
    int result;
};
constexpr Refused kRefused[] = {
    {"wrong_ident", 9},
    {"dop_47", 9},
    {"encrypted", 15},
};

TEST_F(Generated, RefusedDocuments) {
    for (const Refused& r : kRefused) {
        Converted c = Run(r.fixture);
        EXPECT_EQ(c.result, r.result) << r.fixture;
        EXPECT_TRUE(c.bytes.empty()) << r.fixture;
        EXPECT_TRUE(c.left_behind.empty()) << r.fixture;
    }
    EXPECT_EQ(Run("dop_48").result, 0);
}

TEST_F(Generated, ACompoundFileWithoutAWordDocumentStream) {
    std::string tree = dir_.File("tree");
    ASSERT_EQ(hosttest::RunProgram("/bin/mkdir", {tree}).status, 0);
    testfiles::WriteFile(tree + "/Book", std::string(5000, 'x'));
    ASSERT_EQ(
        hosttest::RunProgram("/usr/bin/gsf", {"createole", dir_.File("book.doc"), "Book"}, tree)
            .status,
        0);
    Converted c = Convert(dir_.File("book.doc"), dir_);
    EXPECT_EQ(c.result, 9);
    EXPECT_TRUE(c.bytes.empty());
    // Not a compound file at all.
    testfiles::WriteFile(dir_.File("plain.doc"), "just text");
    EXPECT_EQ(Convert(dir_.File("plain.doc"), dir_).result, 9);
    EXPECT_EQ(Convert(dir_.File("missing.doc"), dir_).result, 1);
}

TEST_F(Generated, AnErrorInTheMiddleLeavesNoTemporary) {
    // The third paragraph holds a modifier no applier takes: the run ends with 9 after every
    // table cache was made.
    Converted c = Run("bad_modifier");
    EXPECT_EQ(c.result, 9);
    EXPECT_TRUE(c.left_behind.empty()) << c.left_behind.front();
    EXPECT_TRUE(c.bytes.empty());
}

TEST_F(Generated, APropertyPageBeyondTheStreamIsSkippedWithAWarning) {
    Converted c = Run("page_beyond");
    EXPECT_EQ(c.result, 5);
    EXPECT_EQ(Paragraphs(PlainText(c)).size(), 3u);
    EXPECT_EQ(BodyCount(c, "BoldOn"), 0);
}

TEST_F(Generated, ASectionTableLongerThanTheStreamIsCutToWhatItHolds) {
    // A length of almost 4 GB: the entries the stream holds are counted at once, not one by
    // one down from 268 million (a fuzzer's find: a unit that ran for seconds). Those entries
    // run on into the tables behind, whose bytes are no modifiers: the document is refused.
    Converted c = Run("section_table_huge");
    EXPECT_EQ(c.result, 9);
    EXPECT_TRUE(c.left_behind.empty()) << c.left_behind.front();
    EXPECT_TRUE(c.bytes.empty());
}

TEST_F(Generated, VlconvertTurnsAWordDocumentIntoRtf) {
    ASSERT_TRUE(MakeDocs(dir_, {"three_paragraphs"}));
    hosttest::Outcome o = hosttest::RunProgram(hosttest::BinDir() + "/vlconvert",
                                               {"three_paragraphs.doc", "three.rtf"}, dir_.path());
    EXPECT_EQ(o.status, 0) << o.err;
    std::string rtf = testfiles::ReadFile(dir_.File("three.rtf"));
    EXPECT_NE(rtf.find("\\b one bold run"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("And the third ends the document."), std::string::npos);
    // A file that only claims to be a Word document.
    testfiles::WriteFile(dir_.File("fake.doc"), "not really Word");
    o = hosttest::RunProgram(hosttest::BinDir() + "/vlconvert", {"fake.doc", "fake.rtf"},
                             dir_.path());
    EXPECT_EQ(o.status, 9) << o.err;
    EXPECT_FALSE(testfiles::Exists(dir_.File("fake.rtf")));
}

TEST_F(Generated, TextEqualsWhatLibreOfficeReads) {
    const std::vector<std::string> names = {"three_paragraphs", "headings",   "accented",
                                            "sections",         "fast_saved", "two_pieces"};
    ASSERT_TRUE(MakeDocs(dir_, names));
    std::vector<std::string> files;
    for (const std::string& n : names)
        files.push_back(dir_.File(n + ".doc"));
    std::map<std::string, std::string> lo = LibreOfficeTexts(files, dir_);
    if (lo.empty()) GTEST_SKIP() << Missing("soffice (LibreOffice)");
    for (const std::string& f : files) {
        Converted c = Convert(f, dir_);
        ASSERT_EQ(c.result, 0) << f;
        EXPECT_EQ(Paragraphs(PlainText(c)), Paragraphs(lo[f])) << f;
    }
}

}  // namespace
}  // namespace doctest
