/*
 * Produces the RTF documents the suite converts, written by other programs or spelled out by hand.
 * The builder functions return source texts in Markdown, HTML and flat OpenDocument;
 * MakePeerDocuments writes them into a directory, has pandoc, AbiWord and LibreOffice turn them
 * into RTF, and returns the name and path of each result it finds. A program that is absent or
 * fails adds a reason to the caller's skipped list instead of stopping the run. Order counts: the
 * picture and the sources must be on disk before a converter starts, and AbiWord's second round
 * reads files LibreOffice has just written. MakeHandWrittenDocuments needs no program and writes
 * its RTF directly.
 */
#include "peer_documents.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "../rtf/picture_fixtures.h"
#include "host_process.h"
#include "libreoffice.h"
#include "test_files.h"

namespace interop {
namespace {

// The letters every peer's document carries: Latin-1 accents and Central European letters
// (Polish, Czech, Hungarian) that the Windows character set lacks.
constexpr char kLatin1[] =
    "Caf\xC3\xA9 na\xC3\xAFve \xC3\x86r\xC3\xB8 Stra\xC3\x9F"
    "e";
// The literal is broken before "d" because a hex escape runs on over every hex digit that follows:
// "\xB3d" would be read as one number too large for a char. Keep such breaks when changing the
// letters.
constexpr char kCentral[] =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA \xC5\xBE"
    "lu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 "
    "Gy\xC5\x91r";

// Turns each three bytes into four digits of six bits, without line breaks. A last group of one or
// two bytes is filled up with "=": the single byte 0x4D gives the group 0x4D0000, the digits 19
// and 16, and so "TQ==". Empty input gives an empty string.
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char comes first because char may be signed: a byte of 0x80 or more
        // would be widened with ones in front, and the ORs below would then spoil the bits of the
        // bytes before it.
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        // A group has at least one byte, so the first two digits are written without a check. The
        // second one mixes the low two bits of the first byte with the high four of the second, or
        // zeros if there is none.
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        // The third digit needs a second byte and the fourth a third byte; each missing one
        // becomes "=", which tells a decoder how many bytes the last group held.
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// Uses the same sentences as Html and FlatOdt where the formats allow it, so the peers' documents
// can be set side by side. The backslashes before <, [ and @ are needed: without them pandoc could
// take "<b>" for raw HTML and "@home" for a citation, and the signs would not arrive as text.
std::string Markdown() {
    // The first piece is made a std::string because two string literals cannot be added with +;
    // from there on each + appends to a string.
    return std::string("# Report heading\n\n") +
           "A paragraph with **bold words**, *italic words* and ***both at once***.\n\n" +
           "Accents: " + kLatin1 + ".\n\n" + "Central: " + kCentral + ".\n\n" +
           "Signs: a\\<b\\>c \\[x\\] and \\@home.\n\n\\@ the start of a line.\n\n" +
           "## Lists\n\n- first bullet\n- second bullet\n\n1. first number\n2. second number\n\n" +
           "| Name | Value |\n|------|-------|\n| alpha | one |\n| beta | two |\n\n" +
           "A sentence with a note.[^1]\n\n![](picture.png)\n\nClosing words.\n\n" +
           "[^1]: The text of the note.\n";
}

// Has the headings, lists, table and picture of Markdown but no note, which HTML has no element
// for. The picture is named without a directory, so it has to lie beside the HTML file.
std::string Html() {
    // The charset must be declared because kLatin1 and kCentral go in as raw UTF-8 bytes; a reader
    // that assumed a one-byte character set would show two wrong characters for each accented
    // letter.
    return std::string("<html><head><meta charset=\"utf-8\"><title>Page</title></head><body>") +
           "<h1>Report heading</h1>" +
           "<p>A paragraph with <b>bold words</b>, <i>italic words</i> and " +
           "<b><i>both at once</i></b>.</p>" + "<p>Accents: " + kLatin1 + ".</p>" +
           "<p>Central: " + kCentral + ".</p>" +
           "<p>Signs: a&lt;b&gt;c [x] and @home.</p><p>@ the start of a line.</p>" +
           "<h2>Lists</h2>" + "<ul><li>first bullet</li><li>second bullet</li></ul>" +
           "<ol><li>first number</li><li>second number</li></ol>" +
           "<table border=\"1\"><tr><td>Name</td><td>Value</td></tr>" +
           "<tr><td>alpha</td><td>one</td></tr><tr><td>beta</td><td>two</td></tr></table>" +
           "<p>Picture: <img src=\"picture.png\" width=\"48\" height=\"48\"></p>" +
           "<p>Closing words.</p></body></html>";
}

// A LibreOffice text document with every structure the suite compares.
std::string FlatOdt() {
    // The raw string is interrupted three times, for the two lines of accented letters and for the
    // picture. The picture is embedded as Base64, so this document needs no file beside it, and
    // its 0.5 inch matches the 48 pixels in Html at 96 to the inch. Both notes sit in the middle
    // of one sentence, so note text that slips into the paragraph, or a sentence cut at a note,
    // shows up in the comparison.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
   style:parent-style-name="Standard">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="B" style:family="text">
   <style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text">
   <style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="BI" style:family="text">
   <style:text-properties fo:font-weight="bold" fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard">
   <style:header><text:p text:style-name="Standard">Running head</text:p></style:header>
   <style:footer><text:p text:style-name="Standard">Running foot</text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="Heading_20_1">Report heading</text:p>
  <text:p text:style-name="Standard">A paragraph with <text:span text:style-name="B">bold words</text:span>, <text:span text:style-name="I">italic words</text:span> and <text:span text:style-name="BI">both at once</text:span>.</text:p>
  <text:p text:style-name="Standard">Accents: )") +
           kLatin1 + R"(.</text:p>
  <text:p text:style-name="Standard">Central: )" +
           kCentral + R"(.</text:p>
  <text:p text:style-name="Standard">Signs: a&lt;b&gt;c [x] and @home.</text:p>
  <text:p text:style-name="Standard">@ the start of a line.</text:p>
  <text:list>
   <text:list-item><text:p text:style-name="Standard">first bullet</text:p></text:list-item>
   <text:list-item><text:p text:style-name="Standard">second bullet</text:p></text:list-item>
  </text:list>
  <text:p text:style-name="Standard">A sentence with a note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Standard">The text of the note.</text:p></text:note-body></text:note> and one at the end<text:note text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p text:style-name="Standard">The text of the endnote.</text:p></text:note-body></text:note>.</text:p>
  <table:table table:name="T1">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell><text:p>Name</text:p></table:table-cell>
    <table:table-cell><text:p>Value</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell><text:p>alpha</text:p></table:table-cell>
    <table:table-cell><text:p><text:span text:style-name="B">one</text:span></text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p text:style-name="Standard">Picture: <draw:frame draw:name="P1" text:anchor-type="as-char" svg:width="0.5in" svg:height="0.5in"><draw:image><office:binary-data>)" +
           Base64(picfix::TinyPng()) + R"(</office:binary-data></draw:image></draw:frame></text:p>
  <text:p text:style-name="Standard">Closing words.</text:p>
 </office:text></office:body>
