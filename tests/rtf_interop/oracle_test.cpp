// The suite's own readers: what it takes from a flat OpenDocument file, and which
// differences the expectations cover. A fault here would hide faults of the conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparison.h"
#include "odf_reading.h"

namespace {

using interop::Cover;
using interop::Difference;
using interop::Expected;
using interop::Kind;
using interop::Variant;
using Items = std::vector<std::string>;

// The prefixes matter here and the namespaces do not: their URIs are dummies and fo is not
// declared at all, so the reader has to match names such as fo:font-weight as written. Sub has no
// formatting of its own and gets bold only through its parent Heading.
constexpr char kFlat[] = R"(<?xml version="1.0"?>
<office:document xmlns:office="o" xmlns:style="s" xmlns:text="t" xmlns:table="b" xmlns:draw="d">
 <office:styles>
  <style:style style:name="Heading" style:family="paragraph">
   <style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Sub" style:family="paragraph" style:parent-style-name="Heading"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="I" style:family="text">
   <style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="N" style:family="text">
   <style:text-properties fo:font-weight="normal"/></style:style>
  <style:style style:name="H" style:family="text">
   <style:text-properties text:display="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="A"><style:header><text:p>Head &amp; more</text:p></style:header>
   <style:footer><text:p>Page <text:page-number>3</text:page-number></text:p></style:footer>
   <style:footer-left><text:p>Foot</text:p></style:footer-left></style:master-page>
  <style:master-page style:name="B"><style:header><text:p>Head &amp; more</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:sequence-decls><text:sequence-decl text:name="Figure"/></text:sequence-decls>
  <text:h text:style-name="Sub">Title <text:span text:style-name="N">plain</text:span><text:span text:style-name="H"> hidden</text:span></text:h>
  <text:p>a<text:s text:c="3"/>b<text:tab/>c&#x141;<text:span text:style-name="I">it</text:span>x<!-- c -->
   <text:note text:note-class="endnote"><text:note-citation>i</text:note-citation>
    <text:note-body><text:p>One</text:p><text:p>two</text:p></text:note-body></text:note></text:p>
  <text:p>   </text:p>
  <table:table><table:table-row>
   <table:table-cell><text:p>x<text:note><text:note-body><text:p>n</text:p></text:note-body></text:note></text:p><text:p>y</text:p></table:table-cell>
   <table:table-cell/>
  </table:table-row></table:table>
  <text:p><draw:frame><draw:image/><draw:image/></draw:frame></text:p>
 </office:text></office:body>
</office:document>
)";

// One reading of kFlat is checked list by list, so a text that lands in the wrong list fails
// twice: missing in one, extra in another.
TEST(RtfInteropOracle, FlatOdfReadsTextEmphasisCellsNotesAndPageTexts) {
    interop::OdfReading r;
    ASSERT_TRUE(interop::ReadFlatOdf(kFlat, r));
    // The three blanks of text:s and the tab each collapse to one blank, and &#x141; becomes the
    // two UTF-8 bytes C5 81. The hidden span, the XML comment and the note leave nothing behind.
    // The paragraph of blanks and the one with only a picture give no entry, and the cells'
    // paragraphs x and y are not repeated here.
    EXPECT_EQ(r.paragraphs, (Items{"Title plain", "a b c\xC5\x81itx"}));
    // Bold through the parent style, cancelled by a span; a word that changes emphasis
    // inside is two.
    EXPECT_EQ(r.emphasis, (Items{"[b]Title plain", "a b c\xC5\x81 [i]it x"}));
    // The self-closed second cell still gives an entry, an empty one, so an entry's position tells
    // which cell it came from. The note inside the first cell does not leak into "x y".
    EXPECT_EQ(r.cells, (Items{"x y", ""}));
    // The endnote's citation "i" is left out and its two paragraphs are joined. The note in the
    // cell has no text:note-class, so it reads with the plain "note: " in front.
    EXPECT_EQ(r.notes, (Items{"endnote: One two", "note: n"}));  // each once
    // Pages A and B have the same header, which appears once. The left-page footer counts as a
    // footer like the other, the page number 3 reads as "#", and &amp; is decoded. Sorting puts
    // "Foot" before "Page #".
    EXPECT_EQ(r.headers_footers, (Items{"footer: Foot", "footer: Page #", "header: Head & more"}));
    EXPECT_EQ(r.images, (Items{"image"}));  // the second image replaces the first

    // In turn: an end tag that does not match, an attribute value without its closing quote, an
    // element left open, an end tag without a start, and a comment that never ends and so swallows
    // the </a>.
    for (const char* broken : {"<a><b></a>", "<a x=\"1></a>", "<a>", "</a>", "<a><!-- </a>"}) {
        interop::OdfReading ignored;
        EXPECT_FALSE(interop::ReadFlatOdf(broken, ignored)) << broken;
    }
}

