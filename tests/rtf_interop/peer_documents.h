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

}  // namespace interop
