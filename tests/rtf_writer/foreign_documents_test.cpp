// RTF as other programs write it, through PVX19F and PVX19T as "./vorlin convert in.rtf
// out.rtf" runs them, and what LibreOffice reads from our RTF: code pages, included files,
// the font map, styles of headings, notes and lists in tables, list labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::TempDir;
using testfilter::WriteFile;

int Host(const std::vector<std::string>& args, const std::string& directory = "") {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, directory).status;
}

// Source through PVX19F and PVX19T into target; the reader's result (the writer must give 0).
int RoundTrip(const TempDir& dir, const std::string& source, const std::string& target,
              const std::string& directory = "") {
    const std::string intermediate = dir.File(target + ".int");
    const int from = Host({"from", "PVX19F", dir.File(source), intermediate}, directory);
    if (from != 0 && from != 5 && from != 12) return from;
    EXPECT_EQ(Host({"to", "PVX19T", intermediate, dir.File(target)}, directory), 0) << source;
    return from;
}

// What LibreOffice reads from each file: the flat OpenDocument text.
std::vector<std::string> LibreOfficeReads(const TempDir& dir,
                                          const std::vector<std::string>& names) {
    std::vector<std::string> files;
    files.reserve(names.size());
    for (const std::string& n : names)
        files.push_back(dir.File(n + ".rtf"));
    lotest::ConvertAll(files, "fodt", dir.File("odf"), dir.File("profile"));
    std::vector<std::string> read;
    read.reserve(names.size());
    for (const std::string& n : names)
        read.push_back(ReadFile(dir.File("odf/" + n + ".fodt")));
    return read;
}

// The body of a flat OpenDocument file.
std::string BodyOf(const std::string& fodt) {
    size_t at = fodt.find("<office:body>");
    return at == std::string::npos ? "" : fodt.substr(at);
}

int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The text of the body's paragraphs, each on a line of its own: tags dropped, a tab as
// "<tab>", every run of blanks one blank.
std::string Paragraphs(const std::string& fodt) {
    const std::string body = BodyOf(fodt);
    std::string text;
    std::string line;
    int depth = 0;
    auto blank = [&] {
        if (!line.empty() && line.back() != ' ') line += ' ';
    };
    for (size_t i = 0; i < body.size();) {
        if (body[i] != '<') {
            if (depth > 0) {
                if (body[i] == ' ' || body[i] == '\n') {
                    blank();
                } else {
                    line += body[i];
                }
            }
            ++i;
            continue;
        }
        size_t end = body.find('>', i);
        if (end == std::string::npos) break;
        const std::string tag = body.substr(i, end + 1 - i);
        const bool self_closing = tag[tag.size() - 2] == '/';
        if (tag.rfind("<text:p", 0) == 0 || tag.rfind("<text:h", 0) == 0) {
            if (!self_closing) ++depth;
        } else if (tag.rfind("</text:p", 0) == 0 || tag.rfind("</text:h", 0) == 0) {
            if (--depth == 0) {
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                text += line + "\n";
                line.clear();
            }
        } else if (depth > 0 && tag.rfind("<text:tab", 0) == 0) {
            line += "<tab>";
        } else if (depth > 0 && tag.rfind("<text:s", 0) == 0 && tag.rfind("<text:span", 0) != 0) {
            blank();
        }
        i = end + 1;
    }
    return text;
}

class ForeignDocuments : public testing::Test {
  protected:
    void SetUp() override {
        if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    }
    TempDir dir;
};

// A Polish sentence in Windows code page 1250, as WordPad writes it, reads back exactly; a
// Russian one in 1251 is left out with warning 12 and leaves no Latin-1 letters behind.
TEST_F(ForeignDocuments, EightBitCodePagesComeBackAsTheirLetters) {
    WriteFile(dir.File("polish.rtf"),
              "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Arial;}}\\f0 "
              "Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1\\par}");
    WriteFile(dir.File("russian.rtf"),
              "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 Text "
              "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 end\\par}");
    ASSERT_EQ(RoundTrip(dir, "polish.rtf", "polish-ours.rtf"), 0);
    ASSERT_EQ(RoundTrip(dir, "russian.rtf", "russian-ours.rtf"), 12);
    auto read = LibreOfficeReads(dir, {"polish-ours", "russian-ours"});
    EXPECT_EQ(Paragraphs(read[0]),
              "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 "
              "ja\xC5\xBA\xC5\x84\n");
    const std::string russian = Paragraphs(read[1]);
    EXPECT_EQ(russian.rfind("Text", 0), 0u) << russian;
    EXPECT_NE(russian.find(" end\n"), std::string::npos) << russian;
    // No Cyrillic letter, and no letter of the Windows set in its place.
    for (size_t i = 0; i + 1 < russian.size(); ++i) {
        const unsigned char lead = russian[i];
        EXPECT_FALSE(lead == 0xD0 || lead == 0xD1) << russian;
        EXPECT_FALSE(lead == 0xC3) << russian;
    }
}

