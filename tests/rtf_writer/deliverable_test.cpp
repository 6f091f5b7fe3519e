// PVX19T as a host runs it: through pvxhost, alone and after PVX19F, and what LibreOffice
// reads from what it wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "intermediate.h"
#include "libreoffice.h"
#include "test_filter.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using testfilter::TempDir;

// Runs pvxhost to turn an intermediate file into RTF and returns its exit status, 0 being what the
// tests expect. The options -f and -o /DT are fixed here. Tests that need another variant, or no
// -f at all, build their own argument list, leave out -o /DT and write the intermediate file anew
// before each run.
int ToRtf(const std::string& intermediate, const std::string& target,
          const std::vector<std::string>& flags = {}) {
    // The flags go ahead of the "to" command: {"--repeat", "2"} gives "--repeat 2 to PVX19T in out
    // -f ... -o /DT".
    std::vector<std::string> args = flags;
    for (const char* a : {"to", "PVX19T"})
        args.push_back(a);
    args.push_back(intermediate);
    args.push_back(target);
    for (const char* a : {"-f", "Microsoft RTF (WinWord 6)", "-o", "/DT"})
        args.push_back(a);
    return hosttest::RunProgram(hosttest::Pvxhost(), args).status;
}

// Returns the exit status unjudged, because callers differ in what they accept: RoundTrips lets 5
// and 12 pass for corpus files, while the tests that write their own source insist on 0.
int FromRtf(const std::string& source, const std::string& intermediate) {
    return hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", source, intermediate})
        .status;
}

// Makes a text export comparable with a plain literal: a UTF-8 byte order mark at the front and
// line ends at the back go, so "\xEF\xBB\xBFHello\r\n" becomes "Hello". Line ends inside the text
// and trailing blanks stay.
std::string Trimmed(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text = text.substr(3);
    // The empty test has to come first: a text made of line ends alone shrinks to nothing, and
    // back() on an empty string is undefined.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A document that sets much of the writer's state and leaves some of it set at the end.
std::string RichStream() {
    Stream s;
    // BoldOn, UnderlineOn, SizeLargeToggle and ColorOn get no closing record and the last
    // paragraph gets no Par. That is what makes the stream useful: a writer that carried any of
    // this into its next run would start that run in bold, underlined, enlarged or red. Close
    // these records and the repeat test proves much less.
    s.Source()
        .Rec(FontTable, {"2", "3", "00", "0", "Arial", "00", "1", "Courier New", "00"})
        .Rec(LeftRightMargins, {"0", "0", "10", "75", "1440", "10800"})
        .Rec(FirstLineIndent, {"10", "15", "1440", "2160"})
        .Text("     Indented")
        .Rec(BoldOn)
        .Rec(FontChange, {"10", "0", "12", "1", "200", "Courier New"})
        .Text(" bold")
        .Par()
        .Rec(CenterBegin, {"0", "40", "35"})
        .Rec(UnderlineMode, {"2", "0"})
        .Rec(UnderlineOn)
        .Text("Centred")
        .Rec(CenterEnd)
        .Par()
        .Rec(SizeLargeToggle)
        .Rec(ColorOn, {"12", "255", "0", "0"})
        .Text("left set");
    return s.bytes();
}

// Checks the head of the RTF first, which needs only pvxhost, and then lets LibreOffice read the
// file back as text.
TEST(RtfWriterDeliverable, AMinimalStreamReadsBackInLibreOffice) {
    TempDir dir;
    testfilter::WriteFile(dir.File("hello.int"), Stream().Source().Text("Hello").Par().bytes());
    ASSERT_EQ(ToRtf(dir.File("hello.int"), dir.File("hello.rtf")), 0);
    const std::string rtf = testfilter::ReadFile(dir.File("hello.rtf"));
    // rfind with position 0 can match only at the very start, so this is a prefix test: the result
    // is 0 when the file begins with this header and npos otherwise. The rest of the font table is
    // left open.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi \\deff0 {\\fonttbl {\\f0\\froman Tms Rmn;}\r\n"
                        "{\\f1\\fswiss Helv;}{\\f2\\fmodern Courier;}",
                        0),
              0u)
        << rtf;
    // The skip comes after the header check on purpose: that check runs on machines without
    // LibreOffice too, and a failure it has recorded still fails the test.
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // The profile directory lies inside the temporary directory, so the run does not share
    // settings or a lock with a LibreOffice the user has open.
    lotest::ConvertAll({dir.File("hello.rtf")}, "txt:Text", dir.path(), dir.File("profile"));
    EXPECT_EQ(Trimmed(testfilter::ReadFile(dir.File("hello.txt"))), "Hello");
}

// Compares one run with a repeated run through the host and then two conversions inside the test
// process. The outputs must agree byte for byte, so state left by RichStream in one pass may not
// show in the next.
TEST(RtfWriterDeliverable, EveryRunStartsFromTheInitialState) {
    TempDir dir;
    testfilter::WriteFile(dir.File("rich.int"), RichStream());
    ASSERT_EQ(ToRtf(dir.File("rich.int"), dir.File("once.rtf")), 0);
    // Reads the same rich.int as the run before, so this relies on ToRtf leaving its intermediate
    // file in place.
    ASSERT_EQ(ToRtf(dir.File("rich.int"), dir.File("twice.rtf"), {"--repeat", "2"}), 0);
    const std::string once = testfilter::ReadFile(dir.File("once.rtf"));
    // Two empty files would compare equal, so the first output has to hold something before the
    // comparison means anything.
    EXPECT_FALSE(once.empty());
    EXPECT_EQ(testfilter::ReadFile(dir.File("twice.rtf")), once);
    // The same inside one process of the tests.
    rtfwtest::Converted first = rtfwtest::Convert(RichStream());
    // The second conversion must stay in this process and after the first: it is the one that
    // would pick up whatever the first left behind.
    rtfwtest::Converted second = rtfwtest::Convert(RichStream());
    EXPECT_EQ(first.rtf, second.rtf);
}

