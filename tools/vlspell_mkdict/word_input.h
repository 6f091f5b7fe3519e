// The words of a compiled dictionary: read from a UTF-8 list, converted into the engine's code,
// lower-cased and sorted as the dictionary's blocks hold them.
//
// A line holds a word and, after blanks, an optional second column of marks separated by
// commas:
//   a number (0-255, decimal or 0x...)  the entry's option byte as it is;
//   "an"      English: the word wants the article "an" (option bit 0x01);
//   "ne"      Czech: the word takes the prefix "ne" (option bit 0x01);
//   "repeat"  the word may stand twice in a row (the repeatable-word list);
//   "short"   the word joins the short-word table, looked up before any block is read;
//   "clitic=N" the entry's clitic byte (Romance languages: the prefix and suffix classes its
//             stem takes; --derive-affixes sets it from the list's elided and clitic forms);
//   "begin=C", "group=G", "kind=K", "nolink", "end"  compounds (see compounds.h);
//   "part"    compounds: the word stands only inside words (jährig in 10jährig, 10-jährig);
//   "apart"   German compounds: the word is now written as two, its blank after split=N
//             (soviel: so viel);
//   "hyphen"  Dutch compounds: the word keeps a hyphen beside it inside a compound
//             (oud-minister, kleuren-tv), which is not offered joined;
//   "split=N" compounds: the entry is the form a word takes when hyphenated after its N-th
//             character (1-30: Zuk-ker, Schiff-fahrt), known to verification only;
//   "respelt" compounds: the word is spelt otherwise when hyphenated (Zucker, Schiffahrt).
// A Russian word written with ё is stored with е, its option byte giving the place of the ё
// counted from the end (1: the last letter), unless a number says otherwise.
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
    uint8_t option = 0;         // the entry's option byte
    bool option_given = false;  // by a number in the list
    bool repeatable = false;
    bool short_word = false;
    uint8_t clitic = 0;  // the entry's clitic byte (0: none)
    // Compound dictionaries: the first entry flag byte (0x10 begins a compound, 0x20 ends one,
    // the low four bits its class) and the compound flags' low byte (joint kind, link group,
    // 0x80 no linking element).
    uint8_t compound_first = 0;
    uint8_t compound_attr = 31 << 2;
    uint32_t compound_uses = 0xFFFFFFFF;  // compounds of the list it begins (marked: all)
    uint8_t split = 0;                    // the hyphenated form's split position (1-30), 0 none
    bool respelt = false;                 // spelt otherwise when hyphenated
};

struct WordInput {
    std::vector<Word> words;  // sorted, without repeats
    size_t skipped = 0;       // lines that cannot be a dictionary word
};

// The UTF-8 text of one line in the engine code of engine_code, or false when it cannot be a
// dictionary word (a character outside the code page, a blank or control character, more than
// 64 characters).
bool ToEngineWord(const std::string& line, int engine_code, std::string* engine);

// Reads a word list (one word a line, with its marks; blank lines are ignored). False with a
// message for a file that cannot be read or a mark that is none of the above.
bool ReadWordList(const std::string& path, int engine_code, WordInput* input, std::string* error);

// The marks of a second column into word: false for an unknown mark.
bool ParseMarks(const std::string& column, Word* word);

// The word as written (capitals restored) in UTF-8.
std::string ToUtf8(const std::string& engine, int engine_code);

}  // namespace mkdict