// Alignment and widow control come from the paragraph's own style, then its parents, then
// the default paragraph style; a text style of the same name does not count.
constexpr char kFormats[] = R"(<?xml version="1.0"?>
<office:document>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:widows="2" fo:orphans="2"/></style:default-style>
  <style:default-style style:family="table"/>
  <style:style style:name="Standard" style:family="paragraph">
   <style:paragraph-properties fo:text-align="justify"/></style:style>
  <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center" fo:widows="0"/></style:style>
  <style:style style:name="Heading_20_2" style:family="paragraph" style:parent-style-name="Heading"/>
  <style:style style:name="End" style:family="paragraph" style:parent-style-name="Loop"/>
  <style:style style:name="Loop" style:family="paragraph" style:parent-style-name="End"/>
  <style:style style:name="Standard" style:family="text">
   <style:paragraph-properties fo:text-align="end"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Heading_20_2">
   <style:paragraph-properties fo:widows="3"/></style:style>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="start"/></style:style>
  <style:style style:name="P3" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="end" fo:widows="0"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:h text:style-name="P1">One two three four five six seven</text:h>
  <text:p text:style-name="Heading_20_2">Sub | heading</text:p>
  <text:p text:style-name="P2">Left</text:p>
  <text:p text:style-name="P3">Right</text:p>
  <text:p text:style-name="Standard">Plain</text:p>
  <text:p text:style-name="Standard"> </text:p>
  <text:p text:style-name="Loop">Looped</text:p>
  <text:p>None</text:p>
  <table:table><table:table-row><table:table-cell>
   <text:p text:style-name="Heading">In a cell</text:p></table:table-cell></table:table-row></table:table>
 </office:text></office:body>
</office:document>
)";

// Each property climbs the chain on its own. P1 sets widows to 3 itself but finds centre two steps
// up, in Heading; Heading_20_2 takes both centre and widows 0 from Heading. Loop and End name each
// other as parent, so the climb has to notice a circle and fall back to the default style, which
// has widows 2 and no alignment, read as left.
TEST(RtfInteropOracle, ParagraphFormatsResolveThroughTheStyleChain) {
    interop::OdfReading r;
    ASSERT_TRUE(interop::ReadFlatOdf(kFormats, r));
    // The seven-word heading is cut to six words, and the paragraph holding one blank gives no
    // entry. "Plain" is justified, which shows that the text style also named Standard, with its
    // "end", was passed over.
    EXPECT_EQ(r.paragraph_formats,
              (Items{"One two three four five six | centre | widow control",
                     "Sub | heading | centre | no widow control", "Left | left | widow control",
                     "Right | right | no widow control", "Plain | justified | widow control",
                     "Looped | left | widow control", "None | left | widow control",
                     "cell: In a cell | centre | no widow control"}));
    // The paragraph's own text holds " | ", so the two formatting fields have to be cut off from
    // the end of the entry; a cut at the first separator would leave only "Sub".
    EXPECT_EQ(interop::ParagraphFormatText(r.paragraph_formats[1]), "Sub | heading");
    // The other kinds read as they did.
    EXPECT_EQ(r.paragraphs.size(), 7u);
    EXPECT_EQ(r.cells, (Items{"In a cell"}));

    // Only paragraphs both readings hold are compared; the rest is the paragraphs' affair.
    interop::OdfReading source, ours;
    // "Kept" differs in alignment, "Gone" stands only on this side, "New" only on the other, and
    // "Same" is equal. Just the first may be reported.
    source.paragraph_formats = {"Kept | centre | widow control", "Gone | left | widow control",
                                "Same | left | no widow control"};
    ours.paragraph_formats = {"Kept | left | widow control", "New | right | widow control",
                              "Same | left | no widow control"};
    // The kind is asked for by name because Compare without a list leaves it out, as the last
    // check of this test shows.
    const std::vector<Difference> found = interop::Compare(source, ours, {Kind::kParagraphFormat});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(interop::Describe(found[0]),
              "paragraph format \"Kept | centre | widow control\" became \"Kept | left | widow "
              "control\"");
    EXPECT_TRUE(interop::Compare(source, ours).empty());  // not among the kinds of every suite
}