// What LibreOffice reads from a source RTF and from our RTF after the round trip through the
// intermediate format.
struct RoundTrip {
    // Words in reading order, each with its attributes and font, which is what the comparison of
    // two Word values looks at.
    std::vector<lotest::Word> source;
    std::vector<lotest::Word> ours;
    // Set when LibreOffice produced an HTML file at all. It tells a document that could not be
    // opened from one that opened without any words, since the word list is empty in both cases.
    bool source_read = false;
    bool ours_read = false;
};

// Takes each source through PVX19F and PVX19T, then hands the sources and our outputs to
// LibreOffice in a single call. The result has one entry per source in the same order, so callers
// index both lists alike. Files in dir are named by position: source 0 gives 0.int, ours0.rtf,
// source0.rtf, html/source0.html and html/ours0.html, so a second call with the same dir would
// overwrite them.
std::vector<RoundTrip> RoundTrips(const TempDir& dir, const std::vector<std::string>& sources) {
    std::vector<std::string> files;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string n = std::to_string(i);
        // 12: the reader dropped what the intermediate format cannot carry (two-byte text);
        // 5: the file is cut off (the corpus has one that ends with groups open).
        const int from = FromRtf(sources[i], dir.File(n + ".int"));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one. A failed conversion is recorded and the loop
        // goes on, so the other sources still get compared.
        EXPECT_TRUE(from == 0 || from == 5 || from == 12) << sources[i] << ": " << from;
        EXPECT_EQ(ToRtf(dir.File(n + ".int"), dir.File("ours" + n + ".rtf")), 0) << sources[i];
        // LibreOffice names its output after the input, so the sources go under numbers too.
        testfilter::WriteFile(dir.File("source" + n + ".rtf"), testfilter::ReadFile(sources[i]));
        files.push_back(dir.File("source" + n + ".rtf"));
        files.push_back(dir.File("ours" + n + ".rtf"));
    }
    lotest::ConvertAll(files, "html", dir.File("html"), dir.File("profile"));
    std::vector<RoundTrip> trips(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string source_html = dir.File("html/source" + n + ".html");
        const std::string ours_html = dir.File("html/ours" + n + ".html");
        // A missing HTML file is not a failure here. The flag passes it to the caller, which knows
        // whether that source is expected to open.
        trips[i].source_read = testfilter::Exists(source_html);
        trips[i].ours_read = testfilter::Exists(ours_html);
        if (trips[i].source_read) {
            trips[i].source = lotest::WordsOfHtml(testfilter::ReadFile(source_html));
        }
        if (trips[i].ours_read)
            trips[i].ours = lotest::WordsOfHtml(testfilter::ReadFile(ours_html));
    }
    return trips;
}

// Every word of the source, with its attributes and font, stands in our output in the same
// order; our output may hold more (text the source keeps out of sight, numbers of lists).
void ExpectSourceWordsKept(const RoundTrip& t, const std::string& name) {
    // First word of our output not yet used. It only moves forward, which is what enforces the
    // order. With source words A B and ours 1. A x B, A is found at 1 and at becomes 2, then B is
    // found at 3; the extra "1." and "x" are passed over.
    size_t at = 0;
    for (const lotest::Word& w : t.source) {
        // Looks for the word with text, attributes and font all equal. An empty source never gets
        // here and would pass without a check, so callers test for that themselves.
        size_t same = at;
        while (same < t.ours.size() && !(t.ours[same] == w))
            ++same;
        if (same < t.ours.size()) {
            at = same + 1;
            continue;
        }
        // Not there as it was: the same text with other attributes, or nothing.
        size_t text = at;
        // Starts again from at and not from same, which has run to the end of our output by now.
        // Only the text counts this time, to tell a changed word from a lost one.
        while (text < t.ours.size() && t.ours[text].text != w.text)
            ++text;
        // Without the word there is no place to line up on again, so the comparison stops at the
        // first missing word and does not report all that follow.
        if (text == t.ours.size()) {
            ADD_FAILURE() << name << ": " << lotest::Describe(w) << " is missing";
            return;
        }
        ADD_FAILURE() << name << ": " << lotest::Describe(w) << " became "
                      << lotest::Describe(t.ours[text]);
        // Steps past the changed word, so that it is reported once and the next source word is not
        // matched against it again.
        at = text + 1;
    }
}