// An INCLUDETEXT field found beside the document keeps the name the document gives, never this
// machine's folder, and the result it shows, through both filters and the reader again.
TEST_F(ForeignDocuments, IncludedFilesKeepTheirNameAndResult) {
    WriteFile(dir.File("part.txt"), "INCLUDED CONTENT\n");
    WriteFile(dir.File("include.rtf"),
              "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard Before {\\field{\\*\\fldinst "
              "{INCLUDETEXT \"part.txt\" \\\\* MERGEFORMAT }}{\\fldrslt {old text}}} after\\par}");
    ASSERT_EQ(RoundTrip(dir, "include.rtf", "include-ours.rtf"), 0);
    const std::string field = "{\\field{\\*\\fldinst include part.txt}{\\fldrslt }}old text after";
    const std::string ours = ReadFile(dir.File("include-ours.rtf"));
    EXPECT_NE(ours.find(field), std::string::npos) << ours;
    EXPECT_EQ(ours.find(dir.path()), std::string::npos) << ours;
    ASSERT_EQ(RoundTrip(dir, "include-ours.rtf", "include-again.rtf"), 0);
    EXPECT_NE(ReadFile(dir.File("include-again.rtf")).find(field), std::string::npos);
    auto read = LibreOfficeReads(dir, {"include", "include-ours"});
    EXPECT_EQ(Paragraphs(read[0]), "Before old text after\n");
    EXPECT_EQ(Paragraphs(read[1]), Paragraphs(read[0]));
}

// A font map planted in the working directory of a conversion changes nothing.
TEST_F(ForeignDocuments, AFontMapInTheWorkingDirectoryIsNotRead) {
    WriteFile(dir.File("fonts.rtf"),
              "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
              "\\pard\\f1 Text\\par}");
    ASSERT_EQ(RoundTrip(dir, "fonts.rtf", "plain.rtf"), 0);
    const std::string plain = ReadFile(dir.File("plain.rtf"));
    // The reader's map may stand beside the document; the writer's belongs to the filter's
    // installation. Neither is looked for where the conversion runs.
    TempDir elsewhere;
    WriteFile(elsewhere.File("xxx-rtf.dat"), "0-99;Planted Face\r\n");
    WriteFile(elsewhere.File("rtf-xxx.dat"), "Planted Face;0\r\n");
    ASSERT_EQ(RoundTrip(dir, "fonts.rtf", "planted.rtf", elsewhere.path()), 0);
    EXPECT_EQ(ReadFile(dir.File("planted.rtf")), plain);
    EXPECT_EQ(plain.find("Planted"), std::string::npos);
}

// A heading of letters the writer names by \uN keeps its style.
TEST_F(ForeignDocuments, AHeadingOfGreekLettersKeepsItsStyle) {
    WriteFile(dir.File("greek.rtf"),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}{\\stylesheet{\\s0 Normal;}"
              "{\\s1\\b\\fs32\\sbasedon0\\snext0 heading 1;}}"
              "\\pard\\plain\\s1\\b\\fs32 \\u913?\\u914?\\u915?\\u937?\\par"
              "\\pard\\plain\\s0 Body text.\\par}");
    ASSERT_EQ(RoundTrip(dir, "greek.rtf", "greek-ours.rtf"), 0);
    auto read = LibreOfficeReads(dir, {"greek", "greek-ours"});
    for (const std::string& fodt : read) {
        const std::string body = BodyOf(fodt);
        const size_t heading = body.find("\xCE\x91\xCE\x92\xCE\x93\xCE\xA9");
        ASSERT_NE(heading, std::string::npos) << body;
        // The paragraph's style, or the automatic style it is built on, is the heading's.
        const size_t p = body.rfind("<text:p ", heading);
        const size_t h = body.rfind("<text:h ", heading);
        const size_t open = p == std::string::npos   ? h
                            : h == std::string::npos ? p
                                                     : std::max(p, h);
        ASSERT_NE(open, std::string::npos) << body;
        const std::string style = body.substr(open, body.find('>', open) - open);
        const size_t name_at = style.find("text:style-name=\"");
        ASSERT_NE(name_at, std::string::npos) << style;
        std::string name = style.substr(name_at + 17, style.find('"', name_at + 17) - name_at - 17);
        const size_t automatic_styles = fodt.find("<office:automatic-styles>");
        const std::string automatic = "style:name=\"" + name + "\"";
        if (const size_t at = fodt.find(automatic, automatic_styles);
            automatic_styles != std::string::npos && at != std::string::npos) {
            const std::string definition = fodt.substr(at, fodt.find('>', at) - at);
            const size_t parent = definition.find("style:parent-style-name=\"");
            if (parent != std::string::npos) {
                name =
                    definition.substr(parent + 25, definition.find('"', parent + 25) - parent - 25);
            }
        }
        EXPECT_EQ(name, "Heading_20_1") << style;
    }
}

