// The words of a compiled dictionary: read from a UTF-8 list, converted into the engine's code,
// lower-cased and sorted as the dictionary's blocks hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/words.h"

namespace mkdict {

struct Word {
    std::string engine;  // as written, in the engine's code
    std::string lower;   // lower case: the order of the blocks
    spell::Capitalisation caps;
};

struct WordInput {
    std::vector<Word> words;  // sorted, without repeats
    size_t skipped = 0;       // lines that cannot be a dictionary word
};

// The UTF-8 text of one line in the engine code of engine_code, or false when it cannot be a
// dictionary word (a character outside the code page, a blank or control character, more than
// 64 characters).
bool ToEngineWord(const std::string& line, int engine_code, std::string* engine);

// Reads a word list (one word a line; blank lines are ignored).
bool ReadWordList(const std::string& path, int engine_code, WordInput* input, std::string* error);

// The word as written (capitals restored) in UTF-8.
std::string ToUtf8(const std::string& engine, int engine_code);

}  // namespace mkdict