// Sends the corpus files that are present through the round trip in one batch. The corpus
// directory is a macro set by the build; without it on disk, or without LibreOffice, the test is
// skipped.
TEST(RtfWriterRoundTrip, CorpusFilesKeepTheirTextAndFormatting) {
    const std::string corpus = VORLIN_CORPUS_DIR;
    if (!testfilter::Exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    struct Case {
        const char* file;
        // Empty when the round trip must keep the source's words; otherwise why it cannot,
        // and only the output is checked to open.
        const char* not_kept;
    } cases[] = {
        {"opf-format-corpus/testRTF.rtf", ""},
        {"tika/testRTF.rtf", ""},
        {"tika/testRTFTableCellSeparation.rtf", ""},
        {"tika/testRTFListMicrosoftWord.rtf", ""},
        {"tika/testBinControlWord.rtf", "LibreOffice cannot read the source"},
        {"tika/testRTFJapanese.rtf", "double-byte text beyond the intermediate code pages"},
        {"tika/testRTF-ms932.rtf", "double-byte text beyond the intermediate code pages"},
    };
    std::vector<std::string> sources;
    // Runs parallel to sources: a file missing from the corpus is left out of both, so present[i]
    // describes trips[i]. The pointers lead into cases, which has to live as long as they are
    // used.
    std::vector<const Case*> present;
    for (const Case& c : cases) {
        if (!testfilter::Exists(corpus + "/" + c.file)) continue;
        sources.push_back(corpus + "/" + c.file);
        present.push_back(&c);
    }
    if (sources.empty()) GTEST_SKIP() << "no RTF file in the corpus";
    TempDir dir;
    std::vector<RoundTrip> trips = RoundTrips(dir, sources);
    for (size_t i = 0; i < trips.size(); ++i) {
        const char* name = present[i]->file;
        EXPECT_TRUE(trips[i].ours_read) << name << ": LibreOffice cannot read our output";
        // These files have still gone through both filters with their exit statuses checked, and
        // our output had to open; only the comparison of words is left out.
        if (*present[i]->not_kept != '\0') {
            std::cout << "[ SKIPPED  ] comparing " << name << ": " << present[i]->not_kept << "\n";
            continue;
        }
        ASSERT_TRUE(trips[i].source_read) << name;
        // ExpectSourceWordsKept passes when there is nothing to look for, so a source that reads
        // as no words at all has to fail here.
        EXPECT_FALSE(trips[i].source.empty()) << name;
        ExpectSourceWordsKept(trips[i], name);
    }
}

// Stricter than the corpus test: the word lists must be equal, so our output may neither lose a
// word nor add one. The sources are simple enough for that, with no lists and no hidden text.
TEST(RtfWriterRoundTrip, DocumentsOfOtherWritersKeepTheirTextAndFormatting) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    std::vector<std::string> sources;
    // LibreOffice's own RTF, made from HTML.
    testfilter::WriteFile(
        dir.File("page.html"),
        "<html><body>"
        "<p><font face=\"Liberation Serif\">Plain start <b>bold words</b> then "
        "<i>italic words</i> and <u>underlined words</u>.</font></p>"
        "<p><font face=\"Liberation Sans\">A sans paragraph with <b><i>bold italic</i></b> "
        "text.</font></p>"
        "<p><font face=\"Liberation Mono\">Mono line with {braces} and a back\\slash.</font></p>"
        "</body></html>");
    lotest::ConvertAll({dir.File("page.html")}, "rtf:Rich Text Format", dir.path(),
                       dir.File("profile"));
    ASSERT_TRUE(testfilter::Exists(dir.File("page.rtf")));
    sources.push_back(dir.File("page.rtf"));
    // pandoc's, when pandoc is installed.
    const bool pandoc =
        hosttest::RunProgram("/bin/sh", {"-c", "command -v pandoc >/dev/null"}).status == 0;
    if (pandoc) {
        // The backslash is escaped twice, once for C++ and once for markdown: four in this literal
        // are two in the file and one in the document's text.
        testfilter::WriteFile(dir.File("notes.md"),
                              "# Title\n\nSome **bold** and *italic* and [under]{.underline} "
                              "text.\n\nSecond paragraph with {braces} and back\\\\slash.\n");
        hosttest::RunProgram("/bin/sh", {"-c", "pandoc -s '" + dir.File("notes.md") + "' -o '" +
                                                   dir.File("notes.rtf") + "'"});
        ASSERT_TRUE(testfilter::Exists(dir.File("notes.rtf")));
        sources.push_back(dir.File("notes.rtf"));
    } else {
        std::cout << "[ SKIPPED  ] the pandoc document: pandoc is not installed\n";
    }
    std::vector<RoundTrip> trips = RoundTrips(dir, sources);
    for (size_t i = 0; i < trips.size(); ++i) {
        // An ASSERT ends the test at the first document that did not open; the ones after it are
        // not compared.
        ASSERT_TRUE(trips[i].source_read && trips[i].ours_read) << sources[i];
        ASSERT_FALSE(trips[i].source.empty()) << sources[i];
        // Compared as descriptions and not as Word values, so that a mismatch prints both lists in
        // readable form.
        std::vector<std::string> source_words, our_words;
        for (const lotest::Word& w : trips[i].source)
            source_words.push_back(lotest::Describe(w));
        for (const lotest::Word& w : trips[i].ours)
            our_words.push_back(lotest::Describe(w));
        EXPECT_EQ(our_words, source_words) << sources[i];
    }
}

}  // namespace