</office:document>
)";
}

// A second LibreOffice document with the harder cases: a page style of its own for the
// first page and for a later section, left and right pages, spanned table cells, emphasis
// nested in emphasis and inside notes and cells, typographic characters of the Windows set,
// and RTF's own special characters in the text.
std::string RichFlatOdt() {
    // The delimiter xml is needed here: the list style holds num-suffix=")", whose )" would end a
    // plain raw string. NotItalic sets the style to normal to undo the italic its paragraph gets
    // from Emphatic. ToSecond names a master page, which makes its paragraph start a new page with
    // the page style Second and that style's header. The covered cell fills the second column
    // under the cell spanning two, so that each row still adds up to three columns.
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Emphatic" style:family="paragraph" style:parent-style-name="Standard">
   <style:text-properties fo:font-style="italic"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="B" style:family="text">
   <style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="NotItalic" style:family="text">
   <style:text-properties fo:font-style="normal"/></style:style>
  <style:style style:name="ToSecond" style:family="paragraph" style:parent-style-name="Standard"
   style:master-page-name="Second"/>
  <style:style style:name="Up" style:family="text">
   <style:text-properties style:text-position="super 58%"/></style:style>
  <style:style style:name="TwoColumns" style:family="section">
   <style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.2in"/>
   </style:section-properties></style:style>
  <text:list-style style:name="Numbers">
   <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"/>
   <text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a"/>
  </text:list-style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard">
   <style:header><text:p text:style-name="Standard">Right head</text:p></style:header>
   <style:header-left><text:p text:style-name="Standard">Left head</text:p></style:header-left>
   <style:header-first><text:p text:style-name="Standard">First head</text:p></style:header-first>
   <style:footer><text:p text:style-name="Standard">Page <text:page-number text:select-page="current">1</text:page-number> foot</text:p></style:footer>
  </style:master-page>
  <style:master-page style:name="Second">
   <style:header><text:p text:style-name="Standard">Second section head</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="Emphatic">All italic with <text:span text:style-name="B">bold inside</text:span> and <text:span text:style-name="NotItalic">upright</text:span> words.</text:p>
  <text:p text:style-name="Standard">Quotes &#x201C;double&#x201D; &#x2018;single&#x2019; &#x2013; dash &#x2014; dash &#x2026; &#x20AC;5 &#xA9; &#xAE; 20&#xB0; &#xB1;1 &#xBD;</text:p>
  <text:p text:style-name="Standard">RTF's own: {braces} back\slash and a<text:tab/>tab and a<text:line-break/>line break.</text:p>
  <text:p text:style-name="Standard">A <text:a xlink:type="simple" xlink:href="http://example.com/">link text</text:a> and a note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Standard">Note with <text:span text:style-name="B">bold</text:span> words.</text:p><text:p text:style-name="Standard">Second note paragraph.</text:p></text:note-body></text:note>.</text:p>
  <table:table table:name="T1">
   <table:table-column table:number-columns-repeated="3"/>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2"><text:p>Spanning two</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell><text:p><text:span text:style-name="B">Bold cell</text:span></text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell><text:p>r2c1</text:p></table:table-cell>
    <table:table-cell><text:p>r2c2 first</text:p><text:p>r2c2 second</text:p></table:table-cell>
    <table:table-cell/>
   </table:table-row>
  </table:table>
  <text:list text:style-name="Numbers">
   <text:list-item><text:p text:style-name="Standard">numbered one</text:p>
    <text:list><text:list-item><text:p text:style-name="Standard">numbered nested</text:p></text:list-item></text:list>
   </text:list-item>
   <text:list-item><text:p text:style-name="Standard">numbered two</text:p></text:list-item>
  </text:list>
  <text:p text:style-name="Standard">E = mc<text:span text:style-name="Up">2</text:span> stays in one paragraph.</text:p>
  <text:section text:style-name="TwoColumns" text:name="Columns">
   <text:p text:style-name="Standard">Left column words.</text:p>
   <text:p text:style-name="Standard">More column words.</text:p>
  </text:section>
  <text:p text:style-name="ToSecond">Second section text.</text:p>
  <text:p text:style-name="Standard">Last words.</text:p>
 </office:text></office:body>
</office:document>
)xml";
}

