/*
 * Converts a date or time record into an RTF field that carries both an instruction and a ready
 * result. DateTimeField collects the picture from the record, and the picture is then translated
 * twice: WriteFieldPicture turns it into the field's own picture language, and ExpandDatePicture
 * turns it into plain text from a time stamp. Both walk the same digits and the same "%" and "$"
 * prefixes, so a change to what a picture character means has to be made in both.
 */
#include "writer/date_time.h"

#include <cstring>

#include "pvx/files.h"
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// Tested before each picture character, so a piece that crosses it is still written whole. With
// kDateTextSize as the size, a piece can start at length 90 at the latest; its nine letters then
// end at 99, which leaves the last byte for the NUL.
constexpr int kExpansionStop = 91;
// The longest piece one picture character expands to ("September"), and the NUL.
constexpr int kLongestPiece = 10;

bool IsFieldDigit(char c) {
    return c >= '0' && c <= '9';
}

// The field's picture language for one picture character.
struct PictureWord {
    char digit;
    const char* plain;
    const char* padded;
};
// For 3 and 6 the prefix shortens instead of padding, so their second word is the three-letter
// form. 0 has no row because WriteFieldPicture deals with it before the lookup.
constexpr PictureWord kPictureWords[] = {
    {'1', "d", "dd"},      {'2', "M", "MM"},  {'3', "MMMM", "MMM"},
    {'4', "yyyy", "yyyy"}, {'5', "yy", "yy"}, {'6', "dddd", "ddd"},
    {'7', "H", "HH"},      {'8', "h", "hh"},  {'9', "mm", "mm"},
};

void WriteFieldPicture(const char* picture) {
    bool padded = false;
    char previous = 0;
    for (const char* p = picture; *p != '\0'; previous = *p, ++p) {
        const char c = *p;
        if (c == '$' || c == '%') {
            padded = true;
            continue;
        }
        const bool was_padded = padded;
        padded = false;
        if (c == '0') {
            // Keeps the marker apart from a digit directly before it: "90" gives "mm am/pm".
            if (IsFieldDigit(previous)) OutRtfText(' ');
            OutRtfString("am/pm");
            continue;
        }
        bool field = false;
        for (const PictureWord& word : kPictureWords) {
            if (word.digit == c) {
                OutRtfString(was_padded ? word.padded : word.plain);
                field = true;
            }
        }
        if (field || static_cast<unsigned char>(c) < 32) continue;
        // Literals are quoted so that letters among them are not taken for picture words: "7:9"
        // gives H':'mm.
        OutRtfText('\'');
        if (c == '\\' || c == '{' || c == '}') OutRtfByte('\\');
        OutRtfText(static_cast<unsigned char>(c));
        OutRtfText('\'');
    }
}

}  // namespace

int PutDecimalDigits(char* buffer, int value) {
    if (value < 0) value = 0;
    // The clamp bounds the count at five, the size of digits.
    if (value > 99999) value = 99999;
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    return count;
}

int ExpandDatePicture(const char* picture, char* buffer, int size, const uint8_t* stamp) {
    const int weekday = stamp[0];
    const int year = 1980 + stamp[1];
    const int month = stamp[2];
    const int day = stamp[3];
    const int hour = stamp[4];
    const int minute = stamp[5];
    int length = 0;
    char pad = 0;
    auto name = [&](const char* text) {
        int n = static_cast<int>(std::strlen(text));
        // Either prefix cuts a name to three letters, "September" to "Sep"; "am" and "pm" are too
        // short to be affected.
        if (pad != 0 && n > 3) n = 3;
        std::memcpy(buffer + length, text, static_cast<size_t>(n));
        length += n;
    };
    auto number = [&](int value, bool pads) {
        // Day 5 gives "05" after "%", " 5" after "$" and "5" with no prefix.
        if (pads && pad != 0 && value < 10) buffer[length++] = pad;
        length += PutDecimalDigits(buffer + length, value);
    };
    for (const char* p = picture; *p != '\0'; ++p) {
        if (length >= kExpansionStop || length + kLongestPiece > size) break;
        const char c = *p;
        if (c == '%' || c == '$') {
            pad = c == '%' ? '0' : ' ';
            continue;
        }
        switch (c) {
            case '1':
                number(day, true);
                break;
            case '2':
                number(month, true);
                break;
            case '3':
                name(month >= 1 && month <= 12 ? kMonths[month - 1] : "");
                break;
            case '6':
                name(weekday >= 0 && weekday <= 6 ? kWeekdays[weekday] : "");
                break;
            case '4':
                number(year, false);
                break;
            case '5':
                number(year % 100, false);
                break;
            case '7':
                number(hour, true);
                break;
            case '8':
                // Hour 0 becomes 12, 12 stays, and 13 becomes 1.
                number(hour > 12 ? hour - 12 : hour == 0 ? 12 : hour, true);
                break;
            case '9':
                // Minutes have two digits with or without a prefix, matching the "mm" in both
                // columns of kPictureWords.
                if (minute < 10) buffer[length++] = '0';
                length += PutDecimalDigits(buffer + length, minute);
                break;
            case '0':
                name(hour < 12 ? "am" : "pm");
                break;
            default:
                if (static_cast<unsigned char>(c) >= 32) buffer[length++] = c;
                break;
        }
        // A prefix reaches only the next character, even when that is a literal; the continue
        // above skips this reset.
        pad = 0;
    }
    if (size > 0) buffer[length < size ? length : size - 1] = '\0';
    return length;
}

int ExpandDatePictureNow(const char* picture, char* buffer, int size) {
    uint8_t stamp[8];
    TimeStampBytes(stamp);
    return ExpandDatePicture(picture, buffer, size, stamp);
}

int DateTimeField(int, int) {
    RtfWriterState& w = Writer();
    char picture[kDatePictureMax + 1];
    int length = 0;
    while (length < kDatePictureMax) {
        int c = ParamHexRead();
        if (c <= 0) break;
        picture[length++] = static_cast<char>(c & 0xFF);
    }
    picture[length] = '\0';
    // Consumes the rest of the record before any output, so a picture longer than kDatePictureMax
    // is cut and the early return below leaves nothing unread.
    CodeSkip();
    bool date = false;
    bool time = false;
    for (int i = 0; i < length; ++i) {
        if (picture[i] >= '1' && picture[i] <= '6') date = true;
        if (picture[i] == '0' || (picture[i] >= '7' && picture[i] <= '9')) time = true;
    }
    w.doc.line_width += 5;
    if (!date && !time) return 0;
    WritePendingParagraph();
    OutRtfByte('{');
    WriteWord(kw::kField);
    OutRtfByte('{');
    OutRtfString("\\*");
    WriteWord(kw::kFldinst);
    // One date digit is enough for a date field, so a picture with both kinds, such as "2/1 7:9",
    // is written as "date".
    OutRtfString(date ? "date" : "time");
    // The output holds two backslashes before "@", which an RTF reader takes as one literal
    // backslash in the instruction.
    OutRtfString(" \\\\@ \"");
    WriteFieldPicture(picture);
    OutRtfString("\"}{");
    WriteWord(kw::kFldrslt);
    char text[kDateTextSize];
    ExpandDatePictureNow(picture, text, kDateTextSize);
    WriteEscapedText(text);
    OutRtfString("}}");
    return 0;
}

}  // namespace pvx
