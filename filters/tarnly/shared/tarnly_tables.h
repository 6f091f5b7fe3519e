// The tables both Tarnly Pro filters share: the attribute toggles of the text, the date
// pictures of the date tag, the header and footer kinds of the "H" and "h" tags and the
// summary fields of the "[desc]" lines.
#pragma once

#include <cstdint>
#include <span>

namespace pvx::tarnly {

inline constexpr int kNoCode = -1;

// What one document holds at the most: the reader keeps each frame and table until its place
// in the text, so the writer keeps the text of any further ones in the body.
inline constexpr int kMostTextFrames = 100;
inline constexpr int kMostTables = 200;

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

// A header or footer tag: "<:H" or "<:h", then its selector character written as the escape
// <*x> (x = selector + 32), then the text. The selection is the HeaderFooterEnd value it
// stands for: which pages carry the text.
struct HeaderFooterKind {
    int selector;
    int selection;  // even; the odd value next to it means the same pages
    bool header;
};

// The kinds, the one for every page first.
std::span<const HeaderFooterKind> HeaderFooterKinds();
// The kind a selector character names; the first row for one that is not in the table.
const HeaderFooterKind& HeaderFooterKindOfSelector(int selector);
// The kind of a HeaderFooterEnd selection; the first row for one that is not in the table.
const HeaderFooterKind& HeaderFooterKindOfSelection(int selection);

// The "[desc]" section: line i (from 1) carries document-summary field SummaryFieldOfLine(i),
// 0 for a line that carries none. The writer writes all the lines and a closing one.
inline constexpr int kSummaryFieldLines = 20;
int SummaryFieldOfLine(int line);

// Said when a reader or writer meets frames, tables, pictures or objects.
inline constexpr char kFramesNotConverted[] = "frames, tables and pictures are not converted";

}  // namespace pvx::tarnly
