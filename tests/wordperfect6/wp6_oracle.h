// libwpd's readers as a test oracle: the document text and character attributes wpd2raw
// reports, beside the same read from an intermediate stream.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "stream_parser.h"

namespace wp6test {

struct Attributes {
    bool bold = false;
    bool italic = false;
    bool underline = false;  // single or double
    int position = 0;        // 1 superscript, 2 subscript
    int size = 240;          // twips
    std::string font;

    bool operator==(const Attributes&) const = default;
};

struct AttributedChar {
    char32_t c = 0;
    bool attributed = false;  // line ends carry no attributes
    Attributes a;
};
using AttributedText = std::vector<AttributedChar>;

// The full path of a program on PATH, or "" when it is not installed.
std::string FindProgram(const std::string& name);

// The body text of wpd2raw's report: headers, footers, notes, comments and frames left out,
// every paragraph ended by a line end except the last of a table cell, soft hyphens dropped.
AttributedText OracleText(const std::string& wpd2raw_report);

// The same from an intermediate stream: text and character records outside headers,
// footers, notes and frames, HardReturn and
// ColumnBreak as line ends, a tab for AdvanceToNextStop and for an indent, centring or flush
// right that follows text on its line. Set 4 number 0 (the large bullet) is the character
// libwpd names, whatever the stream's byte for it.
AttributedText StreamText(const pvxdump::Parsed& parsed);
// The same with the text of headers, footers, notes and frames where they stand.
AttributedText StreamTextWithParts(const pvxdump::Parsed& parsed);

// The parts of a document that live apart from its running text.
enum PartKind { kHeaderParts = 1, kNoteParts = 2, kFrameParts = 4 };
// With StreamTextSelected's parts: each table cell ends its line, as wpd2text prints cells.
inline constexpr int kCellLines = 8;
// With StreamTextSelected's parts: a paragraph number's text (its label) is left out, as
// libwpd makes the paragraphs a list whose labels are no text.
inline constexpr int kNoNumberLabels = 16;
// The stream's text with the parts of the kinds in `parts` where they stand; when `notes` is
// given, each note's text (a note inside a kept part too) goes there, one entry per note,
// instead of into the text.
AttributedText StreamTextSelected(const pvxdump::Parsed& parsed, int parts,
                                  std::vector<AttributedText>* notes = nullptr);
// The texts of the stream's parts of one kind (kHeaderParts, kNoteParts or kFrameParts) as
// Letters gives them, one entry per distinct text; headers and footers apart by `footer`.
std::set<std::string> StreamPartTexts(const pvxdump::Parsed& parsed, PartKind kind,
                                      bool footer = false);

// How often a call stands in a wpd2raw report.
size_t CallCount(const std::string& report, const std::string& call);
// The texts of a wpd2raw report between each open call and its close, as Letters gives
// them, one entry per distinct text (libwpd repeats a header on every page span); a part
// without text (a page number libwpd makes up) is left out.
std::set<std::string> ReportPartTexts(const std::string& report, const std::string& open,
                                      const std::string& close);
// The ASCII letters and digits of a text (what every code page of the intermediate format
// holds).
std::string Letters(const std::string& text);

std::u32string CharsOf(const AttributedText& text);
std::u32string FromUtf8(const std::string& text);
std::string ToUtf8(const std::u32string& text);

}  // namespace wp6test
