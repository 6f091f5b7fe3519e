// The document the Tarnly Pro writer puts together: its head in the fixed order, the sections
// built from records, and what the reader takes back from all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "test_filter.h"
#include "writer/layouts.h"
#include "writer/queue_text.h"
#include "writer/sections.h"
#include "writer/writer_state.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using tnytest::Count;
using tnywtest::Begin;
using tnywtest::ReadBack;
using tnywtest::Stream;
using tnywtest::Write;

// Lines of the head: each its TABs, its text and CR LF.
std::string Lines(int level, std::initializer_list<std::string> texts) {
    // An empty text still gives a line: at level 0 a bare CR LF, at level 1 a TAB and CR LF. The
    // sections rely on this for their blank fields.
    std::string out;
    for (const std::string& t : texts)
        out += std::string(static_cast<size_t>(level), '\t') + t + "\r\n";
    return out;
}

// Each value gets a line of its own through Lines, so the long tables below can be written as
// plain numbers. NumberLines(2, {1, 720}) is two TABs, "1", CR LF, two TABs, "720", CR LF.
std::string NumberLines(int level, std::initializer_list<long> values) {
    std::string out;
    for (long v : values)
        out += Lines(level, {std::to_string(v)});
    return out;
}

// The "[lay]" section of the layout every document has.
std::string DefaultLayout() {
    // The count before a run of stops must agree with the pairs behind it. In the [rght] part the
    // 5 after 1440 and 10800 is followed by five pairs, from 1, 720 to 1, 5760; the header frame
    // has one pair, 3, 9360, and the footer frame two. A changed stop therefore means changing
    // both the count and the pair.
    return Lines(0, {"[lay]"}) + Lines(1, {"Standard", "513", "[rght]"}) +
           NumberLines(2, {15840, 12240, 1, 1440, 1440, 1, 1440, 1440, 0,    1, 0,    1, 1,   2, 1,
                           1440,  10800, 5, 1,    720,  1, 1440, 1,    2880, 1, 4320, 1, 5760}) +
           Lines(1, {"[hrght]", "[lyfrm]"}) +
           NumberLines(2, {1, 11200, 0, 0, 12240, 1440, 0, 1, 3}) + Lines(2, {"1 0 0 0 0 0 0"}) +
           NumberLines(2, {0, 0, 1}) + Lines(1, {"[frmlay]"}) +
           NumberLines(2, {1440, 12240, 1, 1440, 72, 1,    792,   1440, 0, 1,
                           0,    1,     1, 0,    1,  1440, 10800, 1,    3, 9360}) +
           Lines(1, {"[txt]"}) + Lines(0, {">"}) + Lines(1, {"[frght]", "[lyfrm]"}) +
           NumberLines(2, {1, 13248, 0, 14400, 12240, 15840, 0, 1, 3}) +
           Lines(2, {"1 0 0 0 0 0 0"}) + NumberLines(2, {0, 0, 2}) + Lines(1, {"[frmlay]"}) +
           NumberLines(2, {15840, 12240, 1, 1440, 720,  1,     14472, 1440, 0,    1, 0,
                           1,     1,     0, 1,    1440, 10800, 2,     2,    4680, 3, 9360}) +
           Lines(1, {"[txt]"}) + Lines(0, {">", "[elay]"});
}

// Kind 2 begins an endnote; any other value begins a footnote. The caller adds the note's text and
// its FootnoteEnd.
std::string Note(int kind) {
    return Stream::Record(c::FootnoteBegin, {kind == 2 ? "02" : "00", "00", "01"});
}