namespace {

// What LibreOffice shows of a document's structure.
struct Structure {
    std::string text;  // all text, field results left out
    std::vector<std::string> cells;
    std::vector<std::string> headings;
    // Read from the style rule for h1 and not from the headings, so it says that the style is
    // bold, whatever single words carry.
    bool headings_bold = false;
    std::vector<std::string> headers;
    std::vector<std::string> notes;
    // Whether a live page number field is there. The text cannot tell, because field results are
    // taken out of it.
    bool page_field = false;
};

// Cuts each field from its opening tag through its closing one, so that a value such as the page
// number cannot make two texts differ: "page <sdfield type=PAGE>1</sdfield> here" becomes "page
// here", with both blanks kept. The search starts over after each cut and ends because each pass
// removes one opening tag.
std::string WithoutFieldResults(std::string html) {
    for (size_t at = html.find("<sdfield"); at != std::string::npos; at = html.find("<sdfield")) {
        size_t end = html.find("</sdfield>", at);
        // A field that is never closed stays as it is. Going on would find the same opening tag
        // again without end.
        if (end == std::string::npos) break;
        // 10 is the length of "</sdfield>", so the closing tag goes with the rest.
        html.erase(at, end + 10 - at);
    }
    return html;
}

// Fields have to go before the markup does, since WithoutFieldResults finds them by their tags.
// The result has one entry per piece, empty ones included, so an empty table cell still counts.
std::vector<std::string> Texts(const std::vector<std::string>& pieces) {
    std::vector<std::string> texts;
    texts.reserve(pieces.size());
    for (const std::string& p : pieces)
        texts.push_back(lotest::PlainText(WithoutFieldResults(p)));
    return texts;
}

// Pulls the structures out of LibreOffice's HTML by searching for its tags, so it depends on the
// way LibreOffice writes headers, footnotes and fields.
Structure StructureOf(const std::string& html) {
    Structure s;
    size_t body = html.find("<body");
    // Starting at the body keeps the document title and the style rules in the head out of the
    // text. HTML without a body tag is used whole.
    const std::string text = body == std::string::npos ? html : html.substr(body);
    s.text = lotest::PlainText(WithoutFieldResults(text));
    s.cells = Texts(lotest::Elements(text, "<td", "</td>"));
    s.headings = Texts(lotest::Elements(text, "<h1", "</h1>"));
    // Searches the whole HTML and not the cut text, because the style rules stand ahead of the
    // body.
    s.headings_bold = lotest::RuleHas(html, "h1.western", "font-weight: bold");
    s.headers = Texts(lotest::Elements(text, "<div title=\"header\"", "</div>"));
    // The id is left open on purpose: LibreOffice numbers its footnotes, and the bare prefix
    // matches sdfootnote1, sdfootnote2 and so on.
    s.notes = Texts(lotest::Elements(text, "<div id=\"sdfootnote", "</div>"));
    s.page_field = text.find("<sdfield type=PAGE") != std::string::npos;
    return s;
}

// A LibreOffice document with the structures to keep, written as RTF by LibreOffice.
void MakeLibreOfficeSource(const TempDir& dir) {
    // Holds one heading, one page header, one footnote, one page field and a table of two rows by
    // two columns. The test that uses it asserts exactly these numbers for the source, so a change
    // here has to be made there too. Whether the RTF came out is left for the caller to check.
    testfilter::WriteFile(dir.File("office.fodt"),
                          R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
   style:parent-style-name="Standard">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Body" style:display-name="Body Text" style:family="paragraph"
   style:parent-style-name="Standard">
   <style:paragraph-properties fo:margin-bottom="0.1in"/>
  </style:style>
 </office:styles>
 <office:master-styles>
  <style:master-page style:name="Standard">
   <style:header><text:p text:style-name="Standard">Running head</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="Heading_20_1">Chapter one</text:p>
  <text:p text:style-name="Body">First paragraph with a note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Standard">The note text</text:p></text:note-body></text:note> and page <text:page-number text:select-page="current">1</text:page-number> here.</text:p>
  <table:table table:name="T1">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell><text:p>Cell A1</text:p></table:table-cell>
    <table:table-cell><text:p>Cell B1</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell><text:p>Cell A2</text:p></table:table-cell>
    <table:table-cell><text:p>Cell B2</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p text:style-name="Body">Last paragraph.</text:p>
 </office:text></office:body>
</office:document>
)");
    lotest::ConvertAll({dir.File("office.fodt")}, "rtf:Rich Text Format", dir.path(),
                       dir.File("profile"));
}

// A pandoc document: its table and note from markdown, the styled heading, the header and
// the page field as RTF of the document's own template.
bool MakePandocSource(const TempDir& dir) {
    // Returns true only when pandoc.rtf exists at the end; false means that this source should be
    // left out of the test.
    if (hosttest::RunProgram("/bin/sh", {"-c", "command -v pandoc >/dev/null"}).status != 0) {
        return false;
    }
    // pandoc puts the converted markdown in place of $body$. The heading in the markdown is raw
    // RTF that names \s1, so the style numbers in this stylesheet and in that text have to agree.
    testfilter::WriteFile(
        dir.File("template.rtf"),
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 Heading 1;}{\\s2 Body Text;}}\n"
        "\\ftnbj\n"
        "{\\header \\pard\\plain Pandoc running head\\par}\n"
        "$body$\n}\n");
    // The parts marked {=rtf} pass through pandoc unchanged, which brings in the styled heading
    // and the page field. The table has a heading row and one more, two columns each, and so gives
    // the 4 cells the test asserts.
    testfilter::WriteFile(dir.File("pandoc.md"),
                          "```{=rtf}\n{\\pard\\plain \\s1\\b\\fs32 Pandoc heading\\par}\n```\n\n"
                          "A paragraph with a note[^1] and page "
                          "`{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}`{=rtf} here.\n\n"
                          "| Left | Right |\n|------|-------|\n| one  | two   |\n\n"
                          "Closing words.\n\n[^1]: The pandoc note.\n");
    hosttest::RunProgram(
        "/bin/sh", {"-c", "pandoc -s --template='" + dir.File("template.rtf") + "' '" +
                              dir.File("pandoc.md") + "' -o '" + dir.File("pandoc.rtf") + "'"});
    return testfilter::Exists(dir.File("pandoc.rtf"));
}

