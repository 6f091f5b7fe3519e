// Looking words up in the main dictionary's blocks: the key range of a word and the walk over
// its blocks.
#pragma once

#include <cstdint>

#include "dictionary/block_reader.h"
#include "dictionary/dictionary.h"
#include "engine/memory.h"
#include "engine/words.h"

namespace spell::dict {

// An entry that matched the word looked up.
struct Match {
    Capitalisation caps;
    uint16_t lookup_flags = 0;
    uint32_t attributes = 0;  // the entry's attribute word
    uint8_t option = 0;       // option byte (English, Russian, Czech)
    uint8_t clitic = 0;       // clitic byte
};

inline constexpr int kMaxMatches = 3;

// What the flag bytes of a record say.
struct EntryFlags {
    bool counts = true;
    uint16_t lookup_flags = 0;
    uint32_t attributes = 0;
    uint8_t option = 0;
    uint8_t clitic = 0;
    uint8_t elision = 0;
    uint8_t variant = 0;
    uint8_t compound_class = 0;
    int split_position = 0;  // 1-based position of a compound part's split, 0 none
};

// Decodes the flag bytes of a record for an engine code and dialect; written is the
// capitalisation of the word looked up.
EntryFlags DecodeEntryFlags(const Record& r, const DictionaryInfo& info, uint16_t dialect_flags,
                            bool verification, const Capitalisation& written);

// The walk's state kept between lookups (part of the engine's WorkState): the block buffer
// with the block it holds, and the results of the last walk.
struct WalkState {
    Buffer block;
    int32_t current_block = -1;
    uint16_t dialect_flags = 0;
    uint16_t work_flags = 0;  // 0x40: no fallback to a lower-case entry
    Match matches[kMaxMatches];
    int match_count = 0;
    uint16_t lookup_flags = 0;  // of the match the walk settled on
    uint8_t variant = 0;        // last flag byte of the last record
    CapsMask split_mask;
    int blocks_read = 0;  // blocks read from the file (a count for tests)
};

// The first block to read for the text's first characters and, in *more, how many following
// blocks share its key.
int FindKeyRange(const uint8_t* text, int length, const DictionaryInfo& info, int* more);

// Reads a block into the walk's buffer unless it is already there: false on a failed seek or a
// short read (no block is current then).
bool LoadBlock(const DictionaryInfo& info, int block, WalkState* ws);

// Verification: walks the blocks first .. first + more for the lower-case word target with its
// written capitalisation. 10 when an entry equals it (the matches are listed; an entry with the
// same capitalisation ends the walk at once), 11 when none does or a block cannot be read.
int WalkForWord(const uint8_t* target, int length, const Capitalisation& written, int first,
                int more, const DictionaryInfo& info, WalkState* ws);

// The whole lookup of one word: 10 or 11.
int LookupMain(const uint8_t* target, int length, const Capitalisation& written,
               const DictionaryInfo& info, WalkState* ws);

// Calls visit(record, flags) for every record of the block (in storage order); false when the
// block cannot be read. Visiting stops at a damaged record. The visitor must not look words up
// with the same walk state: the block is read into its buffer.
template <class Visit>
bool ForEachRecord(const DictionaryInfo& info, int block, WalkState* ws, Visit visit) {
    if (!LoadBlock(info, block, ws)) return false;
    BlockReader reader(info, ws->block.data(), info.header.block_size);
    Record r;
    while (reader.ReadWord(&r) && reader.ReadFlags(&r))
        visit(r);
    return true;
}

}  // namespace spell::dict
