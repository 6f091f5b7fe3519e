// A small main dictionary written byte by byte in the tests, without the compiler: codes of
// eight bits, so every block is a list of code numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spelltest {

struct GoldenDictionary {
    // Header numbers.
    uint8_t magic = 0x43;
    uint16_t format = 6;
    uint16_t engine_code = 16;
    uint16_t version = 6;
    uint16_t block_size = 64;
    uint16_t table_start = 16;  // 16 x 64 = 1024: the tables follow the blocks
    uint16_t variant_mask = 0xE0;
    uint16_t format_switch = 146;
    uint8_t key_length = 2;
    uint16_t longest_word = 10;
    uint16_t bits_per_code = 8;
    // Tables by header offset of their size field (absent: empty).
    std::string pool;
    std::string code_table;
    std::string code_lengths;
    std::string keys;
    std::string passes, clitics, short_words, entry_flags, misspellings, generator;
    std::vector<std::string> blocks;  // each block_size bytes
    // Extra bytes after the tables (or, negative, bytes cut off the end of the file).
    int tail = 0;
    // False: the tables follow the blocks directly, wherever the table start says they are.
    bool pad_to_tables = true;

    std::string Bytes() const;
};

// The dictionary of the lookup tests (see golden_dictionary.cpp for its words and codes).
GoldenDictionary LookupGolden();

}  // namespace spelltest