// Takes both documents through the filters and compares the structures LibreOffice shows for the
// source and for our RTF. Unlike the corpus word test it needs the whole text to be equal.
TEST(RtfWriterRoundTrip, TablesStylesHeadersNotesAndFieldsSurvive) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    std::vector<std::string> names;
    MakeLibreOfficeSource(dir);
    ASSERT_TRUE(testfilter::Exists(dir.File("office.rtf")));
    names.push_back("office");
    if (MakePandocSource(dir)) {
        names.push_back("pandoc");
    } else {
        std::cout << "[ SKIPPED  ] the pandoc document: pandoc is not installed\n";
    }
    std::vector<std::string> files;
    for (const std::string& n : names) {
        // Only 0 will do here: the sources are complete and hold nothing that the reader would
        // have to drop.
        ASSERT_EQ(FromRtf(dir.File(n + ".rtf"), dir.File(n + ".int")), 0) << n;
        ASSERT_EQ(ToRtf(dir.File(n + ".int"), dir.File(n + "-ours.rtf")), 0) << n;
        files.push_back(dir.File(n + ".rtf"));
        files.push_back(dir.File(n + "-ours.rtf"));
    }
    lotest::ConvertAll(files, "html", dir.File("html"), dir.File("profile"));
    for (const std::string& n : names) {
        const std::string source_html = dir.File("html/" + n + ".html");
        const std::string ours_html = dir.File("html/" + n + "-ours.html");
        ASSERT_TRUE(testfilter::Exists(source_html) && testfilter::Exists(ours_html)) << n;
        const Structure source = StructureOf(testfilter::ReadFile(source_html));
        const Structure ours = StructureOf(testfilter::ReadFile(ours_html));
        // The source has each structure, so that keeping it means something.
        ASSERT_EQ(source.cells.size(), 4u) << n;
        ASSERT_EQ(source.headings.size(), 1u) << n;
        ASSERT_TRUE(source.headings_bold) << n;
        ASSERT_EQ(source.headers.size(), 1u) << n;
        ASSERT_EQ(source.notes.size(), 1u) << n;
        ASSERT_TRUE(source.page_field) << n;
        // Page numbers are already out of both texts, so a different layout of pages does not
        // matter; the check for page_field covers the field itself.
        EXPECT_EQ(ours.text, source.text) << n;
        EXPECT_EQ(ours.cells, source.cells) << n;
        EXPECT_EQ(ours.headings, source.headings) << n;
        EXPECT_TRUE(ours.headings_bold) << n;
        EXPECT_EQ(ours.headers, source.headers) << n;
        EXPECT_EQ(ours.notes, source.notes) << n;
        EXPECT_TRUE(ours.page_field) << n;
    }
}

}  // namespace

namespace {

// Needs no LibreOffice: it looks for exact pieces of the RTF we write. Order and blanks inside a
// piece therefore count, and a harmless change in the order of the writer's control words will
// show up here.
TEST(RtfWriterRoundTrip, TitleStyleFormattingNumberingAndPageNumbersSurvive) {
    TempDir dir;
    testfilter::WriteFile(
        dir.File("source.rtf"),
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\i\\f1\\fs28 Heading 1;}}"
        "{\\info{\\title The Title}{\\author Ann}}"
        "\\sectd\\linemod5\\linex288\\lineppage\\pgnucrm\\pgnstarts3\\pgnrestart "
        "\\pard\\s1\\b\\i\\f1\\fs28 Head\\par\\pard\\plain Body text.\\par}");
    ASSERT_EQ(FromRtf(dir.File("source.rtf"), dir.File("source.int")), 0);
    ASSERT_EQ(ToRtf(dir.File("source.int"), dir.File("ours.rtf")), 0);
    const std::string rtf = testfilter::ReadFile(dir.File("ours.rtf"));
    // The style keeps its formatting but not its number: \s1 of the source is \s3 in our output,
    // in the stylesheet and in the paragraph alike. The last piece shows that the heading only
    // names its style and does not repeat \b \i \f1 \fs28. \linemod5\linex288 comes back with
    // \linex288 first.
    for (const char* kept : {"{\\title The Title}", "{\\author Ann}",
                             "{\\s3 \\fs28 \\f1 \\b \\i \\sbasedon0 \\snext3 Heading 1;}",
                             "\\linex288 \\linemod5 \\lineppage ", "\\pgnucrm ",
                             "\\pgnrestart \\pgnstart3 \\pgnstarts3 ", "\\pard \\s3 Head"}) {
        EXPECT_NE(rtf.find(kept), std::string::npos) << kept << " in\n" << rtf;
    }
    EXPECT_TRUE(rtfwtest::Balanced(rtf));
}

}  // namespace

