// A field as it stands in the text: where its code, separator and end lie, and the first
// characters of its code and result; the arguments and switches of a code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace word6::reader {

// A code or result is read up to this many characters; what lies behind is passed over by
// position (no keyword needs more).
inline constexpr size_t kFieldTextMost = 1024;

struct FieldText {
    int32_t begin = 0;       // the character 19
    int32_t separator = -1;  // the character 20, -1 when there is none
    int32_t end = 0;         // the closing 21, or the last position scanned
    bool closed = false;
    std::string code;     // from behind the 19, leading blanks left out
    int32_t code_at = 0;  // the position of the code's first character kept
    std::string result;   // between the 20 and the 21
    int32_t CodeEnd() const { return separator >= 0 ? separator : end; }
};

// Scans the field whose 19 stands at begin, up to limit (exclusive); the stream position is
// kept. With code_only the scan ends at the separator.
FieldText ScanField(int32_t begin, int32_t limit, bool code_only = false);

// The first argument of a code's text: a quoted text without its quotes, else the word up to
// the next blank; empty when the text has none (or a switch comes first).
std::string FieldFirstArg(const std::string& text);
// The argument of the switch \letter (its case ignored), or nothing when the code has no such
// switch.
std::optional<std::string> FieldSwitchArg(const std::string& text, char letter);

}  // namespace word6::reader
