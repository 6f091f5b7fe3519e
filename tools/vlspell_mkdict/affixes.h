// The elision and clitic table of a Romance dictionary: its prefixes and suffixes with their
// flags, read from a small source of ours (spell/data/<code>/affixes.txt), the table the library
// probes, and the derivation that turns the list's elided and clitic forms into their stems'
// classes.
//
// Source: one prefix or suffix a line, its text (an elided prefix ends in an apostrophe, a
// suffix begins with a hyphen where the language writes one) and its table flags as a number.
// A flag bit that is a class of the engine's clitic byte says that stems of that class take the
// text; the other bits carry the language's rules (documented in each source).
#pragma once

#include <string>
#include <vector>

#include "word_input.h"

namespace mkdict {

struct Affix {
    std::string text;  // in the engine code, lower case
    uint16_t flags = 0;
};

// Reads the source: false with a message for a line that is not a text and a number.
bool ReadAffixes(const std::string& path, int engine_code, std::vector<Affix>* out,
                 std::string* error);

// The table: a power of two of four-byte entries, each text placed where the library's probe
// finds it. False when two texts share a check value or a text finds no place.
bool BuildAffixTable(const std::vector<Affix>& affixes, std::string* table, std::string* error);

struct DeriveResult {
    size_t forms = 0;  // elided and clitic forms taken out of the list
    size_t stems = 0;  // stems given classes
    size_t kept = 0;   // forms kept whole: no class of their stem takes them
};

// Words of the list that are a prefix of the table and a list word, or a list word and a suffix,
// give that word the class that takes every such text seen with it (the fewest other texts
// besides) and leave the list; a form no class covers stays in the list. Spanish and Portuguese
// verbs are written otherwise before their pronouns: a Spanish form with one acute (dámelo,
// vámonos) gives its stem without it (da, vamos) the place of the stressed vowel; a Portuguese
// form gives its verb (ama-lo: amas, fazê-lo: fazer, dão-no: dão) the class of its ending.
DeriveResult DeriveAffixes(const std::vector<Affix>& affixes, int engine_code,
                           std::vector<Word>* words);

}  // namespace mkdict