namespace {

// Compares cells, headings, headers and notes but not the running text, which the corpus word test
// covers. The lists have to be equal, with nothing added.
TEST(RtfWriterRoundTrip, CorpusFilesKeepTheirTablesHeadersAndNotes) {
    const std::string corpus = VORLIN_CORPUS_DIR;
    if (!testfilter::Exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const char* const files[] = {"opf-format-corpus/testRTF.rtf", "tika/testRTF.rtf",
                                 "tika/testRTFTableCellSeparation.rtf",
                                 "tika/testRTFListMicrosoftWord.rtf"};
    TempDir dir;
    std::vector<std::string> names;
    std::vector<std::string> converted;
    for (const char* file : files) {
        if (!testfilter::Exists(corpus + "/" + file)) continue;
        // Taken before the name is added, so the number is the index the name will get: when the
        // first file is missing, the second becomes s0. The loop after the conversion counts on
        // that.
        const std::string n = std::to_string(names.size());
        testfilter::WriteFile(dir.File("s" + n + ".rtf"),
                              testfilter::ReadFile(corpus + "/" + file));
        ASSERT_EQ(FromRtf(dir.File("s" + n + ".rtf"), dir.File("s" + n + ".int")), 0) << file;
        ASSERT_EQ(ToRtf(dir.File("s" + n + ".int"), dir.File("o" + n + ".rtf")), 0) << file;
        converted.push_back(dir.File("s" + n + ".rtf"));
        converted.push_back(dir.File("o" + n + ".rtf"));
        names.push_back(file);
    }
    if (names.empty()) GTEST_SKIP() << "no RTF file in the corpus";
    lotest::ConvertAll(converted, "html", dir.File("html"), dir.File("profile"));
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string source_html = dir.File("html/s" + n + ".html");
        const std::string ours_html = dir.File("html/o" + n + ".html");
        ASSERT_TRUE(testfilter::Exists(source_html) && testfilter::Exists(ours_html)) << names[i];
        const Structure source = StructureOf(testfilter::ReadFile(source_html));
        const Structure ours = StructureOf(testfilter::ReadFile(ours_html));
        EXPECT_EQ(ours.cells, source.cells) << names[i];
        EXPECT_EQ(ours.headings, source.headings) << names[i];
        EXPECT_EQ(ours.headers, source.headers) << names[i];
        EXPECT_EQ(ours.notes, source.notes) << names[i];
        // Two empty lists compare equal, so the counts are printed to show how much each file
        // really put to the test.
        std::cout << "[ INFO     ] " << names[i] << ": " << source.cells.size() << " cells, "
                  << source.headings.size() << " headings, " << source.headers.size()
                  << " headers, " << source.notes.size() << " notes\n";
    }
}

}  // namespace

namespace {

// A face name and letters that the Windows character set lacks, as LibreOffice writes them,
// through PVX19F, PVX19T and PVX19F again: the face is written in the output's character set,
// each letter as \uN with the stand-in the set shows, and the second reading gives the same
// characters as the first.
TEST(RtfWriterRoundTrip, FaceNamesAndLettersOutsideTheOutputSetComeBack) {
    TempDir dir;
    testfilter::WriteFile(dir.File("source.rtf"),
                          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                          "{\\f1\\fnil\\fcharset0 Caf\\'e9 Sans;}}"
                          "\\pard\\plain\\f1 x \\uc1\\u269\\'3f \\u337\\'3f \\u322\\'3f "
                          "\\u945\\'3f\\par}");
    ASSERT_EQ(FromRtf(dir.File("source.rtf"), dir.File("first.int")), 0);
    const std::string first = testfilter::ReadFile(dir.File("first.int"));
    // The accented letter of the face name is kept as a character record of code page 819. The two
    // bytes at the end open a further record, so the name has to go on with the letter's fallback
    // right behind it.
    const std::string face =
        "Caf" + Stream().Rec(CodePageCharacter, {"819", "E9"}).bytes() + "\x1B\x1D";
    // The same four letters as in the source, by code page and byte: 269, 337 and 322 are E8, F5
    // and B3 in 8859-2, and 945 is 61 in the page that stands for the Symbol font.
    const struct {
        const char* page;
        const char* byte;
    } letters[] = {{"8592", "E8"}, {"8592", "F5"}, {"8592", "B3"}, {"9998", "61"}};
    for (const auto& l : letters) {
        // The first reading has to hold each letter already; otherwise a loss in PVX19F would look
        // like one in the writer.
        ASSERT_NE(first.find(Stream().Rec(CodePageCharacter, {l.page, l.byte}).bytes()),
                  std::string::npos)
            << l.page << " " << l.byte;
    }
    // One pass without -f, for the default output, and one that names a variant. Its name, the
    // second entry, labels the failures.
    for (const std::vector<std::string>& variant :
         {std::vector<std::string>{},
          std::vector<std::string>{"-f", "Microsoft RTF (WinWord 6)"}}) {
        const std::string variant_name = variant.empty() ? "default" : variant[1];
        // PVX19T takes its intermediate file away: each variant reads a copy.
        testfilter::WriteFile(dir.File("copy.int"), first);
        std::vector<std::string> args = {"to", "PVX19T", dir.File("copy.int"),
                                         dir.File("ours.rtf")};
        args.insert(args.end(), variant.begin(), variant.end());
        ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), args).status, 0) << variant_name;
        const std::string rtf = testfilter::ReadFile(dir.File("ours.rtf"));
        // The accented letter is written as the byte E9 of the ANSI set, with no Unicode number,
        // because that set holds it.
        EXPECT_NE(rtf.find(" Caf\\'e9 Sans;}"), std::string::npos) << variant_name << rtf;
        EXPECT_NE(rtf.find("\\u269 c \\u337 o \\u322 l "), std::string::npos) << variant_name;
        EXPECT_NE(rtf.find("\\u945 "), std::string::npos) << variant_name;
        ASSERT_EQ(FromRtf(dir.File("ours.rtf"), dir.File("second.int")), 0) << variant_name;
        const std::string second = testfilter::ReadFile(dir.File("second.int"));
        EXPECT_NE(second.find(face), std::string::npos) << variant_name;
        for (const auto& l : letters) {
            EXPECT_NE(second.find(Stream().Rec(CodePageCharacter, {l.page, l.byte}).bytes()),
                      std::string::npos)
                << variant_name << ": " << l.page << " " << l.byte;
        }
    }
}

}  // namespace