// The whole document is compared byte for byte, so a change to any fixed part of the head shows up
// here first.
TEST(TarnlyWriterDocument, AnEmptyStreamGivesTheHeadAndTheDefaultLayout) {
    // No [tag], [desc], [fopts] or [lnopts] is expected, because nothing in the stream asks for
    // one. The blank line after [sty] belongs to that section, and the CR LF and ">" behind [edoc]
    // are all that an empty body leaves.
    const std::string expected = Lines(0, {"[ver]"}) + Lines(1, {"4"}) + Lines(0, {"[sty]", ""}) +
                                 DefaultLayout() + Lines(0, {"[l1]"}) + Lines(1, {"0"}) +
                                 Lines(0, {"[edoc]"}) + "\r\n>";
    // A stream with no bytes at all and one with only its beginning must give the same document.
    for (const std::string& stream : {std::string(), Begin().bytes()}) {
        tnywtest::Written w = Write(stream);
        EXPECT_EQ(w.result, 0);
        EXPECT_EQ(w.document, expected);
    }
    // The smallest document the writer makes must also be one the reader accepts without a
    // complaint.
    tnytest::Converted back = ReadBack(Write(""));
    EXPECT_EQ(back.result, 0);
    EXPECT_TRUE(back.problems.empty());
}

// The margins before the first text are the layout's, and indents are measured from them, in
// the body and in notes alike; wider margins inside the text wait for the next page.
TEST(TarnlyWriterDocument, TheFirstMarginsAreTheLayoutsAndIndentsKeepToThem) {
    // The last two fields are the new left and right margins, 1800 and 10440. They come before any
    // text, so they go into the layout and leave nothing in the body.
    const std::string margins =
        Stream::Record(c::LeftRightMargins, {"13", "72", "13", "72", "1800", "10440"});
    // The first line moves from 1800 to 2160, which is 360 past the left margin; that is the 360
    // in each <:I0,360,0,0> below.
    const std::string first_line = Stream::Record(c::FirstLineIndent, {"0", "3", "1800", "2160"});
    // The same indent record is used in the body, in a note and after a second margin record that
    // moves the left margin to 1440. Measured from that new margin the last indent would be 720,
    // so the three equal indents below show that the layout's 1800 stays the base.
    const std::string stream =
        Begin().bytes() + margins + first_line + Stream().Text("first").Par().Text("note").bytes() +
        Note(0) + first_line + Stream().Text("in the note").Rec(c::FootnoteEnd).Par().bytes() +
        Stream::Record(c::LeftRightMargins, {"13", "72", "10", "72", "1440", "10440"}) +
        first_line + Stream().Text("later").Par().bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    // Both side margins come out as 1800: the left one directly, the right one as the page width
    // of 12240 less 10440. The last two numbers are the column's own left and right ends.
    EXPECT_NE(w.head.find(Lines(1, {"[rght]"}) +
                          NumberLines(2, {15840, 12240, 1, 1800, 1440, 1, 1440, 1800, 0, 1, 0, 1, 1,
                                          2, 1, 1800, 10440})),
              std::string::npos)
        << w.head;
    EXPECT_EQ(w.body,
              "<:I0,360,0,0>first\r\n\r\nnote<:F\r\n@Footnote@<:I0,360,0,0>in the note\r\n>\r\n\r\n"
              "<:I0,360,0,0>later\r\n\r\n");
    // The two margin positions come back exactly, 1800 and 10440, while the second and fourth
    // fields come back as 73 where 72 went in.
    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(back.all.find("<LeftRightMargins 13,73,13,73,1800,10440>"), std::string::npos)
        << back.all;
}

