/*
 * Turns input bytes into lines, numbers and section searches, with ReadLine beneath all of the
 * reading. It therefore handles the end of the input and a cut frame in one place. The number
 * readers return 0 on failure, so a caller that must tell this from a real 0 has to look at
 * run_error or frame_cut.
 */
#include "reader/lines.h"

#include <algorithm>
#include <limits>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/input.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kNumberLine = 20;
constexpr size_t kLongLine = 30;
constexpr size_t kSearchLine = 255;
constexpr int kDigitsKept = 31;

constexpr char kFrameCut[] = "a frame cut short by the end of the sections was left out";

// An "[edoc]" line met inside a frame is given back for the section loop.
bool FrameCutHere(TarnlyReader& r, const std::string& line) {
    // The header test uses the raw first byte, so an "[edoc]" behind a TAB does not cut the frame
    // although the stripped text is equal.
    if (!r.frame_guard || !r.line_is_header || line != "[edoc]") return false;
    UngetText(r, "[edoc]\n");
    r.frame_cut = true;
    Warn(kExitWarningPartial, kFrameCut);
    return true;
}

}  // namespace

bool ReadLine(TarnlyReader& r, std::string& line, size_t size) {
    line.clear();
    r.line_is_header = false;
    bool first = true;
    for (;;) {
        int c = Get(r);
        if (c < 0) {
            r.run_error = 9;
            return false;
        }
        if (first) r.line_is_header = c == '[';
        first = false;
        // A cut frame also returns false, but leaves run_error alone.
        if (c == '\n') return !FrameCutHere(r, line);
        if (c == '\r' || c == '\t') continue;
        // Bytes beyond the limit are dropped but still consumed, so the next call starts on a
        // fresh line.
        if (line.size() + 1 < size) line.push_back(static_cast<char>(c));
    }
}

int32_t AddDigit(int32_t value, int digit, bool negative) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Negative values are built downwards, which lets the lowest value be reached: -214748364 and
    // digit 8 give -2147483648, while digit 9 would pass the limit and saturates.
    if (negative) {
        if (value < (kMin + digit) / 10) return kMin;
        return value * 10 - digit;
    }
    if (value > (kMax - digit) / 10) return kMax;
    return value * 10 + digit;
}

int32_t ParseNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int32_t value = 0;
    for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Leading zeros use up the 31 digits too: 31 zeros and a 5 read as 0.
        if (digits++ < kDigitsKept) value = AddDigit(value, text[i] - '0', negative);
    }
    return value;
}

int32_t ReadNumber(TarnlyReader& r) {
    std::string line;
    return ReadLine(r, line, kNumberLine) ? ParseNumber(line) : 0;
}

int32_t ReadLong(TarnlyReader& r) {
    std::string line;
    return ReadLine(r, line, kLongLine) ? ParseNumber(line) : 0;
}

int32_t ClampTwips(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kTwipsLimit, kTwipsLimit));
}

int32_t ReadTwips(TarnlyReader& r) {
    return ClampTwips(ReadNumber(r));
}

void SkipLines(TarnlyReader& r, int count) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (!ReadLine(r, line, kSearchLine)) return;
    }
}

bool SkipToLine(TarnlyReader& r, const char* wanted, const char* stop) {
    return SkipToOneOf(r, {wanted}, {stop}) == 0;
}

// Names are compared before stops, so a text in both lists counts as found. A result of -1 with
// *stopped_at at -1 means that the input ended or a frame was cut.
int SkipToOneOf(TarnlyReader& r, std::initializer_list<const char*> names,
                std::initializer_list<const char*> stops, int* stopped_at) {
    if (stopped_at != nullptr) *stopped_at = -1;
    std::string line;
    while (ReadLine(r, line, kSearchLine)) {
        int index = 0;
        for (const char* name : names) {
            if (line == name) return index;
            ++index;
        }
        index = 0;
        for (const char* stop : stops) {
            if (line == stop) {
                if (stopped_at != nullptr) *stopped_at = index;
                return -1;
            }
            ++index;
        }
    }
    return -1;
}

}  // namespace pvx::tarnly
