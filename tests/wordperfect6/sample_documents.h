// Small WordPerfect 6 documents made with the tests' builder, each showing one side of the
// format to the readers that judge ours.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wp6_builder.h"

namespace wp6test {

// The four parts that live apart from the running text: a header, a footnote, a table (two
// rows of three cells, one holding a cross-reference) and a text box. Packets: 1 the
// header's text, 2 the footnote's, 3 the box, 4 the box's text.
Document FourParts();

// Character attributes (bold, italic, underline, super- and subscript, each on and off inside
// a paragraph), accented letters of WordPerfect's character sets and the document area's
// default characters 0x01-0x20 (0x20 is the sharp s).
Document AttributeRuns();

// A header WordPerfect replaced, as it saves one: the old function inside an undo region
// (types 0 and 1) naming packet 1 ("Old header"), the new one inside types 2 and 3 naming
// packet 2 ("New header"), then body text.
Document ReplacedHeader();

// The documents above by name, for suites that run every one.
std::vector<std::pair<std::string, Document>> SampleDocuments();

}  // namespace wp6test
