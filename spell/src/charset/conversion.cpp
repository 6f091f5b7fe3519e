/*
 * Translates text between UTF-8, the callers' code pages and the engine's own byte code. An engine
 * code selects one of three code sets, which in turn selects the byte tables, the class table or
 * the Unicode table. Bytes below 0x80 are the same in the page and the engine's code, so the
 * tables cover only the upper 128. Text from UTF-8 takes two steps, Utf8ToPage and then
 * ConvertWordCode towards the engine.
 */
#include <array>

#include "charset/tables.h"

namespace spell::charset {
namespace {

// Both directions of each code set, built once from the constant caller-to-engine tables.
struct CodeTables {
    std::array<std::array<uint8_t, 128>, 3> to_engine{};
    std::array<std::array<uint8_t, 128>, 3> to_caller{};
};

const CodeTables& Tables() {
    static const CodeTables tables = [] {
        CodeTables t;
        // The order must match the numeric values of CodeSet, which index these arrays later.
        const uint8_t* sources[3] = {kGeneralToEngine, kCzechToEngine, kRussianToEngine};
        for (int set = 0; set < 3; ++set) {
            for (int i = 0; i < 128; ++i) {
                uint8_t engine = sources[set][i];
                t.to_engine[set][i] = engine;
                // Inverts the table: if entry 5 holds 0x90, to_caller[0x10] becomes 0x85. Source
                // entries must be 0x80 or more, because the difference is used as an index. Engine
                // bytes that no entry yields stay 0.
                t.to_caller[set][engine - 0x80] = static_cast<uint8_t>(0x80 + i);
            }
        }
        return t;
    }();
    return tables;
}

const uint16_t* UnicodeOf(CodeSet set) {
    switch (set) {
        case CodeSet::General:
            return kGeneralUnicode;
        case CodeSet::Czech:
            return kCzechUnicode;
        case CodeSet::Russian:
            return kRussianUnicode;
    }
    return kGeneralUnicode;
}

}  // namespace

// With a null set this only tests the code. Codes 4 and 15 are refused inside the range, and apart
// from 1 and 2 the rest share the General set, 14 for example.
bool CodeSetOf(int engine_code, CodeSet* set) {
    if (engine_code < 0 || engine_code > kHighestEngineCode || engine_code == 4 ||
        engine_code == 15)
        return false;
    if (set != nullptr) {
        *set = engine_code == 1   ? CodeSet::Czech
               : engine_code == 2 ? CodeSet::Russian
                                  : CodeSet::General;
    }
    return true;
}

const uint32_t* ClassTableFor(int engine_code) {
    CodeSet set;
    if (!CodeSetOf(engine_code, &set)) return nullptr;
    switch (set) {
        case CodeSet::General:
            return kGeneralClasses;
        case CodeSet::Czech:
            return kCzechClasses;
        case CodeSet::Russian:
            return kRussianClasses;
    }
    return nullptr;
}

// Returns int so that -1 for an unusable engine code stays distinct from the byte values 0 to 255.
// Any direction other than kToEngine converts towards the caller.
int ConvertByte(uint8_t byte, int direction, int engine_code) {
    CodeSet set;
    if (!CodeSetOf(engine_code, &set)) return -1;
    if (byte < 0x80) return byte;
    const CodeTables& t = Tables();
    auto index = static_cast<size_t>(set);
    return direction == kToEngine ? t.to_engine[index][byte - 0x80]
                                  : t.to_caller[index][byte - 0x80];
}

// The destination needs length + 1 bytes for the closing NUL and may be the source itself. On 8
// nothing has been written.
int ConvertWordCode(const uint8_t* source, int length, uint8_t* destination, int direction,
                    int engine_code) {
    CodeSet set;
    if (!CodeSetOf(engine_code, &set) || length < 0) return 8;
    const CodeTables& t = Tables();
    const auto& table = direction == kToEngine ? t.to_engine[static_cast<size_t>(set)]
                                               : t.to_caller[static_cast<size_t>(set)];
    for (int i = 0; i < length; ++i) {
        uint8_t b = source[i];
        destination[i] = b < 0x80 ? b : table[b - 0x80];
    }
    destination[length] = 0;
    return 0;
}

// Fails on malformed UTF-8, on a NUL and on a character the page lacks. A failure leaves the
// characters converted so far in bytes, so the output counts only when true is returned.
bool Utf8ToPage(std::string_view utf8, CodeSet set, std::string* bytes) {
    const uint16_t* unicode = UnicodeOf(set);
    bytes->clear();
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text: a two-byte lead at index 4 of 5
        // bytes gives 4 + 1 >= 5 and fails before anything past the end is read.
        if (i + static_cast<size_t>(extra) >= utf8.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A4 starts as 3 and becomes (3 << 6) | 0x24
            // = 0xE4.
            cp = (cp << 6) | (next & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        if (cp == 0) return false;
        if (cp < 0x80) {
            bytes->push_back(static_cast<char>(cp));
            continue;
        }
        // The position in the table gives the page byte, so a match at b = 100 yields 0xE4. Code
        // points above 0xFFFF cannot match the 16-bit entries.
        int found = -1;
        for (int b = 0; b < 128; ++b) {
            if (unicode[b] == cp) {
                found = 0x80 + b;
                break;
            }
        }
        if (found < 0) return false;
        bytes->push_back(static_cast<char>(found));
    }
    return true;
}

std::string PageToUtf8(std::string_view bytes, CodeSet set) {
    const uint16_t* unicode = UnicodeOf(set);
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        uint32_t cp = b < 0x80 ? b : unicode[b - 0x80];
        // A NUL byte or a zero table entry becomes the replacement character, written as EF BF BD.
        // Table entries have 16 bits, so three bytes are always enough.
        if (cp == 0) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace spell::charset
