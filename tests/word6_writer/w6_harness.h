// Runs the Word 6 writer's document routine inside a real "to" run of the test filter and
// reads back what it wrote.
#pragma once

#include <string>
#include <vector>

#include "doc_reader.h"
#include "intermediate.h"

namespace w6test {

using Stream = rtfwtest::Stream;

struct Written {
    int result = -1;
    std::string file;  // the document's bytes
    Document doc;
    // Everything in the run's directory after it besides the document (the intermediate file
    // is consumed).
    std::vector<std::string> left;
    std::vector<std::string> warnings;
};

// Converts the intermediate bytes; format "0M" is the Macintosh variant.
Written Write(const std::string& intermediate, const std::string& format = "0",
              const std::vector<std::string>& options = {});

// A stream of paragraphs: each text followed by a HardReturn.
std::string ParagraphStream(const std::vector<std::string>& texts);

// The main text with Word's marks spelt out: "|" paragraph, "#" cell or row, "~" page or
// section break, "/" line break, ">" tab; other control characters as "^" and their number.
std::string Visible(const std::string& text);

}  // namespace w6test
