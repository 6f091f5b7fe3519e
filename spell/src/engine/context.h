// The caller's context block (GetICBuffSize bytes), field by field at its fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vlspell.h"

namespace spell {

// Slots of the nine block fields at the end of the context.
enum BlockSlot : int {
    kSlotSplitMaskHigh = 0,  // slots 0 and 1: split positions of AlternativeWord
    kSlotSplitMaskLow = 1,
    kSlotUserDictionaries = 2,
    kSlotUnused = 3,
    kSlotRecentCacheSize = 4,  // low 16 bits
    kSlotWordPosition = 5,
    kSlotDictionaryInfo = 6,
    kSlotWorkState = 7,
    kSlotCompoundState = 8,
};

// The layout is shared with the caller, so fields cannot be moved, resized or inserted. Before a
// command other than open and close, the dispatcher copies settings from here into the engine's
// state and sets its pointers to the suggestion buffers anew; afterwards it copies results back.
struct SpellContext {
    // Also an output: the engine's own command number is written back after a command other than
    // open and close. A call with 103 to 107 leaves 109, which the next call refuses.
    int32_t command;
    int32_t result;
    uint8_t engine_code;
    uint8_t engine_code_pad[3];
    // Exactly 0x80 here forces dialect_flags to 0x80. Otherwise the two must share a bit of
    // 0xFFF0: 0x30 accepts dialect 0x10 and refuses 0x40.
    int32_t dictionary_variants;
    // 0 switches the check of variant_flags off. Otherwise those must have a single bit in their
    // low half, and it must be one of these: choices 0x06 accept 0x02 but not 0x06.
    int32_t variant_choices;
    int32_t dialect_flags;
    int32_t variant_flags;
    char path_prefix[128];
    char dictionary_path[128];
    uint8_t reserved[260];
    int32_t soft_hyphen_check;
    uint32_t morphology_block;  // handle
    // Bit 0x80 must be set for any command but open, which clears the field before it starts.
    uint16_t open_flags;
    uint16_t word_flags;
    uint32_t result_flags;
    uint16_t language_flags;
    uint8_t soft_hyphen_code;
    char previous_word[65];
    int32_t strip_punctuation;
    uint8_t trailing_period;
    uint8_t trailing_hyphen;
    uint8_t leading_hyphen;
    uint8_t trailing_apostrophe;
    uint8_t leading_apostrophe;
    char leading_text[11];
    char trailing_text[10];
    // The kept word starts at index 1, not 0; the dispatcher measures it from there when a call
    // brings no word.
    uint8_t word_buffer[66];
    int16_t word_length;
    // Prefix and suffix are copied out only while the engine holds an active clitic record, so
    // older text can remain here. The last byte of each is forced to 0, leaving room for 9 and 15
    // characters.
    char prefix_text[10];
    char suffix_text[16];
    uint32_t result_words[2];
    uint32_t slash_map[2];
    uint32_t hyphen_map[2];
    uint32_t dash_map[2];
    uint32_t ellipsis_map[2];
    uint8_t not_used[4];
    int16_t suggestion_count;
    int16_t second_count;
    // The engine gets a pointer to this array and its size as the capacity.
    char suggestion_text[240];
    int16_t suggestion_offsets[20];
    char alternative_word[68];
    uint32_t slots[9];
};

// These checks stop the build when a field moves. Fields without a check of their own, such as
// trailing_hyphen and leading_hyphen, could still be swapped unnoticed, as both are one byte.
static_assert(sizeof(SpellContext) == VLSPELL_CONTEXT_SIZE);
static_assert(offsetof(SpellContext, command) == VLSPELL_OFF_COMMAND);
static_assert(offsetof(SpellContext, result) == VLSPELL_OFF_RESULT);
static_assert(offsetof(SpellContext, engine_code) == VLSPELL_OFF_ENGINE_CODE);
static_assert(offsetof(SpellContext, dictionary_variants) == VLSPELL_OFF_DICTIONARY_VARIANTS);
static_assert(offsetof(SpellContext, variant_choices) == VLSPELL_OFF_VARIANT_CHOICES);
static_assert(offsetof(SpellContext, dialect_flags) == VLSPELL_OFF_DIALECT_FLAGS);
static_assert(offsetof(SpellContext, variant_flags) == VLSPELL_OFF_VARIANT_FLAGS);
static_assert(offsetof(SpellContext, path_prefix) == VLSPELL_OFF_PATH_PREFIX);
static_assert(offsetof(SpellContext, dictionary_path) == VLSPELL_OFF_DICTIONARY_PATH);
static_assert(offsetof(SpellContext, soft_hyphen_check) == VLSPELL_OFF_SOFT_HYPHEN_CHECK);
static_assert(offsetof(SpellContext, morphology_block) == VLSPELL_OFF_MORPHOLOGY_BLOCK);
static_assert(offsetof(SpellContext, open_flags) == VLSPELL_OFF_OPEN_FLAGS);
static_assert(offsetof(SpellContext, word_flags) == VLSPELL_OFF_WORD_FLAGS);
static_assert(offsetof(SpellContext, result_flags) == VLSPELL_OFF_RESULT_FLAGS);
static_assert(offsetof(SpellContext, language_flags) == VLSPELL_OFF_LANGUAGE_FLAGS);
static_assert(offsetof(SpellContext, soft_hyphen_code) == VLSPELL_OFF_SOFT_HYPHEN_CODE);
static_assert(offsetof(SpellContext, previous_word) == VLSPELL_OFF_PREVIOUS_WORD);
static_assert(offsetof(SpellContext, strip_punctuation) == VLSPELL_OFF_STRIP_PUNCTUATION);
static_assert(offsetof(SpellContext, trailing_period) == VLSPELL_OFF_TRAILING_PERIOD);
static_assert(offsetof(SpellContext, leading_text) == VLSPELL_OFF_LEADING_TEXT);
static_assert(offsetof(SpellContext, trailing_text) == VLSPELL_OFF_TRAILING_TEXT);
static_assert(offsetof(SpellContext, word_buffer) == VLSPELL_OFF_WORD_BUFFER);
static_assert(offsetof(SpellContext, word_length) == VLSPELL_OFF_WORD_LENGTH);
static_assert(offsetof(SpellContext, prefix_text) == VLSPELL_OFF_PREFIX_TEXT);
static_assert(offsetof(SpellContext, suffix_text) == VLSPELL_OFF_SUFFIX_TEXT);
static_assert(offsetof(SpellContext, result_words) == VLSPELL_OFF_RESULT_WORDS);
static_assert(offsetof(SpellContext, slash_map) == VLSPELL_OFF_SLASH_MAP);
static_assert(offsetof(SpellContext, hyphen_map) == VLSPELL_OFF_HYPHEN_MAP);
static_assert(offsetof(SpellContext, dash_map) == VLSPELL_OFF_DASH_MAP);
static_assert(offsetof(SpellContext, ellipsis_map) == VLSPELL_OFF_ELLIPSIS_MAP);
static_assert(offsetof(SpellContext, suggestion_count) == VLSPELL_OFF_SUGGESTION_COUNT);
static_assert(offsetof(SpellContext, second_count) == VLSPELL_OFF_SECOND_COUNT);
static_assert(offsetof(SpellContext, suggestion_text) == VLSPELL_OFF_SUGGESTION_TEXT);
static_assert(offsetof(SpellContext, suggestion_offsets) == VLSPELL_OFF_SUGGESTION_OFFSETS);
static_assert(offsetof(SpellContext, alternative_word) == VLSPELL_OFF_ALTERNATIVE_WORD);
static_assert(offsetof(SpellContext, slots) == VLSPELL_OFF_BLOCK_SLOTS);

// Engine commands.
inline constexpr int32_t kCommandOpen = 1;
inline constexpr int32_t kCommandClose = 2;
inline constexpr int32_t kCommandVerify = 3;
inline constexpr int32_t kCommandFirstRound = 100;

// Engine results shared across the library.
inline constexpr int kResultReplacement = 2;
inline constexpr int kResultFlagged = 3;
inline constexpr int kResultAccept = 4;
inline constexpr int kResultError = 8;
// In a first suggestion round this also means that passes remain, even if the call brought no new
// suggestion.
inline constexpr int kResultFound = 10;
inline constexpr int kResultNotFound = 11;
inline constexpr int kResultRoundDone = 14;

// ResultFlags bit of a context that is not open.
inline constexpr uint32_t kResultFlagNotOpen = 0x800;

// LanguageFlags bits set by the dispatcher.
inline constexpr uint16_t kLanguageVariantMissing = 0x08;
// Only a warning: the call goes on. It is set for two or more dialect bits within 0xF0, such as
// 0x30, or for none there but one in 0xFF00, such as 0x100.
inline constexpr uint16_t kLanguageVariantAmbiguous = 0x10;
// Unlike the ambiguous bit, this one comes with a refused call. The dispatcher clears these bits
// on open and otherwise only adds to them.
inline constexpr uint16_t kLanguageVariantInvalid = 0x20;

}  // namespace spell
