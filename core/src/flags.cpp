// Flag patterns: "+BS" (one of B and S), "-G4" (neither G nor 4), "*F" (all of them); "("
// is ignored, and a sign without letters holds.
#include <cstring>

#include "text_util.h"
#include "vlcore/items.h"

VLCORE_API int CoreFlagsMatch(const char* flags, uint16_t length, const char* pattern) {
    if (pattern == nullptr) return 1;
    std::string_view have(flags == nullptr ? "" : flags,
                          flags == nullptr ? 0 : vlcore::BoundedLength(flags, length));
    auto present = [&](char c) { return have.find(c) != std::string_view::npos; };
    const size_t n = vlcore::BoundedLength(pattern, 256);
    size_t i = 0;
    while (i < n) {
        char sign = pattern[i];
        if (sign == '(' || sign == ')' || sign == ' ') {
            ++i;
            continue;
        }
        if (sign != '+' && sign != '-' && sign != '*')
            sign = '+';  // letters alone: one of
        else
            ++i;
        size_t start = i;
        while (i < n && pattern[i] != '+' && pattern[i] != '-' && pattern[i] != '*' &&
               pattern[i] != '(' && pattern[i] != ')')
            ++i;
        std::string_view letters(pattern + start, i - start);
        if (letters.empty()) continue;
        size_t found = 0;
        for (char c : letters)
            found += present(c) ? 1 : 0;
        if (sign == '+' && found == 0) return 0;
        if (sign == '-' && found != 0) return 0;
        if (sign == '*' && found != letters.size()) return 0;
    }
    return 1;
}
