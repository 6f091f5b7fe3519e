/*
 * Provides the text primitives that the core's exported routines build on. They work on bytes, and
 * case folding covers ASCII letters only, so results do not depend on the locale. Bounded copying
 * first limits the length to the buffer and then lowers it to a whole UTF-8 character. Nothing
 * here keeps state between calls.
 */
#include "text_util.h"

#include <algorithm>
#include <cstring>

namespace vlcore {

// For example, the bytes 61 E2 82 AC with n = 3 step back over 82 to the lead byte E2, which needs
// 3 bytes but has only 2 before the cut, so the result is 1.
size_t Utf8Cut(const char* text, size_t n) {
    if (n == 0) return 0;
    // Step back over continuation bytes to the start of the last character.
    size_t start = n;
    int back = 0;
    while (start > 0 && back < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    if (start == 0) return n;  // no lead byte in reach: not UTF-8 text, keep the bytes
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // The high bits of the lead byte give the character's length. A byte that fits no lead pattern
    // counts as 1, which keeps the text as it is.
    size_t need = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 1;
    if (need == 1) return n;
    return (n - (start - 1) >= need) ? n : start - 1;
}

size_t CopyCut(char* buffer, size_t size, std::string_view text) {
    if (size == 0 || buffer == nullptr) return 0;
    size_t n = std::min(text.size(), size - 1);
    // Only a shortened text is cut at a character boundary; one that fits is copied unchanged,
    // even if it ends in a partial character.
    if (n < text.size()) n = Utf8Cut(text.data(), n);
    std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Must come first, since the loop indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned bytes make non-ASCII characters sort after ASCII ones. When one text is a
        // prefix of the other, the shorter sorts first.
        auto x = static_cast<unsigned char>(Lower(a[i]));
        auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ToLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = Lower(c);
    return r;
}

// Strips line ends as well, unlike CoreStrTrim, which removes only spaces and tabs.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitTrim(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Start may equal the size once, after a trailing separator; that last empty part is dropped.
    // Splitting "a, ,b" at the comma gives "a" and "b".
    while (start <= s.size()) {
        size_t end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        std::string part = Trim(s.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Looks at no more than limit bytes, so a text without a NUL in that range is accepted and counts
// as limit long.
size_t BoundedLength(const char* text, size_t limit) {
    if (text == nullptr) return 0;
    const void* nul = std::memchr(text, '\0', limit);
    return nul == nullptr ? limit : static_cast<size_t>(static_cast<const char*>(nul) - text);
}

}  // namespace vlcore