// A third LibreOffice document: a cell spanning two rows, a note in a cell, a comment, a
// header that holds a table, a text frame, and the special spaces and hyphens RTF has
// control symbols for. (LibreOffice does not read back the RTF it writes for a table inside
// a cell, so there is none.)
std::string TablesFlatOdt() {
    // The comment and the text frame both sit inside a sentence, so that their text, if taken for
    // body text, would land visibly between "tables" and "with" or between "Anchor" and
    // "paragraph". The covered cell opens the second row because the cell above it reaches down
    // two rows. The soft hyphen, non-breaking hyphen and fixed space are written as character
    // references, since they can hardly be told from ordinary ones in an editor; RTF writes them
    // as \-, \_ and \~.
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="I" style:family="text">
   <style:text-properties fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard"><style:header>
   <table:table table:name="Head"><table:table-column table:number-columns-repeated="2"/>
    <table:table-row><table:table-cell><text:p>head cell 1</text:p></table:table-cell>
     <table:table-cell><text:p>head cell 2</text:p></table:table-cell></table:table-row>
   </table:table></style:header></style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p>Before the tables, <text:span text:style-name="I">italic</text:span> words, a co&#xAD;operative non&#x2011;breaking word and a&#xA0;fixed space.</text:p>
  <table:table table:name="Spans">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell table:number-rows-spanned="2"><text:p>Two rows high</text:p></table:table-cell>
    <table:table-cell><text:p>top right</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:covered-table-cell/>
    <table:table-cell><text:p>noted<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>A note in a cell.</text:p></text:note-body></text:note> cell</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p>Between the tables<office:annotation><dc:creator>Reviewer</dc:creator><text:p>A comment that is not text.</text:p></office:annotation> with a comment.</text:p>
  <text:p>After the tables.</text:p>
  <text:p>Anchor<draw:frame draw:name="F1" text:anchor-type="paragraph" svg:x="1in" svg:y="0.5in" svg:width="2in" svg:height="1in"><draw:text-box><text:p>Inside the frame.</text:p></draw:text-box></draw:frame> paragraph.</text:p>
 </office:text></office:body>
</office:document>
)xml";
}

