/*
 * Turns control words, numbers and text into RTF bytes and counts each one for progress. The
 * keyword writers all end in WriteKeyword, and a negative number reaches it as a magnitude plus a
 * file-wide minus flag. Only text bytes update the last character kept in the writer state, so
 * syntax never disturbs it.
 */
#include "writer/rtf_output.h"

#include "pvx/progress.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

bool g_minus = false;

void WriteMagnitude(int64_t value) {
    // The magnitude of any 64-bit value fits an unsigned 64-bit number, INT64_MIN included.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Twenty digits hold the largest unsigned 64-bit value. They are stored lowest first, 720 as
    // 0, 2, 7, and written backwards; the do loop makes 0 give one digit.
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        OutRtfByte(digits[--count]);
}

}  // namespace

int OutRtfByte(int byte) {
    OutByte(byte);
    ProgressTotalAdd(1);
    return 0;
}

int OutRtfText(int byte) {
    OutByte(byte);
    Writer().doc.writer_last_character = byte;
    ProgressTotalAdd(1);
    return 0;
}

void OutRtfString(const char* text) {
    for (; *text != '\0'; ++text)
        OutRtfByte(static_cast<unsigned char>(*text));
}

void WriteLineEnd() {
    OutRtfByte('\r');
    if (Writer().char_set != kRtfMac) OutRtfByte('\n');
}

void WriteCrLf() {
    OutRtfByte('\r');
    OutRtfByte('\n');
}

void WriteEscapedText(const char* text) {
    for (; *text != '\0'; ++text) {
        int c = static_cast<unsigned char>(*text);
        if (c == '\\' || c == '{' || c == '}') OutRtfByte('\\');
        OutRtfText(c);
    }
}

int WriteKeyword(int id, int64_t value) {
    if (id != -1) {
        const char* word = RtfKeywordName(id);
        if (word == nullptr) return 0;
        OutRtfByte('\\');
        OutRtfString(word);
    }
    if (g_minus) OutRtfByte('-');
    if (value != -1) WriteMagnitude(value);
    OutRtfByte(' ');
    return 0;
}

int WriteKeywordNegative(int id, int64_t value) {
    g_minus = true;
    WriteKeyword(id, value);
    // The flag must be cleared here, or every later keyword would get a minus sign.
    g_minus = false;
    return 0;
}

int WriteKeywordSigned(int id, int64_t value) {
    // Negating first turns -1 into 1, so it is written as "-1" and not taken for WriteKeyword's
    // "no number".
    return value < 0 ? WriteKeywordNegative(id, -value) : WriteKeyword(id, value);
}

int WriteKeywordLong(int id, int64_t value) {
    return WriteKeyword(id, value);
}

void WriteUnicodeKeyword(int32_t code) {
    OutRtfByte('\\');
    OutRtfByte('u');
    // For example, 40000 becomes 40000 - 65536 = -25536.
    int64_t value = code > 32767 ? code - 65536 : code;
    if (value < 0) OutRtfByte('-');
    WriteMagnitude(value);
    OutRtfByte(' ');
}

void OutHexByte(int byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    OutRtfText(kDigits[(byte >> 4) & 15]);
    OutRtfText(kDigits[byte & 15]);
}

void WriteHexEscape(int byte) {
    OutRtfByte('\\');
    OutRtfByte('\'');
    OutHexByte(byte);
}

int WriteWord(int id) {
    return WriteKeyword(id, -1);
}

}  // namespace pvx
