// The tables the suggestion passes read: the candidate generator (every four-letter beginning
// of the list), the substitution pairs, the misspelling table and the pass table. The last
// three come from small text sources (see spell/data/en/).
#pragma once

#include <string>
#include <vector>

#include "word_input.h"

namespace mkdict {

struct SuggestionTables {
    std::string generator;
    std::string pairs;
    std::string misspellings;
    std::string passes;
    size_t dropped_keys = 0;  // rarest beginnings left out so that the generator fits 16 bits
};

// The generator table of the words (empty for none).
bool BuildGenerator(const std::vector<Word>& words, std::string* table, size_t* dropped,
                    std::string* error);

// Reads DIR/pairs.txt, DIR/misspellings.txt and DIR/passes.txt (each may be absent) into the
// tables, in the engine code.
bool ReadSuggestionSources(const std::string& dir, int engine_code, SuggestionTables* out,
                           std::string* error);

}  // namespace mkdict