// A list in a cell of a table, its labels as text, as pandoc writes them. (A note in a cell,
// which pandoc writes with \intbl inside, is no case for this suite: LibreOffice loses the
// note's text in pandoc's own RTF.)
std::string CellsMarkdown() {
    // A grid table is used because its cells can hold blocks such as lists, which the one-line
    // cells of a pipe table cannot. The columns must stay aligned with the + signs, so a longer
    // text means widening every line. The row of = signs ends the heading row, and the line with
    // an empty first cell continues "beta", as no border stands between the two.
    return std::string("Before the table.\n\n") + "+-----------+----------------------+\n" +
           "| Name      | Items                |\n" + "+===========+======================+\n" +
           "| alpha     | one cell             |\n" + "+-----------+----------------------+\n" +
           "| beta      | - listed one         |\n" + "|           | - listed two         |\n" +
           "+-----------+----------------------+\n\n" + "After the table.\n";
}

// A heading of Greek letters.
std::string HeadingFlatOdt() {
    // These are the letters U+0391, U+0392, U+0393 and U+03A9, the same heading and body text as
    // in the hand-written word-greek-heading, where they appear as the decimal numbers 913, 914,
    // 915 and 937. A change to one should be made in the other too.
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
   style:parent-style-name="Standard">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
 </office:styles>
 <office:body><office:text>
  <text:h text:style-name="Heading_20_1" text:outline-level="1">&#x0391;&#x0392;&#x0393; &#x03A9;</text:h>
  <text:p text:style-name="Standard">Body text.</text:p>
 </office:text></office:body>
</office:document>
)xml";
}

// Success means exit status 0 and nothing more; whether a document was written is for the caller
// to check. The directory is passed on because most arguments name their files relative to it.
bool Run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    return hosttest::RunProgram(program, args, dir).status == 0;
}

}  // namespace