namespace {

// The parameter `index` (from 0) of the first record of `code` whose parameters begin with
// `start`, nested records included; empty when there is none.
std::string Param(const std::string& stream, int code, int index, const std::string& start = "") {
    // The first five bytes of a record without parameters are the opening that all records of this
    // code share. With start added behind them, the search finds the first record whose parameters
    // begin that way.
    const std::string head = Stream().Rec(code).bytes().substr(0, 5) + start;
    size_t at = stream.find(head);
    if (at == std::string::npos) return "";
    // Goes back over start, so that the first parameter is collected whole: with "Nag" the result
    // begins with "Nag".
    at += head.size() - start.size();
    std::string param;
    // Depth of nested records. Separators and ends inside one belong to it and are copied with it,
    // so a letter kept as a record within a name does not split the name.
    int level = 0;
    for (; at < stream.size(); ++at) {
        const char c = stream[at];
        if (level == 0 && c == '\x1E') break;
        // \x1F ends a parameter. For index 1 of "A" \x1F "B" \x1F the first separator lowers index
        // to 0 and clears "A"; the second finds 0 and returns "B". A last parameter without a
        // separator gives an empty string.
        if (level == 0 && c == '\x1F') {
            if (index-- == 0) return param;
            param.clear();
            continue;
        }
        if (c == '\x1B') ++level;
        // Cannot go below zero, as an end at level 0 has already left the loop.
        if (c == '\x1E') --level;
        param += c;
    }
    return "";
}

// A style name, a title and a face name with letters that the Windows character set lacks,
// through PVX19F, PVX19T and PVX19F again: the second reading gives each the characters of
// the first, and LibreOffice reads the same style name and title from our RTF as from the
// source.
TEST(RtfWriterRoundTrip, StyleNamesTitlesAndFacesOutsideTheOutputSetComeBack) {
    TempDir dir;
    // The face is Łódź Sans, the style name Nagłówek čα and the title Tytuł č α. Each mixes ó,
    // which the ANSI set holds, with letters it lacks, so both ways of writing a letter occur
    // within one name.
    testfilter::WriteFile(dir.File("source.rtf"),
                          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                          "{\\f1\\fswiss \\u321\\'3f\\'f3d\\u378\\'3f Sans;}}"
                          "{\\stylesheet{\\s0 Normal;}{\\s1\\b \\sbasedon0\\snext1 "
                          "Nag\\u322\\'3f\\'f3wek \\u269\\'3f\\u945\\'3f;}}"
                          "{\\info{\\title Tytu\\u322\\'3f \\u269\\'3f \\u945\\'3f}}"
                          "\\pard\\plain\\s1\\f1 Text\\par}");
    ASSERT_EQ(FromRtf(dir.File("source.rtf"), dir.File("first.int")), 0);
    const std::string first = testfilter::ReadFile(dir.File("first.int"));
    // Where each text stands in the stream. The style name needs a start because the source
    // defines two styles. In the font table each face takes three parameters from index 3 on,
    // number, name and one more, so index 4 is the first name and 7 the second.
    const struct {
        const char* what;
        int code;
        int index;
        const char* start;
    } texts[] = {
        {"style name", NamedFormatDefinition, 0, "Nag"},
        {"title", DocumentSummary, 8, ""},
        {"face name", FontTable, 7, ""},
    };
    for (const auto& t : texts) {
        // A nested record must be there. This also catches a wrong index: Param would then return
        // an empty string both times, and the comparison below would pass with nothing compared.
        ASSERT_NE(Param(first, t.code, t.index, t.start).find("\x1B\x1D"), std::string::npos)
            << t.what;
    }
    for (const std::vector<std::string>& variant :
         {std::vector<std::string>{},
          std::vector<std::string>{"-f", "Microsoft RTF (WinWord 6)"}}) {
        const std::string variant_name = variant.empty() ? "default" : variant[1];
        testfilter::WriteFile(dir.File("copy.int"), first);
        std::vector<std::string> args = {"to", "PVX19T", dir.File("copy.int"),
                                         dir.File("ours.rtf")};
        args.insert(args.end(), variant.begin(), variant.end());
        ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), args).status, 0) << variant_name;
        ASSERT_EQ(FromRtf(dir.File("ours.rtf"), dir.File("second.int")), 0) << variant_name;
        const std::string second = testfilter::ReadFile(dir.File("second.int"));
        for (const auto& t : texts) {
            EXPECT_EQ(Param(second, t.code, t.index, t.start),
                      Param(first, t.code, t.index, t.start))
                << variant_name << ": " << t.what;
        }
    }

    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // ours.rtf is the output of the last variant in the loop, the one with -f. Flat ODF is a
    // single XML file, so names and title can be found by a plain search.
    lotest::ConvertAll({dir.File("source.rtf"), dir.File("ours.rtf")}, "fodt", dir.File("odf"),
                       dir.File("profile"));
    // The text between the first occurrence of open and the next close. A missing open gives an
    // empty string, which is why the source's value is asserted before ours is compared with it.
    auto between = [](const std::string& text, const std::string& open, char close) {
        size_t at = text.find(open);
        if (at == std::string::npos) return std::string();
        at += open.size();
        return text.substr(at, text.find(close, at) - at);
    };
    const std::string source = testfilter::ReadFile(dir.File("odf/source.fodt"));
    const std::string ours = testfilter::ReadFile(dir.File("odf/ours.fodt"));
    // Ends in the middle of the attribute, so the search also confirms the first word, and between
    // returns only the rest, čα in UTF-8.
    const std::string name = "style:display-name=\"Nag\xC5\x82\xC3\xB3wek ";
    ASSERT_EQ(between(source, name, '"'), "\xC4\x8D\xCE\xB1");
    EXPECT_EQ(between(ours, name, '"'), between(source, name, '"'));
    ASSERT_EQ(between(source, "<dc:title>", '<'), "Tytu\xC5\x82 \xC4\x8D \xCE\xB1");
    EXPECT_EQ(between(ours, "<dc:title>", '<'), between(source, "<dc:title>", '<'));
}

