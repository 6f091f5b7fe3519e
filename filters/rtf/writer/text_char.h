// A character the writer has put into its output character set.
#pragma once

#include <cstdint>

namespace pvx {

// What a character of a name or text parameter becomes in the output character set: the
// set's byte for it, or the replacement the set shows for it, and the Unicode number of a
// character the set lacks, so that "\uN" can name it ahead of the replacement.
struct TextChar {
    uint8_t byte = 0;     // 0: the set has neither the character nor a replacement
    int32_t unicode = 0;  // 0: the set holds the character, or its number is not known
};

}  // namespace pvx