TEST(TarnlyWriterDocument, TheHeadSectionsStandInTheirOrder) {
    // The records are given in another order than the head needs: the summary before the line
    // numbering, the style after both, and the endnote behind body text. The writer must therefore
    // hold back what it gathers and set out the sections in their own order.
    const std::string stream = Begin()
                                   .Rec(c::DocumentSummary, {"Subject"})
                                   .Rec(c::LineNumbering, {"00", "00", "80", "06"})
                                   .bytes() +
                               Stream::Record(c::NamedFormatDefinition, {"Plain", "1"}) +
                               Stream().Text("Note").bytes() + Note(2) +
                               Stream().Text("end").Rec(c::FootnoteEnd).Par().bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    size_t at = 0;
    for (const char* section :
         {"[ver]", "[sty]", "[fopts]", "[lnopts]", "[desc]", "[tag]", "[lay]", "[l1]", "[edoc]"}) {
        // The search starts at the section found before, so a section that stands too early counts
        // as missing. The check has to stop the test, because a failed find would leave no usable
        // place to go on from.
        const size_t found = w.document.find(std::string(section) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << section << " in order\n" << w.document;
        at = found;
    }
}

TEST(TarnlyWriterDocument, NoteAndLineNumberingOptions) {
    // Only a document whose first note is an endnote gets this section; the two note cases below
    // hold the same pair of notes in opposite order to show that the first one decides.
    const std::string endnote = Lines(0, {"[fopts]"}) + Lines(1, {"1", "1", "0", "0"});
    // The checks after the loop pick cases by position, 0 for the endnote and 3 for line numbering
    // 0xC0, so a new case belongs at the end of the table or those indexes must change with it.
    const struct {
        const char* what;
        std::string stream;
        std::string section;  // "" when the head has none
    } cases[] = {
        {"first note an endnote",
         Begin().bytes() + Note(2) + Stream().Rec(c::FootnoteEnd).bytes() + Note(0) +
             Stream().Rec(c::FootnoteEnd).bytes(),
         endnote},
        {"first note a footnote",
         Begin().bytes() + Note(0) + Stream().Rec(c::FootnoteEnd).bytes() + Note(2) +
             Stream().Rec(c::FootnoteEnd).bytes(),
         ""},
        {"line numbering 0x80", Begin().Rec(c::LineNumbering, {"00", "00", "80"}).bytes(),
         Lines(0, {"[lnopts]"}) + "\t3\r\n\r\n\t1\r\n"},
        {"line numbering 0xC0", Begin().Rec(c::LineNumbering, {"00", "00", "C0"}).bytes(),
         Lines(0, {"[lnopts]"}) + "\t130\r\n\r\n\t1\r\n"},
        {"line numbering 0xA0", Begin().Rec(c::LineNumbering, {"00", "00", "A0"}).bytes(),
         Lines(0, {"[lnopts]"}) + "\t19\r\n\r\n\t1\r\n"},
        {"the last record counts",
         Begin()
             .Rec(c::LineNumbering, {"00", "00", "80"})
             .Rec(c::LineNumbering, {"00", "00", "00"})
             .bytes(),
         ""},
    };
    for (const auto& k : cases) {
        tnywtest::Written w = Write(k.stream);
        EXPECT_EQ(w.result, 0) << k.what;
        // The part up to the first style or layout section is what these options can change. Cases
        // with notes have a [tag] section and the others do not; a find that fails gives npos, the
        // largest value, so the smaller of the two is still the right cut.
        const std::string head =
            w.head.substr(0, std::min(w.head.find("[tag]"), w.head.find("[lay]")));
        // Comparing for equality, not searching, is what lets an empty section prove that the head
        // has neither [fopts] nor [lnopts].
        EXPECT_EQ(head, Lines(0, {"[ver]"}) + Lines(1, {"4"}) + Lines(0, {"[sty]", ""}) + k.section)
            << k.what;
    }
    // The reader takes the line numbering back as it went in.
    tnytest::Converted back = ReadBack(Write(cases[3].stream));
    EXPECT_NE(back.all.find("<LineNumbering 00,00,C1,06>"), std::string::npos) << back.all;
    back = ReadBack(Write(cases[0].stream));
    EXPECT_NE(back.all.find("<FootnoteBegin 02,"), std::string::npos) << back.all;
}

TEST(TarnlyWriterDocument, TheSummaryHasTwentyLinesAndAClosingOne) {
    // The two records together stand for one accented letter, and the document must have it once,
    // as <\i>, not once for each record.
    const std::string accented = Stream::Record(c::CodePageCharacter, {"819", "E9"}) +
                                 Stream::Record(c::ExtendedCharacter, {"82"});
    // The fields are put together raw because the third one has records inside it. The literals
    // are split after each \x1f because a hex escape takes in every hex digit that follows: the A
    // of Author or the C of Caf would otherwise become part of it.
    const std::string stream = Begin()
                                   .Raw(c::DocumentSummary,
                                        "Subject <1>\x1f"
                                        "Author\x1f"
                                        "Caf" +
                                            accented + "\x1f")
                                   .Rec(c::DocumentSummary, {"Second summary"})
                                   .Text("x")
                                   .Par()
                                   .bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    // In the document's text a "<" is doubled and a ">" is written <;>, so "<1>" becomes "<<1<;>".
    std::string expected =
        Lines(0, {"[desc]"}) + Lines(1, {"Subject <<1<;>", "Author", "Caf<\\i>"});
    // Three fields were given, so 17 empty lines fill the section up to its 20. The line with "1"
    // then closes it.
    for (int i = 0; i < 17; ++i)
        expected += Lines(1, {""});
    expected += Lines(1, {"1"});
    // With [lay] directly behind it, the section can have no line too many, and no style section
    // stands between.
    EXPECT_NE(w.head.find(expected + "[lay]"), std::string::npos) << w.head;
    // The second summary record neither adds a section nor replaces the first one's fields.
    EXPECT_EQ(Count(w.document, "[desc]"), 1);

    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(back.all.find("<DocumentSummary Subject <1>,Author,Caf"), std::string::npos)
        << back.all;
}

TEST(TarnlyWriterDocument, AStyleDefinitionAndWhatTheReaderTakesFromIt) {
    const std::string fonts =
        Stream::Record(c::FontTable, {"2", "3", "00", "0", "Arial", "0", "1", "Courier", "0"});
    // Each code before NamedFormatOffCodes has its place in the style: the font's 480 and the
    // colour's 255 under [fnt], centring as the 4 under [algn], the indent as 2160 less 1440,
    // which is 720, and the spacing of 120 and 240 under [spc]. The two tab stops end the style as
    // 1, 720 for L and 3, 2880 for R.
    const std::string codes =
        Stream::Record(c::FontChange, {"10", "0", "5", "1", "480", "Courier"}) +
        Stream::Record(c::ColorOn, {"12", "255", "0", "0"}) + Stream::Record(c::JustifyCenter) +
        Stream::Record(c::BoldOn) + Stream::Record(c::Indent, {"10", "15", "1440", "2160"}) +
        Stream::Record(c::SpaceBefore, {"120", "0"}) + Stream::Record(c::SpaceAfter, {"240", "1"}) +
        Stream::Record(c::LineSpacing, {"2", "3", "0"}) +
        Stream::Record(c::TabStopScale, {"00", "2", "720", "2880", "L", "R"}) +
        Stream::Record(c::NamedFormatOffCodes) + Stream::Record(c::BoldOff);
    // The definition is built raw, since its last field is itself a run of records. The literal is
    // split before the 3 because \x1f3 would be read as a single hex escape.
    const std::string stream = Begin().bytes() + fonts +
                               Stream()
                                   .Raw(c::NamedFormatDefinition,
                                        "Quote\x1f"
                                        "3\x1f" +
                                            codes)
                                   .bytes() +
                               Stream()
                                   .Rec(c::NamedFormatBegin, {"Quote", "3"})
                                   .Rec(c::NamedFormatCodesEnd)
                                   .Text("quoted")
                                   .Par()
                                   .bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    // The style's name stands twice, at its start and again behind [nfmt], where the number of tab
    // stops and the stops themselves follow it.
    const std::string tag = Lines(0, {"[tag]"}) + Lines(1, {"Quote", "0", "[fnt]"}) +
                            Lines(2, {"Courier", "480", "255", "49152"}) + Lines(1, {"[algn]"}) +
                            NumberLines(2, {4, 1, 720, 0, 0}) + Lines(1, {"[spc]"}) +
                            NumberLines(2, {34, 720, 1, 120, 240, 1, 100}) + Lines(1, {"[brk]"}) +
                            NumberLines(2, {36}) + Lines(1, {"[line]"}) +
                            NumberLines(2, {8, 0, 1, 0, 1, 1, 1, 10, 10, 1}) +
                            Lines(1, {"[spec]"}) +
                            Lines(2, {"0", "0", "", "0", "1", "0", "0", "0", "0", "0"}) +
                            Lines(1, {"[nfmt]"}) + Lines(2, {"280", "1", "2", ".", ",", "$"}) +
                            Lines(1, {"Quote", "2", "1", "720", "3", "2880", "0"});
    // Looking for the style together with the [lay] behind it shows that Quote is the only style
    // written.
    EXPECT_NE(w.head.find(tag + "[lay]"), std::string::npos) << w.head;
    EXPECT_EQ(w.body, "@Quote@quoted\r\n\r\n");

    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_TRUE(back.problems.empty());
    // The parts are looked for in the definition alone, because codes of the same kind in the body
    // would otherwise hide a style that had lost them.
    const std::string definition = tnytest::FirstRecord(back.all, "NamedFormatDefinition");
    for (const char* part : {"Quote", "Courier", "<JustifyCenter>", "<SpaceBefore 120,0>",
                             "<SpaceAfter 240,1>", "<ColorOn"}) {
        EXPECT_NE(definition.find(part), std::string::npos) << part << "\n" << definition;
    }
    EXPECT_NE(back.body.find("<NamedFormatBegin Quote,"), std::string::npos) << back.body;
    // Bold is the text's, not the style's.
    EXPECT_EQ(definition.find("<BoldOn>"), std::string::npos) << definition;
}

TEST(TarnlyWriterDocument, StyleNamesAsTheReaderLooksThemUp) {
    // A definition with a name and a level but no codes is enough here, as only the names matter.
    auto definition = [](const std::string& name) {
        return Stream::Record(c::NamedFormatDefinition, {name, "1"});
    };
    // The paragraph refers to its style by the full name, while the head has it cut to "A rather
    // long", 13 characters. The writer must shorten both in the same way, or the reader would not
    // find the style the paragraph names.
    const std::string stream = Begin().bytes() + definition("Body Text") +
                               definition("A rather long style name") +
                               Stream()
                                   .Rec(c::NamedFormatBegin, {"A rather long style name", "2"})
                                   .Rec(c::NamedFormatCodesEnd)
                                   .Text("long")
                                   .Par()
                                   .Rec(c::NamedFormatBegin, {"Body Text", "1"})
                                   .Rec(c::NamedFormatCodesEnd)
                                   .Text("plain")
                                   .Par()
                                   .bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    EXPECT_NE(w.head.find(Lines(1, {"Body Text"})), std::string::npos);
    EXPECT_NE(w.head.find(Lines(1, {"A rather long"})), std::string::npos);
    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    // "Body Text" is the document's default: no second one is added.
    EXPECT_EQ(Count(back.all, "<NamedFormatDefinition"), 2) << back.all;
    EXPECT_NE(back.body.find("<NamedFormatBegin A rather long,"), std::string::npos) << back.body;
    EXPECT_NE(back.body.find("<NamedFormatBegin Body Text,"), std::string::npos) << back.body;
}

TEST(TarnlyWriterDocument, NotesTakeTheFootnoteStyleDefinedOnce) {
    // The stream defines no style at all, so the Footnote style in the head is one the writer adds
    // by itself, and the second note must reuse it.
    const std::string two_notes = Begin().Text("a").bytes() + Note(0) +
                                  Stream().Text("one").Rec(c::FootnoteEnd).Text("b").bytes() +
                                  Note(0) + Stream().Text("two").Rec(c::FootnoteEnd).Par().bytes();
    tnywtest::Written w = Write(two_notes);
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Count(w.head, "\tFootnote\r\n"), 2);  // its name line and the one behind [nfmt]
    // What sets the footnote style apart is this <*:> and the 256 further down; in the Quote style
    // above those two lines are empty and 0.
    EXPECT_NE(w.head.find(Lines(2, {"0", "0", "<*:>", "0", "1", "0", "256", "0"})),
              std::string::npos)
        << w.head;
    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_EQ(Count(back.body, "<FootnoteBegin"), 2);
    EXPECT_NE(tnytest::PlainText(back).find("one"), std::string::npos);

    // A document's own "Footnote" style is the one notes take.
    tnywtest::Written own = Write(
        Begin().bytes() + Stream::Record(c::NamedFormatDefinition, {"Footnote", "4"}) +
        Stream().Text("a").bytes() + Note(0) + Stream().Text("n").Rec(c::FootnoteEnd).bytes());
    // A single [tag] shows that no second Footnote style was added beside the document's own,
    // which still receives the <*:> that notes need.
    EXPECT_EQ(Count(own.head, "[tag]"), 1);
    EXPECT_NE(own.head.find("<*:>"), std::string::npos);
}

