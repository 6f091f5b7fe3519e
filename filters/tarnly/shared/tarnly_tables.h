// The tables both Tarnly Pro filters share: the attribute toggles of the text and the date
// pictures of the date tag.
#pragma once

#include <cstdint>
#include <span>

namespace pvx::tarnly {

inline constexpr int kNoCode = -1;

// Side effects beyond the codes of a row.
enum class AttributeEffect : uint8_t {
    None,
    WordUnderline,   // "$": the underline mode around the underline codes
    FlushRightLine,  // "A": the line is set flush right
    CentredLine,     // "B": the line is centred
};

// One attribute toggle <+c> / <-c>. The bits 1-2048 are also a style's character attributes;
// 8192-65536 are its alignment bits (bit 0 left ... bit 3 justified) moved up by 13.
struct Attribute {
    char character;
    int32_t bit;
    int begin;  // the code that turns it on, or kNoCode
    int end;    // the code that turns it off, or kNoCode
    // The end is JustifyLeft, written when the toggle is turned off in the text or a style
    // ends there, and left out inside a style definition.
    bool end_is_left;
    AttributeEffect effect;
};

inline constexpr int kAttributeCount = 18;
// The first row that a paragraph end does not turn off with codes ("@", the alignments).
inline constexpr int kFirstAlignmentRow = 14;

std::span<const Attribute> Attributes();
// The row of a toggle character, or -1.
int AttributeRowOfCharacter(int c);
// The row of a bit, or -1.
int AttributeRowOfBit(int32_t bit);

// Character attribute bits with a meaning of their own in the reader.
inline constexpr int32_t kBitStrikeout = 128;
inline constexpr int32_t kBitLowerCase = 1024;
inline constexpr int32_t kBitCapitalInitials = 2048;
inline constexpr int32_t kBitFlushRightLine = 16384;
inline constexpr int32_t kBitCentredLine = 32768;
// A style's alignment bits become attribute bits moved up by this much.
inline constexpr int kAlignmentShift = 13;

// A date picture of the date tag: the tag's letter is the id as a character. The digits of
// the picture are the DateTime field codes; other characters stand for themselves.
struct DateFormat {
    int id;
    const char* picture;
};

std::span<const DateFormat> DateFormats();
// The picture of a date tag letter; row "b" for one that is not in the table.
const char* DatePicture(int letter);
// The time tag's fixed picture: hour of 12, minute, am or pm.
inline constexpr char kTimePicture[] = "8:9 0";

}  // namespace pvx::tarnly
