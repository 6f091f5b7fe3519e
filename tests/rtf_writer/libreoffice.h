// LibreOffice as a test oracle: how it reads an RTF file, as text and as formatted words.
#pragma once

#include <string>
#include <vector>

namespace lotest {

// The soffice program found on PATH, or empty when LibreOffice is not installed.
std::string Soffice();

// Converts each file to the format ("txt:Text", "html") in one run of soffice, with a
// profile of its own in profile_dir; the converted files land in out_dir.
void ConvertAll(const std::vector<std::string>& files, const std::string& format,
                const std::string& out_dir, const std::string& profile_dir);

// A run of non-blank characters with one set of attributes, as LibreOffice's HTML shows it.
struct Word {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string face;  // the first family name of the font, empty when none is named

    bool operator==(const Word&) const = default;
};

std::vector<Word> WordsOfHtml(const std::string& html);
std::string Describe(const Word& w);

}  // namespace lotest
