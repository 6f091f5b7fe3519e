// The records of one word block.
//
// A block is a stream of codes of the dictionary's bits per code, packed most significant bit
// first; each code stands for a text (a direct code for a text of the code pool, a composite
// code for the texts of two other codes). The texts, one after another, are the block's word
// records:
//   header byte h: the word keeps the first min(previous length, 63) - (h & 0x3F) characters of
//     the previous word; 0x80 the word starts with a capital; 0x40 it carries per-letter
//     capitals (stored as capitals; the kept characters keep the previous word's capitals);
//   the characters (bytes above 3);
//   a byte 0-3: the number of flag bytes that follow; the last flag byte holds the variant bits.
// Front coding starts afresh in every block. A code of 0 ends the block's data.
#pragma once

#include <cstdint>

#include "dictionary/dictionary.h"
#include "engine/words.h"

namespace spell::dict {

// One decoded record.
struct Record {
    uint8_t word[kMaxWord + 1] = {};  // lower case, NUL-ended
    int length = 0;
    int kept = 0;           // characters kept from the previous word
    uint8_t header = 0;     // the header byte
    Capitalisation caps;    // as the word is written
    uint8_t flags[3] = {};  // the flag bytes
    int flag_count = 0;
    uint32_t start_bit = 0;  // where the record's first code lies
};

class BlockReader {
  public:
    // usable: how many bytes of the block hold codes.
    BlockReader(const DictionaryInfo& info, const uint8_t* block, uint32_t usable);

    // Reads the next record's header and characters into record (the previous word is the
    // record's own contents). False at the end of the data or when the record is damaged (it
    // keeps more than the previous word has, or passes 64 characters).
    bool ReadWord(Record* record);
    // Reads the flag bytes of the record whose word was just read. False when damaged.
    bool ReadFlags(Record* record);

    // Moves the data's end (the version 6 index shrinks it as entries are used).
    void SetUsable(uint32_t usable) { usable_bits_ = usable * 8u; }
    // Continues at a later code: the next record starts skip bytes into the text of the code at
    // bit position bit, keeping kept characters of the current word. False when that lies
    // outside the data, is not after the current record, or kept is more than the word has.
    bool JumpTo(uint32_t bit, uint32_t skip, int kept, const Record& current);

    // The bit position of the next unread code.
    uint32_t bit_position() const { return bit_; }

  private:
    // The next byte of the expanded stream, or -1 at the end of the data.
    int NextByte();

    const DictionaryInfo& info_;
    const uint8_t* block_;
    uint32_t usable_bits_;
    uint32_t bit_ = 0;
    const uint8_t* text_ = nullptr;  // rest of the current code's text
    uint32_t text_left_ = 0;
    uint32_t text_start_bit_ = 0;  // where the code of the current text lies
    bool ended_ = false;
    int forced_kept_ = -1;  // after a jump: the kept length the index gives
};

}  // namespace spell::dict
