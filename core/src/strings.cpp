// The byte and text routines of the core.
#include <cstring>
#include <string>

#include "text_util.h"
#include "vlcore/memory.h"

using vlcore::Lower;

VLCORE_API void CoreMemSet(void* destination, uint32_t count, uint8_t byte) {
    if (destination != nullptr && count != 0) std::memset(destination, byte, count);
}

// Takes the source first and the destination second. The result points just past the last byte
// written, so a caller can go on filling a buffer from there; a count of 0 gives back destination
// itself.
VLCORE_API void* CoreMemCopy(const void* source, void* destination, uint32_t count) {
    // memmove rather than memcpy, so the two ranges may overlap.
    if (count != 0) std::memmove(destination, source, count);
    return static_cast<uint8_t*>(destination) + count;
}

// memcmp promises only a sign, so its result is folded to exactly -1, 0 or 1. A count of 0 returns
// before either pointer is used.
VLCORE_API int CoreMemCompare(const void* a, const void* b, uint32_t count) {
    if (count == 0) return 0;
    int r = std::memcmp(a, b, count);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

VLCORE_API int CoreMemEqual(const void* a, const void* b, uint32_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

// Compares the block with an imagined one filled with byte. The first differing byte, taken as
// unsigned, decides the sign.
VLCORE_API int CoreMemCompareFill(const void* address, uint32_t count, uint8_t byte) {
    const auto* p = static_cast<const uint8_t*>(address);
    for (uint32_t i = 0; i < count; ++i)
        if (p[i] != byte) return p[i] < byte ? -1 : 1;
    return 0;
}

// Returns 1 for equal and 0 for different, not an order. Mode 0 folds ASCII case. With maximum 2,
// "abcd" and "abxy" are equal, because the loop ends before the third character.
VLCORE_API int CoreStrEqual(const char* a, const char* b, uint16_t maximum, uint16_t mode) {
    if (a == nullptr || b == nullptr) return a == b;
    for (uint32_t i = 0; maximum == CORE_WHOLE || i < maximum; ++i) {
        char x = a[i], y = b[i];
        if (mode == 0) {
            x = Lower(x);
            y = Lower(y);
        }
        if (x != y) return 0;
        if (x == '\0') return 1;
    }
    return 1;
}

VLCORE_API int CoreStrCompare(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

VLCORE_API int CoreTextCompare(const char* a, uint16_t a_length, const char* b, uint16_t b_length,
                               uint16_t mode) {
    // A null pointer becomes an empty text whatever length came with it. Lengths are explicit, so
    // a NUL inside a text does not end the comparison.
    std::string_view x(a == nullptr ? "" : a, a == nullptr ? 0 : a_length);
    std::string_view y(b == nullptr ? "" : b, b == nullptr ? 0 : b_length);
    if (mode == 0) return vlcore::CompareNoCase(x, y);
    int r = x.compare(y);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Saturates at 0xFFFF, so the length of a longer text cannot wrap to a small number.
VLCORE_API uint16_t CoreStrLength(const char* text) {
    return static_cast<uint16_t>(vlcore::BoundedLength(text, 0xFFFF));
}

VLCORE_API uint16_t CoreStrCopy(char* destination, const char* source) {
    if (destination == nullptr) return 0;
    if (source == nullptr) source = "";
    // The bound keeps the length within the 16-bit result. No size is passed in, so destination
    // must have room for n + 1 bytes.
    size_t n = vlcore::BoundedLength(source, 0xFFFF);
    std::memmove(destination, source, n);
    destination[n] = '\0';
    return static_cast<uint16_t>(n);
}

VLCORE_API uint16_t CoreStrCopyMax(char* destination, const char* source, uint16_t size) {
    if (source == nullptr) source = "";
    return static_cast<uint16_t>(vlcore::CopyCut(
        destination, size, std::string_view(source, vlcore::BoundedLength(source, 0xFFFF))));
}

VLCORE_API char* CoreStrAppend(char* destination, const char* text) {
    if (destination == nullptr || text == nullptr) return destination;
    return std::strcat(destination, text);
}

VLCORE_API uint16_t CoreStrTrim(char* text) {
    if (text == nullptr) return 0;
    size_t n = vlcore::BoundedLength(text, 0xFFFF);
    size_t b = 0;
    while (b < n && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    // Stopping at b keeps an all-blank text from running below the start: three spaces give b = e
    // = 3 and an empty result.
    size_t e = n;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    std::memmove(text, text + b, e - b);
    text[e - b] = '\0';
    return static_cast<uint16_t>(e - b);
}

VLCORE_API char* CoreStrChr(const char* text, char c) {
    return text == nullptr ? nullptr : const_cast<char*>(std::strchr(text, c));
}

VLCORE_API int CoreStrHasChar(const char* text, uint16_t length, char c) {
    if (text == nullptr) return 0;
    for (uint16_t i = 0; i < length && text[i] != '\0'; ++i)
        if (text[i] == c) return 1;
    return 0;
}

// The index stays below 0xFFFF, which leaves that value free to mean "not found". The terminating
// NUL is never found, unlike in CoreStrChr.
VLCORE_API uint16_t CoreStrFindChar(const char* text, char c) {
    if (text == nullptr) return 0xFFFF;
    for (uint32_t i = 0; i < 0xFFFF && text[i] != '\0'; ++i)
        if (text[i] == c) return static_cast<uint16_t>(i);
    return 0xFFFF;
}

VLCORE_API int32_t CoreTextToInt(const char* text, uint16_t maximum, uint16_t flags) {
    (void)flags;
    if (text == nullptr) return 0;
    uint32_t i = 0;
    auto more = [&] { return (maximum == CORE_WHOLE || i < maximum) && text[i] != '\0'; };
    while (more() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (more() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    while (more() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Clamps to 2147483648, one above INT32_MAX, so that "-2147483648" still comes out exactly
        // after the sign is applied. Clamping on each digit also keeps a long run of digits from
        // overflowing the 64-bit value.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

VLCORE_API uint16_t CoreIntToText(int32_t number, char* destination) {
    if (destination == nullptr) return 0;
    std::string text = std::to_string(number);
    // Copies the NUL too. The longest result, "-2147483648", needs 12 bytes in destination.
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return static_cast<uint16_t>(text.size());
}