// The first half fixes how Compare pairs entries and how Describe words them; the second runs
// Covers over a table of single differences.
TEST(RtfInteropOracle, DifferencesPairAndExpectationsCoverOnlyTheirKind) {
    interop::OdfReading source, ours;
    // "two" and "1. two" stand between equal neighbours, so they must pair as one change and not
    // as a loss plus an addition.
    source.paragraphs = {"one", "two", "three"};
    ours.paragraphs = {"one", "1. two", "three"};
    // Swapped cells count as one difference, marked "out of order", since no text was lost.
    source.cells = {"a", "b"};
    ours.cells = {"b", "a"};
    source.notes = {"footnote: n"};
    ours.images = {""};
    std::vector<Difference> found = interop::Compare(source, ours);
    // The size is asserted first because the lines below index into found. The order is
    // paragraphs, cells, notes, pictures.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(interop::Describe(found[0]), "paragraph \"two\" became \"1. two\"");
    EXPECT_EQ(interop::Describe(found[1]), "table cell \"a\" became \"out of order: b\"");
    EXPECT_EQ(interop::Describe(found[2]), "note lost: \"footnote: n\"");
    EXPECT_EQ(interop::Describe(found[3]), "picture added: \"\"");

    // A list label covers "1. " or a single bullet in front of unchanged text, but not two
    // bullets, a longer text or a lost paragraph. For letters outside the Windows set, the first
    // letter may turn into "L" or "?" or vanish, while the second, which the set has, must
    // survive; a paragraph may be lost whole only if it has no other letters.
    const struct {
        Cover cover;
        // Most rows leave out the last member and take its default; only losses and additions name
        // it. The byte strings are split before "dz" because a hex escape would take the "d" as
        // one more digit.
        Difference d;
        bool covered;
    } cases[] = {
        {Cover::kListLabel, {Kind::kParagraphs, "two", "1. two"}, true},
        {Cover::kListLabel, {Kind::kParagraphs, "two", "\xE2\x80\xA2 two"}, true},
        {Cover::kListLabel, {Kind::kParagraphs, "two", "\xE2\x80\xA2 \xE2\x80\xA2two"}, false},
        {Cover::kListLabel, {Kind::kParagraphs, "two", "long label two"}, false},
        {Cover::kListLabel, {Kind::kParagraphs, "two", "", Difference::kLost}, false},
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs,
          "\xC5\x81\xC3\xB3"
          "dz",
          "L\xC3\xB3"
          "dz"},
         true},
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs,
          "\xC5\x81\xC3\xB3"
          "dz",
          "?\xC3\xB3"
          "dz"},
         true},
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs,
          "\xC5\x81\xC3\xB3"
          "dz",
          "\xC3\xB3"
          "dz"},
         true},
        // Letters of the Windows set must come back as they were.
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs,
          "\xC5\x81\xC3\xB3"
          "dz",
          "Lodz"},
         false},
        {Cover::kLettersOutsideWindowsSet, {Kind::kParagraphs, "Lodz", "Lod"}, false},
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs, "\xE3\x83\x86\xE3\x82\xB9", "", Difference::kLost},
         true},
        {Cover::kLettersOutsideWindowsSet,
         {Kind::kParagraphs, "\xE3\x83\x86 x", "", Difference::kLost},
         false},
        {Cover::kEmptyAdded, {Kind::kParagraphs, "", "", Difference::kAdded}, true},
        {Cover::kEmptyAdded, {Kind::kParagraphs, "", "", Difference::kLost}, false},
        {Cover::kAll, {Kind::kCells, "a", "b"}, false},  // another kind
        {Cover::kSourceContaining, {Kind::kParagraphs, "a | left", "a | right"}, true},
        {Cover::kSourceContaining, {Kind::kParagraphs, "a | right", "a | left"}, false},
        {Cover::kOursContaining, {Kind::kParagraphs, "a | right", "a | left"}, true},
        {Cover::kOursContaining, {Kind::kParagraphs, "a | left", "a | right"}, false},
    };
    for (const auto& c : cases) {
        // Only the two containing covers get a text to look for. With "| left", the change from "a
        // | left" to "a | right" is covered when the source is searched and not when ours is.
        const char* text = c.cover == Cover::kSourceContaining || c.cover == Cover::kOursContaining
                               ? "| left"
                               : "";
        // The expectation is for paragraphs in each case, so the row with a cell difference must
        // be refused even under kAll.
        const Expected e{"doc", Variant::kEither, Kind::kParagraphs, c.cover, text, "why"};
        EXPECT_EQ(interop::Covers(e, c.d), c.covered) << interop::Describe(c.d);
    }
}

}  // namespace
