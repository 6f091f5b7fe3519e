// Writing text and small records into the intermediate stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "pvx/stream.h"
#include "reader/reader_state.h"

namespace pvx::tarnly {

// What the escapes "<;>" and "<[>" stand for.
inline constexpr int kGreaterThan = 0x3E;
inline constexpr int kOpenBracket = 0x5B;

// Tenth-inch columns of a twips value, as the layout records give them beside the twips.
inline int Columns(int32_t twips) {
    return static_cast<int>((int64_t{twips} + 72) / 144);
}

// One character of a parameter or of literal text: 32-127 as it is, anything else as a
// character of code page 819 (frame bytes thus never stand bare in the stream).
void ParamChar(int c);
// A stored text with the body escapes decoded, then US. In line mode a decoded CR is dropped
// and a decoded LF becomes a blank.
void OutEscapedText(const std::string& text, bool line_mode);
// The code, each value as a decimal word, and RS.
void DecRecord(int code, std::initializer_list<int> values);
// The code, each value as a hex byte, and RS.
void HexRecord(int code, std::initializer_list<int> values);
// The bullet character: code page 819's 0x95, with "-" as its code page 437 form.
void WriteBullet();
// LineSpacing when the spacing changes (or always when forced); the state takes it.
void SetLineSpacing(TarnlyReader& r, int32_t spacing, bool forced);

}  // namespace pvx::tarnly
