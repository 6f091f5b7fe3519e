// The engine's blocks for one open main dictionary and the engine dispatcher.
//
// An open context owns one Engine; the context's four engine slots (word position, dictionary
// information, work state, compound state) hold handles that all lead to it.
#pragma once

#include <cstdint>

#include "dictionary/dictionary.h"
#include "dictionary/lookup.h"
#include "engine/context.h"
#include "engine/memory.h"
#include "engine/words.h"
#include "platform/modules.h"
#include "suggest/state.h"

namespace spell {

// The 1028-byte block OurInit fills for Finnish: where to find the morphology library and its
// dictionary.
struct MorphologyBlock {
    char module_path[128];
    char library_name[129];
    char directory[128];
    char dictionary_name[643];
};
static_assert(sizeof(MorphologyBlock) == 1028);

// The affix record: what the elision and clitic analysis took off a word (its texts and their
// capitalisation) and the stem that was left.
struct CliticRecord {
    uint16_t active = 0;  // non-zero: the prefix and clitic texts are the word's
    char prefix_text[10] = {};
    char clitic_text[16] = {};
    char alternative_text[16] = {};
    uint8_t count = 0;
    uint8_t prefix_caps = 0;  // capitalisation type of the removed prefix
    uint8_t suffix_caps = 0;  // of the removed suffix
    uint8_t stem_caps = 0;    // of the stem
    CapsMask stem_mask;
    int16_t prefix_flags = 0;      // table flags of the removed prefix
    int16_t suffix_flags = 0;      // of the removed suffix
    uint16_t stem_prefixes = 0;    // the prefix classes the stem accepts (its clitic byte)
    uint16_t stem_suffixes = 0;    // the suffix classes
    uint8_t accent = 0;            // Spanish: the stem's stressed vowel counted from its end
    char written_suffix[16] = {};  // the suffix as written, when a rule replaced it
    int16_t written_suffix_flags = 0;
};

// The word's place in the caller's text and what the lookups of the current word found out.
struct WordPosition {
    uint8_t lookup_flags = 0;  // see verify/run.h (pos::)
    int16_t start = 0;         // first character of the word proper in the caller's text
    int16_t end = 0;           // its last character
    uint16_t short_word_size = 0;
    Buffer recent_cache;
    uint16_t cache_mask = 0;
    uint16_t cache_dialect = 0;
};

struct WorkState {
    int16_t command = 0;
    uint16_t dialect_flags = 0;
    uint16_t variant_flags = 0;
    uint16_t flags = 0;  // work flags of the current word (verify/run.h, work::)
    dict::WalkState walk;
    Capitalisation word_caps;  // of the text being looked up, as written
    uint8_t extra = 0;         // the extra byte of the entry found (its option byte)
    CapsMask soft_hyphens;     // bit k: a soft hyphen followed the word's k-th character
    bool ne_removed = false;   // Czech: the prefix "ne" is off the word for its lookup
    uint32_t result_words[2] = {0, 0};
    int16_t counts[2] = {0, 0};  // suggestions listed, and the second count
    CliticRecord clitic;
    uint16_t generator_values[4] = {0, 0, 0, 0};
    char* suggestion_text = nullptr;
    int16_t* suggestion_offsets = nullptr;
    uint16_t suggestion_capacity = 0;
    uint16_t suggestion_limit = 0;
    uint16_t suggestion_used = 0;  // bytes of suggestion_text in use
    uint8_t want_texts = 0;
    suggest::SuggestState suggest;
    uint8_t compound_buffers[8][65] = {};
    uint8_t compound_work[40] = {};
};

// What the compound analysis keeps about the current word.
struct CompoundState {
    uint16_t flags = 0;           // compound flags
    uint8_t status = 0;           // status bits of the last analysis
    uint8_t first_extra = 0;      // the first part's extra byte
    uint16_t joint_position = 0;  // where the second part begins in the word
    // The parts of the compound found: where the first ends, and each part's lookup flags
    // (0x40: a form the word takes when hyphenated) and split positions.
    uint16_t split_position = 0;
    uint16_t first_flags = 0;
    uint16_t second_flags = 0;
    CapsMask first_split;
    CapsMask second_split;
    // Where the joint text begins and where the rest begins in the corrected compound.
    uint16_t assembled_split = 0;
    uint16_t assembled_joint = 0;
};

// The Finnish morphology library while a dictionary is open.
struct Morphology {
    uint8_t* params = nullptr;     // morpho::kParamsBlockSize bytes
    uint8_t* work_area = nullptr;  // morpho::kWorkAreaSize bytes
    plat::ModuleHandle library = nullptr;
};

struct Engine {
    WordPosition position;
    dict::DictionaryInfo info;
    WorkState work;
    CompoundState compound;
    Morphology morphology;
    uint32_t handles[4] = {0, 0, 0, 0};
};

// The engine of an open context, or null when any of its handles is not live.
Engine* EngineOf(const SpellContext* context);

// The engine dispatcher: runs the context's Command on the word (empty: the kept word) and
// returns its result.
int SpellEngineCall(const uint8_t* word, SpellContext* context);

// Copies the engine's outputs into the context; returns result.
int MapEngineResult(int result, SpellContext* context);

// The open command's work: 0, or 8 with the reason in OpenFlags.
int OpenMainDictionary(SpellContext* context);

// Closes the main dictionary and releases every engine block the context holds (through any
// of its live handles); repeating it does nothing. Returns 0.
int CloseEngine(SpellContext* context);

}  // namespace spell
