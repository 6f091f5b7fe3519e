// User dictionaries: word lists held in memory only, with a hash index over a text area.
//
// The caller keeps the words elsewhere, reads them out with OurReadUserDict and feeds them back
// with OurAddUser. Each dictionary is a budget of memory split in fixed proportions: 16/179 for
// the index (a slot of four bytes and a check byte), 99/179 for the text; it grows by its
// growth step when it fills up, up to 183295 bytes.
#pragma once

#include <cstdint>

#include "engine/words.h"

namespace spell::user {

// Commands.
inline constexpr int32_t kOpen = 0;
inline constexpr int32_t kAdd = 2;
inline constexpr int32_t kClose = 4;
inline constexpr int32_t kStartRead = 5;
inline constexpr int32_t kNextWord = 7;

// Detail codes (with status 8 unless noted).
inline constexpr int32_t kAdded = 1;  // status 0
inline constexpr int32_t kTenAlready = 4;
inline constexpr int32_t kAlreadyPresent = 5;
inline constexpr int32_t kOpenState = 6;  // already open, or not open
inline constexpr int32_t kBadLength = 8;
inline constexpr int32_t kReading = 9;
inline constexpr int32_t kBadReadSettings = 10;
inline constexpr int32_t kCannotEnlarge = 12;
inline constexpr int32_t kNotReading = 13;
inline constexpr int32_t kEndOfList = 14;
inline constexpr int32_t kBadLanguage = 15;
inline constexpr int32_t kUnknownCommand = 16;
inline constexpr int32_t kContentsLost = 999;

inline constexpr int32_t kMinBudget = 512;
inline constexpr int32_t kMaxBudget = 183295;
inline constexpr int32_t kFirstBudget = 4096;
inline constexpr int32_t kFirstGrowth = 1024;
inline constexpr int32_t kDefaultGrowth = 2048;

inline constexpr int32_t kOrderSorted = 0x73;   // 's'
inline constexpr int32_t kOrderStorage = 0x75;  // 'u'
inline constexpr int32_t kForward = 0x66;       // 'f'
inline constexpr int32_t kBackward = 0x62;      // 'b'

inline constexpr int kMaxMatches = 10;
inline constexpr int kEmptySlot = -1;
inline constexpr int kDeletedSlot = -2;

// The sizes a budget gives.
struct Sizes {
    uint16_t slots = 0;
    uint16_t items_size = 0;  // 4 x slots
    uint16_t check_size = 0;  // slots
    int32_t text_size = 0;
    uint32_t text_limit = 0;
    uint16_t max_entries = 0;
    uint16_t max_probes = 0;
    uint16_t slot_mask = 0;
};
Sizes SizesFor(int32_t budget);

struct HashTable {
    int32_t budget = 0;  // the budget the areas were sized for
    Sizes sizes;
    uint16_t entry_count = 0;
    int32_t used_text = 0;
    uint16_t reading = 0;
    int16_t read_position = 0;
    uint16_t delivered = 0;
    int32_t* items = nullptr;   // offset of each slot's entry in the text, or -1 / -2
    uint8_t* checks = nullptr;  // check byte of each slot
    uint8_t* text = nullptr;    // entries: 0x80 + language code, the word, NUL
    char spill_path[160] = {};
};

struct UserMatch {
    Capitalisation caps;
    CapsMask marker_mask;
    uint8_t language = 0;
    // The optional parts of the entry format: an entry that excludes the word, a replacement
    // text (its offset in the text area, -1 none) and its length.
    bool excluded = false;
    int32_t replacement = -1;
    uint8_t replacement_length = 0;
};

struct UserDictState {
    int32_t command = 0;
    int32_t status = 0;
    int32_t detail = 0;
    int32_t size = 0;
    int32_t growth = 0;
    char spill_directory[136] = {};  // empty: the temporary directory
    int32_t open = 0;
    // Non-zero: entries may carry the optional parts after the marker code (3 when first used):
    // "word<marker>" excludes the word, "word<marker>text" has the replacement text, and
    // "word<marker><marker>text" excludes the word and offers the text. The exports never set
    // it, so their entries are plain words whatever they hold.
    int32_t optional_flag = 0;
    uint8_t marker_code = 0;
    int32_t entry_count = 0;
    int32_t free_entries = 0;
    int32_t free_text = 0;
    uint8_t word[68] = {};
    int32_t word_length = 0;
    uint8_t language = 0;
    const uint32_t* classes = nullptr;
    Capitalisation caps;
    CapsMask marker_mask;
    int32_t found_slot = -1;
    UserMatch matches[kMaxMatches];
    int16_t match_count = 0;
    int32_t read_order = 0;
    int32_t read_limit = 0;
    int32_t read_direction = 0;
    uint8_t delivered[68] = {};
    uint8_t delivered_language = 0;
    HashTable* table = nullptr;
};

// Runs state->command on a copy of the state with the word (length 0-64) and language code;
// returns the status (0 or 8), the detail in state->detail.
int32_t UserDictCall(const uint8_t* word, int length, uint8_t language, UserDictState* state);

// Looks the word up: 0 when at least one entry matched (the matches are in the state), else 8.
// found_slot receives the slot of the entry with the word's own capitalisation (-1 none),
// free_slot the first free slot of the probe sequence (-1 none).
int32_t UserDictLookup(UserDictState* state, const uint8_t* word, int length, uint8_t language,
                       int16_t* found_slot, int16_t* free_slot);

}  // namespace spell::user
