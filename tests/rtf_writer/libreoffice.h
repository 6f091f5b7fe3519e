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
    // The first family name of the font, the default paragraphs' when the text names none;
    // empty when neither is known.
    std::string face;

    bool operator==(const Word&) const = default;
};

std::vector<Word> WordsOfHtml(const std::string& html);
std::string Describe(const Word& w);

// The text of a piece of HTML: tags dropped, entities decoded, each run of blanks one blank,
// no blank at either end.
std::string PlainText(const std::string& html);
// The insides of the elements of the HTML whose start tags begin with open ("<td") up to the
// close tag that follows ("</td>").
std::vector<std::string> Elements(const std::string& html, const std::string& open,
                                  const std::string& close);
// Whether the style sheet's rule for selector ("h1.western") holds the declaration
// ("font-weight: bold").
bool RuleHas(const std::string& html, const std::string& selector, const std::string& declaration);

}  // namespace lotest
