// What the suggestion rounds keep about the word being corrected (part of the engine's
// WorkState).
#pragma once

#include <cstdint>

namespace spell::suggest {

inline constexpr int kMaxKeys = 500;
inline constexpr int kMaxPairMatches = 499;
inline constexpr int kSettingRows = 12;
inline constexpr int kPassRows = 13;
inline constexpr uint8_t kNoPass = 0xFF;

// Rows of the pass table.
namespace row {
inline constexpr int kFirstLetterRule = 0;
inline constexpr int kKind = 1;
inline constexpr int kTotal = 2;  // candidate test budgets: rows 2 to 5
inline constexpr int kVowel = 3;
inline constexpr int kOther = 4;
inline constexpr int kPairs = 5;
inline constexpr int kLengthLimit = 6;
inline constexpr int kKeyTotal = 7;  // key test budgets: rows 7 to 10
inline constexpr int kKeyVowel = 8;
inline constexpr int kKeyOther = 9;
inline constexpr int kKeyPairs = 10;
inline constexpr int kShortWords = 11;  // 0: skip the pass for words under four letters
}  // namespace row

// A substitution pair found in the word: the position of the match counted from the end of
// the word, and the pair's number.
struct PairMatch {
    uint8_t from_end = 0;
    uint16_t pair = 0;
};

struct SuggestState {
    uint8_t pass = kNoPass;       // index of the current pass
    uint8_t stop_pass = kNoPass;  // last pass the round may run
    bool returned_early = false;
    uint8_t settings[kSettingRows] = {};
    uint8_t keys[kMaxKeys][4] = {};
    int key_count = 0;
    uint8_t key_cursor[4] = {0, 0, 0, 0};
    PairMatch pairs[kMaxPairMatches] = {};
    int pair_count = 0;
    uint8_t elided = 0;  // length of an elided Czech prefix
    int16_t scores[40] = {};
};

}  // namespace spell::suggest
