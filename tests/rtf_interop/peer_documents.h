// RTF documents written by other programs (pandoc, AbiWord, LibreOffice) from small sources
// made here: headings, emphasis, lists, a table, a footnote, headers and footers, a picture,
// accented Latin-1 and Central European letters, and the signs "<", ">", "[" and "@" (also
// at the start of a paragraph).
#pragma once

#include <string>
#include <vector>

namespace interop {

struct PeerDocument {
    std::string name;  // the writer: "pandoc", "abiword", "libreoffice"
    std::string rtf;   // the file it wrote
};

// The path of the program on PATH, or empty.
std::string FindProgram(const std::string& name);

// Writes the documents of every peer that is installed into dir (LibreOffice with its
// profile in profile_dir); skipped lists each peer left out, and why.
std::vector<PeerDocument> MakePeerDocuments(const std::string& dir, const std::string& profile_dir,
                                            std::vector<std::string>& skipped);

// Documents as writers without a program here make them (WordPad, older Word), written into
// dir: Central European text in code page 1250, an included text file, a heading of Greek
// letters, and a document cut off.
std::vector<PeerDocument> MakeHandWrittenDocuments(const std::string& dir);

}  // namespace interop
