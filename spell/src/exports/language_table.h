// The languages the caller names by index: engine code, variant flags and the two-letter code
// of the main dictionary's file name.
#pragma once

#include <cstdint>

namespace spell {

struct LanguageRow {
    uint8_t engine_code;
    int16_t flags;
    char code[3];
};

inline constexpr int kLanguageCount = 29;
extern const LanguageRow kSpellLanguageTable[kLanguageCount];

// The row of a language index (its low 8 bits), or null above 28.
const LanguageRow* LanguageRowOf(int32_t index);

}  // namespace spell
