/*
 * C string helpers, with a substring search that ignores ASCII case.
 */
#include <cstring>

#include "pvx/run.h"
#include "pvx/stream.h"

namespace pvx {

void StrCopy(const char* source, char* destination) {
    std::strcpy(destination, source);
}

// Tells equality only: 1 gives no order to sort by.
int StrCompare(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 0 : 1;
}

size_t StrLength(const char* s) {
    return std::strlen(s);
}

const char* StrFindNoCase(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (const char* t = text; *t != '\0'; ++t) {
        size_t i = 0;
        while (pattern[i] != '\0' && t[i] != '\0' && fold(t[i]) == fold(pattern[i]))
            ++i;
        // An empty pattern matches at the first character, but an empty text gives null even then.
        if (pattern[i] == '\0') return t;
    }
    return nullptr;
}

}  // namespace pvx