// The text of a stream with its character records; every other record left out.
std::string CharactersOf(const std::string& stream) {
    // Lets streams be compared by their characters alone: plain text and three kinds of character
    // record stay, while fonts, paragraphs and the like fall out. Records inside a kept record
    // stay with it, and those inside a dropped one go too.
    std::string kept;
    size_t at = 0;
    while (at < stream.size()) {
        if (stream[at] != '\x1B') {
            kept += stream[at++];
            continue;
        }
        size_t end = at;
        // Finds the end that matches this record's opening by counting levels, so a nested record
        // does not cut it short. In a stream that breaks off inside a record, end reaches the
        // size, substr takes what is left and the outer loop ends.
        for (int level = 0; end < stream.size(); ++end) {
            if (stream[end] == '\x1B') ++level;
            if (stream[end] == '\x1E' && --level == 0) break;
        }
        const std::string record = stream.substr(at, end + 1 - at);
        for (int code : {CodePageCharacter, ControlCharacter, ExtendedCharacter}) {
            // Compares the five opening bytes only, as the parameters differ from character to
            // character.
            if (record.rfind(Stream().Rec(code).bytes().substr(0, 5), 0) == 0) kept += record;
        }
        at = end + 1;
    }
    return kept;
}

// Bullets through PVX19T's ANSI variants and PVX19F: the code page 437 bullet glyph (which
// they write as a SYMBOL field), the Symbol font's bullet and the Windows bullet each come
// back as a bullet; the glyph as the Symbol font's, with the glyph as its code page 437 form.
TEST(RtfWriterRoundTrip, BulletsComeBackAsBullets) {
    TempDir dir;
    const std::string glyph = Stream().Rec(ControlCharacter, {"07"}).bytes();
    // A code page character is followed by the form to use in its place; for the Symbol font's
    // bullet that is the glyph's own record, for the Windows bullet the extended character F9.
    const std::string symbol_bullet =
        Stream().Rec(CodePageCharacter, {"9998", "B7"}).bytes() + glyph;
    const std::string windows_bullet =
        Stream().Rec(CodePageCharacter, {"819", "95"}).Rec(ExtendedCharacter, {"F9"}).bytes();
    const std::string input = Stream().Source().Text("a").bytes() + glyph + "b" + symbol_bullet +
                              "c" + windows_bullet + "d" + Stream().Par().bytes();
    // Not the input again. The stream a glyph b symbol c windows d comes back as a symbol b
    // windows c windows d: the bare glyph gains the Symbol font's record, and the Symbol font's
    // bullet returns as the Windows one.
    std::string expected = "a";
    expected.append(symbol_bullet).append("b").append(windows_bullet).append("c");
    expected.append(windows_bullet).append("d");
    for (const char* variant : {"Microsoft RTF (WinWord 6)", "Microsoft RTF (ANSI Char Set)", ""}) {
        testfilter::WriteFile(dir.File("bullets.int"), input);
        std::vector<std::string> args = {"to", "PVX19T", dir.File("bullets.int"),
                                         dir.File("bullets.rtf")};
        // The empty name stands for the default output, for which -f is left out altogether.
        if (*variant != '\0') args.insert(args.end(), {"-f", variant});
        ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), args).status, 0) << variant;
        ASSERT_EQ(FromRtf(dir.File("bullets.rtf"), dir.File("second.int")), 0) << variant;
        // The second reading also holds records for fonts and paragraphs that the input never had,
        // so only its characters are compared.
        EXPECT_EQ(CharactersOf(testfilter::ReadFile(dir.File("second.int"))), expected) << variant;
    }
}

}  // namespace
