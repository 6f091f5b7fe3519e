// libwpd's readers as a test oracle: the document text and character attributes wpd2raw
// reports, beside the same read from an intermediate stream.
#pragma once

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

std::u32string CharsOf(const AttributedText& text);
std::u32string FromUtf8(const std::string& text);
std::string ToUtf8(const std::u32string& text);

}  // namespace wp6test