// A footnote in a table cell, as pandoc and AbiWord write it (\intbl inside the note), stays
// one note in one table; a list in a cell leaves the table whole.
TEST_F(ForeignDocuments, NotesAndListsInCellsStayInTheirTable) {
    WriteFile(dir.File("note.rtf"),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard Before.\\par"
              "\\trowd\\cellx4000\\cellx8000"
              "{{\\pard\\intbl alpha\\par}\\cell}"
              "{{\\pard\\intbl one{\\super\\chftn}{\\*\\footnote\\chftn\\~\\plain\\pard\\intbl "
              "{\\pard\\intbl The note in a cell.\\par}}\\par}\\cell}\\intbl\\row"
              "\\trowd\\cellx4000\\cellx8000{{\\pard\\intbl beta\\par}\\cell}"
              "{{\\pard\\intbl two\\par}\\cell}\\intbl\\row\\pard After.\\par}");
    WriteFile(dir.File("list.rtf"),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1 Symbol;}}\\pard Before.\\par"
              "\\trowd\\cellx4000\\cellx8000\\pard\\intbl A\\cell"
              "{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\pard\\intbl\\li360\\fi-360 item one\\par"
              "{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\pard\\intbl\\li360\\fi-360 item two\\cell"
              "\\row\\trowd\\cellx4000\\cellx8000\\pard\\intbl B\\cell C\\cell\\row"
              "\\pard After.\\par}");
    ASSERT_EQ(RoundTrip(dir, "note.rtf", "note-ours.rtf"), 0);
    ASSERT_EQ(RoundTrip(dir, "list.rtf", "list-ours.rtf"), 0);
    const std::string ours = ReadFile(dir.File("note-ours.rtf"));
    const size_t note = ours.find("\\footnote");
    ASSERT_NE(note, std::string::npos);
    const std::string in_note = ours.substr(note, ours.find("The note", note) - note);
    EXPECT_EQ(in_note.find("\\row"), std::string::npos) << in_note;
    EXPECT_EQ(in_note.find("\\cell"), std::string::npos) << in_note;
    auto read = LibreOfficeReads(dir, {"note", "note-ours", "list", "list-ours"});
    for (size_t i = 0; i < read.size(); ++i) {
        const std::string body = BodyOf(read[i]);
        EXPECT_EQ(Occurrences(body, "<table:table "), 1) << i;
        EXPECT_EQ(Occurrences(body, "<table:table-row"), 2) << i;
    }
    for (size_t i : {0, 1})
        EXPECT_EQ(Occurrences(BodyOf(read[i]), "<text:note "), 1) << i;
    // LibreOffice loses the text of such a note in the source; ours keeps it.
    EXPECT_NE(BodyOf(read[1]).find("The note in a cell."), std::string::npos);
    // The items stand in the table's second cell, their labels as text in ours.
    for (size_t i : {2, 3}) {
        const std::string body = BodyOf(read[i]);
        const size_t first_row_end = body.find("</table:table-row>");
        EXPECT_LT(body.find("item two"), first_row_end) << i;
        EXPECT_GT(body.find("item one"), body.find("<table:table-cell", body.find(">A<"))) << i;
    }
}

// A list label of the number text ahead of its paragraph keeps its one tab, and the
// paragraph its hanging indent.
TEST_F(ForeignDocuments, ListLabelsKeepTheirOneTab) {
    WriteFile(dir.File("labels.rtf"),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard Before.\\par"
              "{\\listtext 1.\\tab}\\pard\\li720\\fi-283 First item\\par"
              "{\\listtext 2.\\tab}\\pard\\li720\\fi-283 Second item\\par\\pard After.\\par}");
    ASSERT_EQ(RoundTrip(dir, "labels.rtf", "labels-ours.rtf"), 0);
    const std::string ours = ReadFile(dir.File("labels-ours.rtf"));
    EXPECT_EQ(Occurrences(ours, "\\fi-283"), 2) << ours;
    EXPECT_EQ(Occurrences(ours, "\\tab \\tab"), 0) << ours;
    auto read = LibreOfficeReads(dir, {"labels-ours"});
    EXPECT_EQ(Paragraphs(read[0]), "Before.\n1.<tab>First item\n2.<tab>Second item\nAfter.\n");
}

}  // namespace
