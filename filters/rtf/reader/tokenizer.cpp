/*
 * Reads RTF input byte by byte and splits it into control words, numbers and delimiters. The
 * routines look one byte ahead and push back what they do not consume, so the next routine starts
 * exactly where the last one stopped. Letters go into a word area, either the caller's or the one
 * in RtfReader, from which they can be looked up or returned to the input. The three number
 * readers share their digit arithmetic and differ in how they treat line ends, delimiters and
 * missing digits.
 */
#include "reader/tokenizer.h"

#include <cstdint>
#include <string_view>

#include "pvx/stream.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Parameters are at most 32-bit; a longer run of digits stays at the largest value rather
// than wrapping round.
constexpr int32_t kNumberCeiling = INT32_MAX;

// The limit is tested before multiplying, so nothing overflows: 214748364 followed by 7 gives
// 2147483647, followed by 8 it is held at the ceiling, and further digits leave it there.
void AddDigit(int32_t& value, int c) {
    int digit = c - '0';
    value = value > (kNumberCeiling - digit) / 10 ? kNumberCeiling : value * 10 + digit;
}

int Finish(int32_t value, bool negative) {
    if (negative) value = -value;
    return value == -1 ? -2 : value;
}

void GiveBack(int c) {
    if (c != -1) UnreadByte(c);
}

}  // namespace

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int NextRtfByte() {
    int c = InByte();
    while (IsLineEnd(c))
        c = InByte();
    return c;
}

int NextRtfByteBlank() {
    int c = InByte();
    if (!IsLineEnd(c)) return c;
    while (IsLineEnd(c))
        c = InByte();
    // The blank stands for the whole run of line ends, and the byte behind them is read by the
    // next call.
    GiveBack(c);
    return kBlank;
}

int ReadRtfNumber() {
    int32_t value = 0;
    bool negative = false;
    bool digits = false;
    for (;;) {
        int c = InByte();
        if (c == -1) {
            // At the end of the input a value of 0 counts as no number, while a 0 before a
            // delimiter is returned as 0.
            if (!digits || value <= 0) return -1;
            return Finish(value, negative);
        }
        if (c == '-') {
            negative = true;
        } else if (IsDigit(c)) {
            AddDigit(value, c);
            digits = true;
        } else {
            // A line end is consumed like a blank, so it ends the number here.
            if (c != kBlank && !IsLineEnd(c)) UnreadByte(c);
            return digits ? Finish(value, negative) : -1;
        }
    }
}

int ReadRtfNumberLoose() {
    int32_t value = 0;
    bool negative = false;
    for (;;) {
        int c = InByte();
        if (c == -1) return value == 0 ? -1 : Finish(value, negative);
        if (c == '-') {
            negative = true;
        } else if (IsDigit(c)) {
            AddDigit(value, c);
        } else {
            if (c == '\\' || c == '{' || c == '}') UnreadByte(c);
            return Finish(value, negative);
        }
    }
}

int ReadRtfNumberKeep() {
    int32_t value = 0;
    bool negative = false;
    for (;;) {
        // Line ends are skipped between digits, so 12, a line end and 3 read as 123, where
        // ReadRtfNumber would stop at 12.
        int c = NextRtfByte();
        if (c == -1) return value <= 0 ? -1 : Finish(value, negative);
        if (c == '-') {
            negative = true;
        } else if (IsDigit(c)) {
            AddDigit(value, c);
        } else {
            UnreadByte(c);
            return Finish(value, negative);
        }
    }
}

int SkipRtfDelimiter() {
    int c = NextRtfByte();
    if (c != kBlank) GiveBack(c);
    return 0;
}

// Letters beyond the area are still consumed but not stored; one place is kept for the closing
// null.
int ReadWordLetters(ControlWordArea& area, int (*next)()) {
    area.length = 0;
    area.overlong = false;
    int c = next();
    while (IsLetter(c)) {
        if (area.length < kControlWordArea - 1)
            area.letters[area.length++] = static_cast<char>(c);
        else
            area.overlong = true;
        c = next();
    }
    area.letters[area.length] = '\0';
    GiveBack(c);
    return c;
}

int LookUpWord(const ControlWordArea& area) {
    // Only the front of an overlong word is stored, and that must not match a shorter keyword.
    if (area.overlong) return -1;
    return FindRtfKeyword(std::string_view(area.letters, area.length));
}

void UnreadWordLetters(const ControlWordArea& area) {
    for (int i = area.length; i > 0; --i)
        UnreadByte(static_cast<unsigned char>(area.letters[i - 1]));
}

int ReadKeywordId(RtfReader& r) {
    ReadWordLetters(r.word, NextRtfByte);
    return LookUpWord(r.word);
}

// Relies on r.word as ReadKeywordId left it, so call it before another word is read into that area
// or more input is taken.
void UnreadKeywordLetters(RtfReader& r) {
    UnreadWordLetters(r.word);
}

int DropParameterDigits() {
    int c = NextRtfByte();
    while (IsDigit(c) || c == '-')
        c = NextRtfByte();
    return c;
}

void DropKeywordParameter() {
    int next = DropParameterDigits();
    if (next != kBlank) GiveBack(next);
}

}  // namespace pvx::rtf
