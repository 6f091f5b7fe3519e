/*
 * Turns command-line words into service types, addresses and times, and turns bytes from the
 * network back into printable text. The parsers share two strict digit readers that accept nothing
 * but digits within a limit, and they report bad input as an empty optional, leaving the message
 * to the caller. Addresses are built, and entries read, in network byte order. No state is kept
 * between calls.
 */
#include "sap_text.h"

#include <cstdio>

#include "sapd/sap_wire.h"

namespace saptools {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A lone "0x" is too short to be stripped, so it reaches ParseHex whole and is refused at the "x".
std::string_view WithoutHexPrefix(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return text;
}

// Up to digits hexadecimal digits (exactly, when exact) into a number.
std::optional<uint64_t> ParseHex(std::string_view text, size_t digits, bool exact) {
    // The callers ask for at most 12 digits, 48 bits, so the shifts below cannot overflow the
    // 64-bit value.
    if (text.empty() || text.size() > digits || (exact && text.size() != digits)) return {};
    uint64_t value = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0) return {};
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return value;
}

std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t most) {
    if (text.empty()) return {};
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Testing after each digit refuses long input before the value can overflow. With a limit
        // of 65535, "65536" fails at its last digit, when 6553 * 10 + 6 exceeds it.
        if (value > most) return {};
    }
    return value;
}

}  // namespace

std::optional<uint16_t> ParseType(std::string_view text) {
    std::optional<uint64_t> value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        value = ParseHex(text.substr(2), 4, false);
    else
        value = ParseDecimal(text, 0xFFFF);
    if (!value) return {};
    return static_cast<uint16_t>(*value);
}

std::optional<std::array<uint8_t, 12>> ParseAddress(std::string_view text) {
    size_t first = text.find(':');
    // A missing first colon is passed on as npos, so the next test covers none, one and more than
    // two colons together.
    size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
        return {};
    auto net = ParseHex(WithoutHexPrefix(text.substr(0, first)), 8, false);
    auto node = ParseHex(WithoutHexPrefix(text.substr(first + 1, second - first - 1)), 12, true);
    auto socket = ParseHex(WithoutHexPrefix(text.substr(second + 1)), 4, false);
    if (!net || !node || !socket) return {};
    std::array<uint8_t, 12> wire{};
    // Highest byte first: net "1" becomes 00 00 00 01.
    for (size_t i = 0; i < 4; ++i)
        wire[i] = static_cast<uint8_t>(*net >> (8 * (3 - i)));
    for (size_t i = 0; i < 6; ++i)
        wire[4 + i] = static_cast<uint8_t>(*node >> (8 * (5 - i)));
    wire[10] = static_cast<uint8_t>(*socket >> 8);
    wire[11] = static_cast<uint8_t>(*socket);
    return wire;
}

std::optional<int32_t> ParseMilliseconds(std::string_view text) {
    auto value = ParseDecimal(text, 86400000);
    if (!value) return {};
    return static_cast<int32_t>(*value);
}

std::string ShowName(const uint8_t* name, size_t max) {
    std::string shown;
    for (size_t i = 0; i < max && name[i] != 0; ++i) {
        const uint8_t c = name[i];
        // The backslash is escaped too, so that a name containing the text \x41 cannot be confused
        // with an escaped byte.
        if (c > ' ' && c <= '~' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

std::string ShowType(uint16_t type) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", type);
    return text;
}

std::string ShowEntry(uint16_t operation, const uint8_t* e) {
    using namespace sapd;
    const uint8_t* a = e + kEntryAddress;
    char text[160];
    std::snprintf(text, sizeof text,
                  " net %02x%02x%02x%02x node %02x%02x%02x%02x%02x%02x socket 0x%04x hops %u", a[0],
                  a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], GetBe16(a + 10),
                  static_cast<unsigned>(GetBe16(e + kEntryHops)));
    return "op " + std::to_string(operation) + " type " + ShowType(GetBe16(e + kEntryType)) +
           " name " + ShowName(e + kEntryName, kEntryNameSize) + text;
}

}  // namespace saptools
