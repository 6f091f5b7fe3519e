// What LibreOffice reads from a document, taken from the flat OpenDocument file (.fodt) it
// saves: the texts it shows and the formatting this suite compares. Hidden text is left
// out; a page number or page count field reads as "#".
#pragma once

#include <string>
#include <vector>

namespace interop {

struct OdfReading {
    // Every paragraph of the body that holds text, outside tables and notes, its blanks
    // collapsed.
    std::vector<std::string> paragraphs;
    // One entry for each paragraph (tables included) with bold or italic words: its words,
    // each bold one marked "[b]", italic "[i]", both "[bi]".
    std::vector<std::string> emphasis;
    // Each table cell's text, its paragraphs joined by a blank, in document order.
    std::vector<std::string> cells;
    // Each header and footer text of the page styles, "header: " or "footer: " in front;
    // every distinct text once, sorted, since one text may serve many page styles.
    std::vector<std::string> headers_footers;
    // Each note's class ("footnote: ", "endnote: ") and text, its paragraphs joined by a
    // blank.
    std::vector<std::string> notes;
    // One entry "image" for each picture in the body.
    std::vector<std::string> images;
    // The page size of each page style the body starts, in order ("216 x 279 mm"): the one of
    // its first paragraph or table, then each one a later paragraph or table begins.
    std::vector<std::string> page_sizes;
    // For each of the paragraphs above and each paragraph of a table cell with text, in
    // document order, its first words ("cell: " in front in a cell) and the formatting it
    // shows: "Chapter one | centre | widow control". The alignment is "left", "right",
    // "centre" or "justified"; widow control is "widow control" or "no widow control". Both
    // are the paragraph's automatic style's, else its parent styles' nearest, else the
    // default paragraph style's; widow control is on when fo:widows is above 0.
    std::vector<std::string> paragraph_formats;
};

// The first words of a paragraph_formats entry ("Chapter one" above): the text the
// formatting belongs to.
std::string ParagraphFormatText(const std::string& entry);

// Reads the text of a .fodt file; false when it is not well-formed enough to read.
bool ReadFlatOdf(const std::string& xml, OdfReading& reading);

}  // namespace interop