// Looks through the directories of PATH in order and returns the first match, so an earlier
// directory wins, as in a shell. An empty result means the program was not found, and callers test
// for that before running anything.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // A PATH that is not set gives a null pointer, from which no string may be built, so the usual
    // two directories stand in for it.
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir;
        candidate += '/';
        candidate += name;
        // One call answers both questions, whether the file exists and whether this process may
        // execute it, so a file without execute permission is passed over and the search goes on.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::vector<PeerDocument> MakePeerDocuments(const std::string& dir, const std::string& profile_dir,
                                            std::vector<std::string>& skipped) {
    std::vector<PeerDocument> made;
    // Written before any program runs, because both the Markdown and the HTML refer to it by its
    // bare name.
    testfiles::WriteFile(dir + "/picture.png", picfix::TinyPng());
    // Runs one converter for one document and files the outcome under made or skipped. The
    // arguments must make the program write name + ".rtf" in dir, since that is the path looked
    // for afterwards; another output name would be reported as a document not written.
    auto attempt = [&](const std::string& name, const std::string& program,
                       const std::vector<std::string>& args) {
        const std::string path = FindProgram(program);
        if (path.empty()) {
            skipped.push_back(name + ": " + program + " is not installed");
            return;
        }
        // Both checks are needed: a converter can end with status 0 and still leave no file, and a
        // failing one can leave half a file. The order also means that a failed run is not looked
        // at further.
        if (!Run(path, args, dir) || !testfiles::Exists(dir + "/" + name + ".rtf")) {
            skipped.push_back(name + ": " + program + " did not write the document");
            return;
        }
        made.push_back({name, dir + "/" + name + ".rtf"});
    };
    testfiles::WriteFile(dir + "/source.md", Markdown());
    // Without -s pandoc writes a bare fragment lacking the {\rtf1 header and the font table, which
    // is no RTF document.
    attempt("pandoc", "pandoc", {"-s", "source.md", "-o", "pandoc.rtf"});
    // pandoc writes no headers or footers of its own; a template of the document gives them.
    testfiles::WriteFile(dir + "/template.rtf",
                         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
                         "{\\header \\pard\\plain Pandoc running head\\par}\n"
                         "{\\footer \\pard\\plain Pandoc running foot\\par}\n"
                         "$body$\n}\n");
    // Converts the same source.md again, but into a file of its own, so the plain pandoc document
    // stays as it was. Pandoc puts the converted text where the template says $body$.
    attempt("pandoc-template", "pandoc",
            {"-s", "--template=template.rtf", "source.md", "-o", "pandoc-template.rtf"});
    testfiles::WriteFile(dir + "/cells.md", CellsMarkdown());
    attempt("pandoc-cells", "pandoc", {"-s", "cells.md", "-o", "pandoc-cells.rtf"});
    testfiles::WriteFile(dir + "/abiword.html", Html());
    attempt("abiword", "abiword", {"--to=rtf", "-o", "abiword.rtf", "abiword.html"});
    // Everything that needs LibreOffice stands in the other branch, including the AbiWord
    // documents at its end, because their .odt input is made by soffice.
    if (lotest::Soffice().empty()) {
        skipped.push_back("libreoffice: soffice is not installed");
    } else {
        // The base names chosen here come back in the loop below, which looks for the same names
        // ending in .rtf; a new document needs its file, its place in the ConvertAll call and its
        // name in the loop.
        testfiles::WriteFile(dir + "/libreoffice.fodt", FlatOdt());
        testfiles::WriteFile(dir + "/libreoffice-rich.fodt", RichFlatOdt());
        testfiles::WriteFile(dir + "/libreoffice-tables.fodt", TablesFlatOdt());
        testfiles::WriteFile(dir + "/libreoffice-heading.fodt", HeadingFlatOdt());
        // All four go through one call. The text before the colon is the extension of the output,
        // the text after it the name of LibreOffice's export filter.
        lotest::ConvertAll({dir + "/libreoffice.fodt", dir + "/libreoffice-rich.fodt",
                            dir + "/libreoffice-tables.fodt", dir + "/libreoffice-heading.fodt"},
                           "rtf:Rich Text Format", dir, profile_dir);
        // Looks for each file separately, so one document soffice could not write is skipped by
        // name while the others are still used.
        for (const char* name :
             {"libreoffice", "libreoffice-rich", "libreoffice-tables", "libreoffice-heading"}) {
            const std::string rtf = dir + "/" + name + ".rtf";
            if (testfiles::Exists(rtf)) {
                made.push_back({name, rtf});
            } else {
                skipped.push_back(std::string(name) + ": soffice did not write the document");
            }
        }
        // AbiWord writes headers, footers and notes only from documents that have them: it
        // reads the LibreOffice documents as .odt (not as flat files).
        const std::string abiword = FindProgram("abiword");
        // Checked here as well as in attempt, to save the .odt conversion when nothing could read
        // its result; one reason then stands for both documents.
        if (abiword.empty()) {
            skipped.push_back("abiword-odt: abiword is not installed");
        } else {
            // The .odt files go into a directory of their own, odt, below dir. Only the first two
            // documents are used, the ones with page headers, footers and notes in their simple
            // and richer forms.
            lotest::ConvertAll({dir + "/libreoffice.fodt", dir + "/libreoffice-rich.fodt"}, "odt",
                               dir + "/odt", profile_dir);
            for (const char* name : {"libreoffice", "libreoffice-rich"}) {
                const std::string odt = dir + "/odt/" + name + ".odt";
                // Adding 11 skips the letters of "libreoffice": that name leaves nothing and gives
                // "abiword-odt", while "libreoffice-rich" leaves "-rich" and gives
                // "abiword-odt-rich". Each name in this loop must therefore start with those 11
                // letters; a shorter one would be read past its end.
                const std::string document = std::string("abiword-odt") + (name + 11);
                // The .odt is not checked beforehand: if soffice did not write it, AbiWord has
                // nothing to convert and the document is reported as one AbiWord did not write.
                attempt(document, "abiword", {"--to=rtf", "-o", document + ".rtf", odt});
            }
        }
    }
    return made;
}

