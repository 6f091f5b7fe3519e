// Headers, footers, page-number headers, footnotes and endnotes.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A header (or footer) with its text: the begin record as the RTF reader writes it (aligned
// left unless said), the end record with the selection.
Stream Header(Stream s, const std::string& text, const std::string& selection,
              int code = HeaderBegin, const std::string& alignment = "1", bool first = false) {
    // The alignment is the fifth value of the begin record. The stream is taken and returned by
    // value, so calls can be nested: the inner header is written first and the outer one is added
    // behind it.
    s.Rec(code, {"04", "2", "13", "72", alignment, "3", "1800", "10440"}).Text(text);
    // The fourth value "1" of the end record makes this the text of the first page, which comes
    // out as \headerf with \titlepg. The selection is known only here, after the text.
    if (first) return s.Rec(HeaderFooterEnd, {"2", selection, "240", "1"});
    return s.Rec(HeaderFooterEnd, {"2", selection, "240"});
}

// Selection "04" is every page, "10" the even and "09" the odd pages. An even-page header writes
// \facingp and an empty \headerr along with its \headerl; the odd text then follows as a second
// \headerr. Each text gets a \par although the stream has none. A header with neither text nor
// selected pages leaves nothing, not even a \pard, and an end without its begin is ignored.
TEST(RtfWriterHeaders, HeadersAndFootersByPage) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"every page, centred", Header(Stream(), "Head", "04", HeaderBegin, "0").Text("x"),
         "\\pard {\\header \\plain \\fs24 \\pard \\qc Head\\par \r\n}\\pard x"},
        {"a footer aligned left", Header(Stream(), "Foot", "06", FooterBegin).Text("x"),
         "\\pard {\\footer \\plain \\ql \\fs24 \\pard Foot\\par \r\n}x"},
        {"even and then odd pages", Header(Header(Stream(), "Even", "10"), "Odd", "09").Text("x"),
         "\\pard \\facingp {\\headerl \\plain \\ql \\fs24 \\pard Even\\par \r\n}{\\headerr \\par }"
         "{\\headerr \\plain \\ql \\fs24 \\pard Odd\\par \r\n}x"},
        {"a first page and every page",
         Header(Header(Stream(), "First", "04", HeaderBegin, "1", true), "All", "04").Text("x"),
         "\\pard \\titlepg {\\headerf \\plain \\ql \\fs24 \\pard First\\par \r\n}"
         "{\\header \\plain \\ql \\fs24 \\pard All\\par \r\n}x"},
        {"an empty one of a source never set",
         Stream()
             .Rec(HeaderBegin, {"04", "2", "13", "72", "1"})
             .Rec(HeaderFooterEnd, {"2", "00", "240"}),
         ""},
        {"an end without its header", Stream().Text("x").Rec(HeaderFooterEnd, {"2", "04"}),
         "\\pard x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

TEST(RtfWriterHeaders, AnEveryPageTextFillsTheSidesOfFacingPages) {
    // An every-page header, then an even-page one: the odd pages keep the every-page text.
    Stream s = Header(Header(Stream(), "All", "04"), "Even", "10");
    // The text makes the section one with content behind its headers.
    s.Text("x");
    const std::string body = BodyOf(s);
    EXPECT_NE(body.find("{\\header \\plain \\ql \\fs24 \\pard All\\par \r\n}"), std::string::npos)
        << body;
    // The every-page \header is already written when the even-page one arrives, so a new section
    // starts.
    const size_t section = body.find("\\sect \\sectd ");
    ASSERT_NE(section, std::string::npos) << body;
    // Searching from the section break on makes sure that "All" is repeated there as \headerr.
    // Without the copy the odd pages would lose their text once \facingp is set.
    EXPECT_NE(body.find("\\facingp {\\headerl \\plain \\ql \\fs24 \\pard Even\\par \r\n}"
                        "{\\headerr \\plain \\ql \\fs24 \\pard All\\par \r\n}",
                        section),
              std::string::npos)
        << body;
    // A second every-page header in one section starts a new one.
    Stream twice = Header(Header(Stream(), "One", "04"), "Two", "04");
    // "One" and "Two" claim the same pages, and a section holds a single \header, so the second
    // goes into a section of its own.
    twice.Text("x");
    EXPECT_NE(BodyOf(twice).find("}\\sect \\sectd "), std::string::npos) << BodyOf(twice);
}

// The second value of the record is the position: "6" gives a centred footer, "3" a header aligned
// right, and "0" a header without \chpgn, which leaves the page without a number.
TEST(RtfWriterHeaders, PageNumbersAtTheTopOrBottom) {
    struct Case {
        const char* position;
        std::string body;
    } cases[] = {
        {"6", "{\\footer \\qc \\chpgn \\par \\pard }"},
        {"3", "{\\header \\qr \\chpgn \\par \\pard }"},
        {"0", "{\\header \\par \\pard }"},
    };
    for (const auto& c : cases) {
        Stream s;
        s.Rec(PageNumberPosition, {"0", c.position});
        EXPECT_EQ(BodyOf(s), "\\pard " + c.body) << c.position;
    }
    // Inside a header only the page number is written.
    Stream inside;
    // Position "2" has no effect here. The number takes the place where the record stands, after
    // "Page ", and the header keeps its own \ql.
    inside.Rec(HeaderBegin, {"04", "2", "13", "72", "1"})
        .Text("Page ")
        .Rec(PageNumberPosition, {"0", "2"})
        .Rec(HeaderFooterEnd, {"2", "04"});
    EXPECT_EQ(BodyOf(inside),
              "\\pard {\\header \\plain \\ql \\fs24 \\pard Page \\chpgn \\par \r\n}");
}

// A footnote as the RTF reader writes it.
Stream Note(Stream s, const std::string& kind, int number, const std::string& text) {
    // The number travels as a high and a low part: 5 becomes "0" and "5", and 300 would become "1"
    // and "44". Kind "00" is a footnote and "02" an endnote.
    return s
        .Rec(FootnoteBegin, {kind, std::to_string(number >> 8), std::to_string(number & 255), "00",
                             "02", "00", "02", "01", "FF", "13", "72", "8D"})
        .Text(text)
        .Rec(FootnoteEnd);
}

// \ftnstart5 appears because the first note is not numbered 1. At level 1 the endnotes are
// footnotes moved by \enddoc, which is written once, ahead of the first. Level 2 instead marks the
// note itself with \ftnalt and announces the kind with \aenddoc and \fet2. The plain note has no
// placement words and no \pard inside, and an end without its note leaves no trace.
TEST(RtfWriterNotes, FootnotesAndEndnotes) {
    struct Case {
        const char* name;
        Stream in;
        std::string version;
        std::string body;
    } cases[] = {
        {"a first footnote numbered 5", Note(Stream().Text("a"), "00", 5, "n").Text("b"), "1",
         "\\pard a\\ftnbj \\ftnstart5 {\\up6 \\chftn {\\footnote \\plain {\\up6 \\chftn }\\fs24 "
         "\\pard n}}b"},
        {"two endnotes in order", Note(Note(Stream().Text("a"), "02", 1, "n"), "02", 2, "m"), "1",
         "\\pard a\\enddoc {\\up6 \\chftn {\\footnote \\plain {\\up6 \\chftn }\\fs24 \\pard n}}"
         "{\\up6 \\chftn {\\footnote \\plain {\\up6 \\chftn }\\fs24 \\pard m}}"},
        {"an endnote at level 2", Note(Stream().Text("a"), "02", 1, "n"), "2",
         "\\pard a\\ftnbj \\aenddoc \\fet2 {\\super \\chftn {\\footnote \\ftnalt \\plain "
         "{\\super \\chftn }\\fs24 \\pard n}}"},
        {"a plain note",
         Stream().Text("a").Rec(FootnoteBeginAlt, {"3"}).Text("n").Rec(FootnoteEndAlt), "1",
         "\\pard a{\\up6 \\chftn {\\footnote \\plain {\\up6 \\chftn }\\fs24 n}}"},
        {"an end without its note", Stream().Text("a").Rec(FootnoteEnd).Text("b"), "1",
         "\\pard ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in, c.version), c.body) << c.name;
}

TEST(RtfWriterNotes, ANoteDoesNotTakeTheAttributesAroundIt) {
    Stream s;
    s.Text("a").Rec(BoldOn).Rec(FontChange, {"10", "0", "10", "1", "200", "Helv"});
    // Note works on a copy, so its result must be assigned back or the note would be lost.
    s = Note(s, "00", 1, "n");
    s.Rec(BoldOff).Text("b");
    const std::string body = BodyOf(s, "1");
    // The note begins with \plain, which clears the bold, and then states the size and font again:
    // 200 becomes \fs20, and the font \f1. Only the bold is left outside.
    EXPECT_NE(body.find("{\\footnote \\plain {\\up6 \\chftn }\\fs20 \\f1 \\pard n}}"),
              std::string::npos)
        << body;
    // The bold of the text around it is in force after the note.
    EXPECT_NE(body.find("n}}\\plain \\fs20 \\f1 b"), std::string::npos) << body;
}

// The reference of a note raised in the text, as the reader writes LibreOffice's
// {\super \chftn{\*\footnote ...}}: the note's group gives the "\super" written before it
// back when it closes, so the reset after it must end that "\super" too, whatever reset the
// note itself wrote inside. LibreOffice loses the rest of the paragraph otherwise.
TEST(RtfWriterNotes, AScriptRaisedBeforeANoteIsEndedAfterIt) {
    // Turning bold off inside the note makes the note write a reset of its own. Closing an RTF
    // group restores what was in force when it opened, so that reset cannot end the \super around
    // the note.
    Stream s;
    s.Text("a")
        .Rec(SuperscriptOn)
        .Rec(FootnoteBegin,
             {"00", "00", "01", "00", "02", "00", "02", "01", "FF", "13", "72", "8D"})
        .Rec(BoldOn)
        .Text("bold")
        .Rec(BoldOff)
        .Rec(FootnoteEnd)
        .Rec(SuperscriptOff)
        .Text("b");
    const std::string body = BodyOf(s, "2");
    // The last "}}" closes the note and the group of its reference. Comparing all that follows
    // pins \nosupersub and \plain ahead of the "b".
    const size_t end = body.rfind("}}");
    ASSERT_NE(end, std::string::npos) << body;
    EXPECT_EQ(body.substr(end), "}}\\nosupersub \\plain b") << body;
}

// The last stream opens a header inside a header and ends just one of them, so a single end must
// not leave the other group open. The second opens a header after a complete one.
TEST(RtfWriterNotes, SubDocumentsWithoutTheirEndsAreClosed) {
    const Stream streams[] = {
        Stream().Text("a").Rec(FootnoteBegin, {"00", "0", "1"}).Text("open note"),
        Header(Stream(), "h", "04").Rec(HeaderBegin, {"04"}).Text("open header"),
        Stream().Rec(FooterBegin, {"04", "2", "13", "72", "1"}).Text("open footer"),
        Stream()
            .Rec(HeaderBegin, {"04"})
            .Rec(HeaderBegin, {"04"})
            .Text("x")
            .Rec(HeaderFooterEnd, {"2", "04"}),
    };
    for (const Stream& s : streams) {
        // Convert is called directly because both its result and the full RTF are needed; BodyOf
        // would give the cut part only.
        rtfwtest::Converted out = Convert(Stream().Source().bytes() + s.bytes());
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << out.rtf;
    }
}

}  // namespace
