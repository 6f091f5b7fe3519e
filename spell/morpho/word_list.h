// The word list of the morphology stand-in: "ruvodezar1.ir2", UTF-8 lines, each a word of the
// language or a wrong form followed by its correction (separated by blanks or a tab).
#pragma once

#include <map>
#include <string>

namespace crvsplf1 {

struct WordList {
    // Keys and corrections in the engine's code, keys lower-cased; an empty correction marks a
    // word of the language.
    std::map<std::string, std::string> words;
};

// Reads the list; false when the file cannot be read. Lines that do not convert are skipped.
bool LoadWordList(const std::string& path, WordList* list);

// The lower-case form of an engine text.
std::string Lower(const std::string& text);

}  // namespace crvsplf1
