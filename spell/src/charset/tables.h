// The engine character code: conversions between the caller's code page and the engine's
// bytes, the character class tables, and UTF-8 for the tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spell::charset {

// The three code pages behind the engine codes.
enum class CodeSet { General, Czech, Russian };

// Generated tables (generated_tables.cpp): caller bytes 128-255 to engine bytes, the Unicode
// character of caller bytes 128-255 (0: none), and the class bits of every engine byte.
extern const uint8_t kGeneralToEngine[128];
extern const uint8_t kCzechToEngine[128];
extern const uint8_t kRussianToEngine[128];
extern const uint16_t kGeneralUnicode[128];
extern const uint16_t kCzechUnicode[128];
extern const uint16_t kRussianUnicode[128];
extern const uint32_t kGeneralClasses[256];
extern const uint32_t kCzechClasses[256];
extern const uint32_t kRussianClasses[256];

inline constexpr int kHighestEngineCode = 16;

// The code set of an engine code: false for the codes without tables (4, 15, above 16).
bool CodeSetOf(int engine_code, CodeSet* set);

// The class table of an engine code, or null (4, 15 and codes above 16 have none).
const uint32_t* ClassTableFor(int engine_code);

// Directions of ConvertWordCode.
inline constexpr int kToCaller = 0;
inline constexpr int kToEngine = 1;

// Converts length bytes of source into destination (which may be source itself) and ends it
// with NUL; bytes below 128 are copied. 0, or 8 when the engine code has no table (the
// destination is then untouched).
int ConvertWordCode(const uint8_t* source, int length, uint8_t* destination, int direction,
                    int engine_code);

// One byte in the given direction, or -1 when the engine code has no table.
int ConvertByte(uint8_t byte, int direction, int engine_code);

// UTF-8 text into the code page's bytes (false when a character has no byte there, the text is
// not UTF-8 or it holds NUL), and back.
bool Utf8ToPage(std::string_view utf8, CodeSet set, std::string* bytes);
std::string PageToUtf8(std::string_view bytes, CodeSet set);

}  // namespace spell::charset
