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

struct CliticRecord {
    uint16_t active = 0;  // non-zero: the prefix and clitic texts are the word's
    char prefix_text[10] = {};
    char clitic_text[16] = {};
    char alternative_text[16] = {};
    uint8_t count = 0;
};

struct WordPosition {
    uint8_t lookup_flags = 0;
    int16_t start = 0;
    int16_t end = 0;
    uint16_t short_word_size = 0;
    Buffer recent_cache;
    uint16_t cache_mask = 0;
    uint16_t cache_dialect = 0;
};

struct WorkState {
    int16_t command = 0;
    uint16_t dialect_flags = 0;
    uint16_t variant_flags = 0;
    uint16_t flags = 0;
    dict::WalkState walk;
    Capitalisation word_caps;
    uint32_t result_words[2] = {0, 0};
    int16_t counts[2] = {0, 0};
    CliticRecord clitic;
    uint16_t generator_values[4] = {0, 0, 0, 0};
    char* suggestion_text = nullptr;
    int16_t* suggestion_offsets = nullptr;
    uint16_t suggestion_capacity = 0;
    uint8_t want_texts = 0;
    uint8_t compound_buffers[8][65] = {};
    uint8_t compound_work[40] = {};
};

struct CompoundState {
    uint8_t bytes[1616] = {};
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