TEST(TarnlyWriterDocument, TextsOpenAtTheEndAreClosedThere) {
    const std::string header = Stream::Record(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"});
    // Neither the note nor the header begun inside it has an end record, so two texts are open
    // when the stream stops.
    const std::string stream = Begin().Text("a").bytes() + Note(0) +
                               Stream().Text("in the note").bytes() + header +
                               Stream().Text("in the header").bytes();
    tnywtest::Written w = Write(stream);
    // The unfinished texts are reported with 5 and a reason, but the document is still written
    // whole: the reader takes it back with 0 and no problems, and both texts are in it.
    EXPECT_EQ(w.result, 5);
    ASSERT_FALSE(w.reasons.empty());
    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_TRUE(back.problems.empty());
    const std::string text = tnytest::PlainText(back);
    EXPECT_NE(text.find("in the note"), std::string::npos) << back.all;
    EXPECT_NE(back.all.find("in the header"), std::string::npos) << back.all;
}

TEST(TarnlyWriterDocument, AnEndClosesTheTextsOpenInsideIt) {
    const std::string header = Stream::Record(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"});
    const std::string end = Stream::Record(c::HeaderFooterEnd, {"2", "00", "0"});
    // A note begun in a header ends with it; its own end, when it comes, is passed over.
    const std::string stream = Begin().bytes() + header + "head" + Note(0) + "note" + end +
                               Stream().Rec(c::FootnoteEnd).Text("body").Par().bytes();
    tnywtest::Written w = Write(stream);
    EXPECT_EQ(w.result, 0);
    // The header's end first closes the note, which gives the first ">", and then the header,
    // which gives the second. The late FootnoteEnd adds nothing, so "body" follows directly.
    EXPECT_EQ(w.body, "<:H<*->\r\nhead<:F\r\n@Footnote@note\r\n>\r\n\r\n>\r\nbody\r\n\r\n");
    // And a header begun in a note ends with the note.
    const std::string crossed = Begin().Text("a").bytes() + Note(0) + "note" + header + "head" +
                                Stream().Rec(c::FootnoteEnd).Text("body").Par().bytes() + end;
    w = Write(crossed);
    EXPECT_EQ(w.result, 0);
    // Here the header's text is set behind the note's closing ">", not inside the note, and the
    // HeaderFooterEnd at the very end of the stream leaves no trace.
    EXPECT_EQ(w.body, "a<:F\r\n@Footnote@note\r\n>\r\n<:H<*->\r\nhead\r\n\r\n>\r\nbody\r\n\r\n");
    tnytest::Converted back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(tnytest::PlainText(back).find("body"), std::string::npos);
}

TEST(TarnlyWriterDocument, HeadersNestedBeyondTenLevelsStayInTheTextAroundThem) {
    const std::string header = Stream::Record(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"});
    const std::string end = Stream::Record(c::HeaderFooterEnd, {"2", "00", "0"});
    // Twelve headers are opened one inside the other, level0 to level11, and then closed with
    // twelve ends. The first ten fill the limit, so level10 and level11 are the ones that get no
    // header of their own.
    std::string stream = Begin().bytes();
    for (int i = 0; i < 12; ++i)
        stream += header + "level" + std::to_string(i) + " ";
    for (int i = 0; i < 12; ++i)
        stream += end;
    stream += Stream().Text("after").Par().bytes();
    tnywtest::Written w = Write(stream);
    // Going past the limit is reported with 12, yet no text is dropped.
    EXPECT_EQ(w.result, 12);
    EXPECT_EQ(Count(w.body, "<:H<*->"), 10);
    tnytest::Converted back = ReadBack(w);
    EXPECT_TRUE(back.result == 0 || back.result == 12) << back.result;
    EXPECT_TRUE(back.problems.empty());
    // Finding "level10 level11" as one piece shows that the refused header between them left
    // nothing in the text.
    for (const char* text : {"level0", "level10 level11", "after"})
        EXPECT_NE(back.all.find(text), std::string::npos) << text << "\n" << back.all;
}

// The reader takes back from the written document what went into the writer.
TEST(TarnlyWriterDocument, TheReaderTakesBackWhatWentIn) {
    const std::string header = Stream::Record(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"});
    // The text holds the signs that have a meaning of their own in the document, "<", ">", "[" and
    // "@", and one paragraph begins with "@", the place where a style name such as @Quote@ would
    // stand.
    const std::string stream =
        Begin().bytes() + header +
        Stream().Text("Running head").Rec(c::HeaderFooterEnd, {"2", "04", "0"}).bytes() +
        Stream()
            .Rec(c::JustifyCenter)
            .Text("Title")
            .Par()
            .Rec(c::JustifyLeft)
            .Text("Plain <signs> [and] @ats, ")
            .Rec(c::BoldOn)
            .Text("bold")
            .Rec(c::BoldOff)
            .Text(" and ")
            .Rec(c::ItalicOn)
            .Text("italic")
            .Rec(c::ItalicOff)
            .Par()
            .Text("@ first")
            .Rec(c::Indent, {"10", "15", "1440", "2160"})
            .Par()
            .Text("A note")
            .bytes() +
        Note(0) +
        Stream()
            .Text("Note text")
            .Rec(c::FootnoteEnd)
            .Text(" and a mark")
            .Rec(c::MarkedTextBegin, {"01", "Entry"})
            .Rec(c::MarkedTextEnd, {"01"})
            .Rec(c::CrossReference, {"01", "1", "place"})
            .Rec(c::PageNumber)
            .Rec(c::RedlineOn)
            .Text("added")
            .Rec(c::RedlineOff)
            .Par()
            .bytes();
    tnywtest::Written w = Write(stream);
    ASSERT_EQ(w.result, 0);
    tnytest::Converted back = ReadBack(w);
    ASSERT_EQ(back.result, 0) << w.document;
    // The message is only built when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(back.problems.empty()) << back.problems.front();
    const std::string text = tnytest::PlainText(back);
    // The line ends inside these texts check that the paragraphs end where they did, not only that
    // the words are there.
    for (const char* t :
         {"Title\n", "Plain <signs> [and] @ats, bold and italic\n", "@ first\n", "A note"}) {
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    }
    // Whole runs such as <BoldOn>bold<BoldOff> show that each toggle stands right at its text.
    // Records whose fields may come back different or longer are matched by their beginning only.
    for (const char* r : {"<JustifyCenter>", "<BoldOn>bold<BoldOff>", "<ItalicOn>italic<ItalicOff>",
                          "<HeaderBegin", "Running head", "<FootnoteBegin", "Note text",
                          "<MarkedTextBegin 01,Entry>", "<CrossReference 01,1,place,",
                          "<PageNumber>", "<RedlineOn>added<RedlineOff>", "<Indent"}) {
        EXPECT_NE(back.all.find(r), std::string::npos) << r << "\n" << back.all;
    }
}

// The layout routines, in a run of their own: layouts cannot change through records yet.
TEST(TarnlyWriterDocument, LayoutsTheirSwitchesTabsAndFrames) {
    using namespace pvx::tarnly::writer;
    // ShortDecimal takes the value as unsigned 32 bits and keeps its last eight digits: -1 is
    // 4294967295, which leaves 94967295. FullDecimal keeps all ten, and FormatDecimal fills up
    // with zeros to the width given.
    EXPECT_EQ(ShortDecimal(-1), "94967295");
    EXPECT_EQ(ShortDecimal(123456789), "23456789");
    EXPECT_EQ(ShortDecimal(0), "0");
    EXPECT_EQ(FullDecimal(-1), "4294967295");
    EXPECT_EQ(FormatDecimal(1234, 8), "00001234");

    // The body runs as a function without captures, so everything it needs is made inside it. A
    // failed ASSERT leaves only this function, not the test around it.
    int result = testfilter::RunInside([](int, char**) {
        TarnlyWriter w;
        // No conversion sets up this state, so both queues are made by hand before the first
        // layout is created.
        w.text.paragraph = pvx::QueueNew(kQueueSize);
        w.layout_queue = pvx::QueueNew(kQueueSize);
        ASSERT_TRUE(CreateFirstLayout(w));
        // Reading empties the queue, so each check below sees only what was written since the one
        // before.
        auto paragraph = [&w] {
            std::string bytes;
            for (int b = pvx::QueueGet(w.text.paragraph); b != -1;
                 b = pvx::QueueGet(w.text.paragraph))
                bytes.push_back(static_cast<char>(b));
            return bytes;
        };

        // Before any body text a switch makes the layout the document starts with.
        StartLayout(w, false);
        EXPECT_EQ(w.layout_number, 1);
        EXPECT_EQ(paragraph(), "");
        w.body_text_seen = true;
        // Once body text has been seen, the same call makes a second layout and writes the switch
        // to it. Later layouts are named by their number, while the one at index 0 is named
        // Standard.
        StartLayout(w, false);
        EXPECT_EQ(paragraph(), "<:p</@>2>");
        SwitchLayout(w, 0, false);
        EXPECT_EQ(paragraph(), "<:p</@>Standard>");

        // Stops over two columns; one out of order and one too far out are left out.
        PageLayout& two = w.layouts[0];
        // The first column ends at 4000, so 720 belongs to it and 5000 to the second. Then 4500 is
        // dropped for lying before 5000, and 40000 is dropped although it lies inside the second
        // column's 50000, so the column's end is not the only limit on a stop.
        two.column_count = 2;
        two.columns[0].end = 4000;
        two.columns[1].end = 50000;
        const int32_t positions[] = {720, 5000, 4500, 40000};
        w.state.tab_count = 4;
        for (int i = 0; i < 4; ++i) {
            w.state.tab_positions[static_cast<size_t>(i)] = positions[i];
            w.state.tab_kinds[static_cast<size_t>(i)] = 1;
        }
        LayoutTabs(w, 0);
        EXPECT_EQ(two.columns[0].tab_count, 1);
        EXPECT_EQ(two.columns[1].tab_count, 1);
        EXPECT_EQ(two.columns[1].tabs[0].position, 5000);

        // The header and footer frames follow the margins.
        PageLayout narrow;
        // Unequal margins keep the two frames apart in the check. From 720 the header frame gets
        // 36, a twentieth, and 396, which is half the margin plus that 36.
        narrow.top_margin = 720;
        narrow.bottom_margin = 1000;
        narrow.columns[0] = {1440, 10800, 0, {}};
        WriteLayout(w, narrow, 1);
        std::string section;
        for (int b = pvx::QueueGet(w.layout_queue); b != -1; b = pvx::QueueGet(w.layout_queue))
            section.push_back(static_cast<char>(b));
        EXPECT_NE(section.find(NumberLines(2, {720, 12240, 1, 1440, 36, 1, 396, 1440})),
                  std::string::npos)
            << section;
        // From the bottom margin of 1000 the footer frame gets 500, its half, and 14890, which is
        // 15840 less 1000 plus a twentieth, 50.
        EXPECT_NE(section.find(NumberLines(2, {15840, 12240, 1, 1440, 500, 1, 14890, 1440})),
                  std::string::npos)
            << section;
        // The layout passed as index 1 is named 2, as in the switch above. That the queue begins
        // with it also shows that the earlier calls put nothing there.
        EXPECT_EQ(section.rfind("[lay]\r\n\t2\r\n", 0), 0u) << section;  // its name
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
