// Writes a main dictionary file from sorted words: the blocks with their in-block index, the
// header and the code tables, byte for byte as the spelling library reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suggestion_tables.h"
#include "word_input.h"

namespace mkdict {

struct CompileOptions {
    int engine_code = 16;
    int variants = -1;  // the variant bits of every entry; -1: the engine code's usual ones
    int block_size = 1024;
    std::string suggestion_dir;  // the pair, misspelling and pass sources (empty: none)
};

struct CompileResult {
    size_t words = 0;
    size_t blocks = 0;
    size_t bytes = 0;
    size_t dropped_keys = 0;  // four-letter beginnings the generator table left out
};

// The variant bits a dictionary of the engine code offers by default.
int DefaultVariants(int engine_code);

// The file's bytes, or false with a message (a list too big for the format's 16-bit fields).
bool BuildDictionary(const std::vector<Word>& words, const CompileOptions& options,
                     std::string* file, CompileResult* result, std::string* error);

}  // namespace mkdict