// Writes documents whose exact bytes matter, so they are given as RTF here rather than made by
// whichever program version is installed. There is no skipped list, since nothing outside this
// function decides whether they exist.
std::vector<PeerDocument> MakeHandWrittenDocuments(const std::string& dir) {
    const struct {
        const char* name;
        std::string rtf;
    } documents[] = {
        // WordPad: Central European letters in code page 1250, through the font's charset.
        {"wordpad-1250",
         "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1045{\\fonttbl{\\f0\\fnil\\fcharset238 "
         "Calibri;}}\r\n{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\sa200\\sl276"
         "\\slmult1\\lang21\\f0\\fs22 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 "
         "ja\\'9f\\'f1.\\par\r\n"
         "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2 \\'fap\\'ecl \\b "
         "\\'ef\\'e1belsk\\'e9\\b0  "
         "\\'f3dy.\\par\r\n\\'c1rv\\'edzt\\'fbr\\'f5 "
         "t\\'fck\\'f6rf\\'far\\'f3g\\'e9p.\\par\r\n}\r\n"},
        // Older Word: a field that includes a text file, showing its last result.
        {"word-include",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\pard\\plain "
         "Before {\\field{\\*\\fldinst {INCLUDETEXT \"part.txt\" \\\\* MERGEFORMAT }}{\\fldrslt "
         "{old text}}} after.\\par\\pard\\plain Last words.\\par}"},
        // A heading of letters the Windows character set lacks, given by \uN alone.
        {"word-greek-heading",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}{\\stylesheet{\\s0 "
         "Normal;}{\\s1\\b\\fs32\\sbasedon0\\snext0 heading 1;}}\\pard\\plain\\s1\\b\\fs32 "
         "\\u913\\'41\\u914\\'42\\u915\\'47 \\u937\\'57\\par\\pard\\plain\\s0 Body text.\\par}"},
        // A document cut off in its third paragraph: what stands before the cut converts.
        {"cut-off",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\pard\\plain First "
         "paragraph.\\par\\pard\\plain Second {\\b bold} paragraph.\\par\\pard\\plain Third"},
    };
    std::vector<PeerDocument> made;
    // This is the file the word-include field names. Its content differs from the field's stored
    // "old text" on purpose of telling them apart: INCLUDED CONTENT in a conversion would mean the
    // file was opened instead of the last result being shown.
    testfiles::WriteFile(dir + "/part.txt", "INCLUDED CONTENT\n");
    for (const auto& d : documents) {
        // The name serves as file name and as the document's name in the result, so two entries
        // with one name would overwrite each other's file.
        const std::string path = dir + "/" + d.name + ".rtf";
        testfiles::WriteFile(path, d.rtf);
        made.push_back({d.name, path});
    }
    return made;
}

}  // namespace interop
