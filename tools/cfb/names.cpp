#include "names.h"

#include <cstdio>

namespace cfbtool {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes text[from, to) into out.
void Decode(const std::string& text, size_t from, size_t to, std::string& out) {
    for (size_t i = from; i < to; ++i) {
        // A broken escape is no error: its backslash is kept as typed, so "\x4" stays three
        // characters.
        if (text[i] == '\\' && i + 3 < to && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
            HexValue(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
}

}  // namespace

std::vector<std::string> ParsePath(const std::string& text) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= text.size()) {
        size_t slash = text.find('/', from);
        size_t to = slash == std::string::npos ? text.size() : slash;
        std::string name;
        Decode(text, from, to, name);
        if (!name.empty()) names.push_back(name);
        // For the last part this gives text.size() + 1, which ends the loop.
        from = to + 1;
    }
    return names;
}

std::string ParseName(const std::string& text) {
    std::string name;
    Decode(text, 0, text.size(), name);
    return name;
}

std::string EscapeName(const uint16_t* units, int count) {
    std::string out;
    char piece[8];
    for (int i = 0; i < count; ++i) {
        uint16_t u = units[i];
        if (u > 0xFF) {
            std::snprintf(piece, sizeof piece, "\\u%04X", u);
            out += piece;
        } else if (u < 0x20 || u >= 0x7F || u == '/' || u == '\\') {
            std::snprintf(piece, sizeof piece, "\\x%02X", u);
            out += piece;
        } else {
            out.push_back(static_cast<char>(u));
        }
    }
    return out;
}

}  // namespace cfbtool
