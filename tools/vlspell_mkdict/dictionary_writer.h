// Writes a main dictionary file from sorted words: the blocks with their in-block index, the
// header and the code tables, byte for byte as the spelling library reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "affixes.h"
#include "compounds.h"
#include "suggestion_tables.h"
#include "word_input.h"

namespace mkdict {

struct CompileOptions {
    int engine_code = 16;
    int variants = -1;  // the variant bits of every entry; -1: the engine code's usual ones
    int block_size = 1024;
    std::string suggestion_dir;     // the pair, misspelling and pass sources (empty: none)
    std::string affixes;            // the elision and clitic source (empty: no such table)
    bool derive_affixes = false;    // elided and clitic forms of the list give classes
    std::string compounds;          // the compound source (empty: no compound analysis)
    bool derive_compounds = false;  // the list's compounds mark beginnings and ends
};

struct CompileResult {
    size_t words = 0;
    size_t blocks = 0;
    size_t bytes = 0;
    size_t dropped_keys = 0;   // four-letter beginnings the generator table left out
    size_t derived_forms = 0;  // elided and clitic forms that became classes of their stems
    size_t derived_stems = 0;
    size_t derived_compounds = 0;
};

// The variant bits a dictionary of the engine code offers by default.
int DefaultVariants(int engine_code);

// The file's bytes, or false with a message (a list too big for the format's 16-bit fields).
bool BuildDictionary(std::vector<Word> words, const CompileOptions& options, std::string* file,
                     CompileResult* result, std::string* error);

}  // namespace mkdict
