// Records of the intermediate format: the frame, the parameter writers and readers, and the
// packing of a record's three code characters into the 16-bit code value.
//
// A record is ESC GS, three code characters, parameters each ended by US, and RS. Parameters
// may hold whole records (a text's character records, a style's codes), so anything that skips
// a record counts nesting. Every writer sends its bytes through OutByte and every reader takes
// them from InByte, giving back what it looked at with UnreadByte, so the same routines serve
// files, temporary blocks and redirected output. Numbers that are missing read as -1; the
// caller then takes its own default.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx {

inline constexpr int kEsc = 0x1B;  // first byte of a record
inline constexpr int kGs = 0x1D;   // second byte of a record
inline constexpr int kRs = 0x1E;   // ends a record
inline constexpr int kUs = 0x1F;   // ends a parameter

inline constexpr bool IsFrameByte(int byte) {
    return byte == kEsc || byte == kGs || byte == kRs || byte == kUs;
}

// --- Code values ---------------------------------------------------------------------------
//
// Bits 0-4 hold the first character minus 64, bits 5-9 the second minus 64, bits 10-15 the
// third character's position in the alphabet below. Valid codes have capitals in the first
// two places and a blank, capital or digit in the third.

inline constexpr char kCodeAlphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr int kCodeAlphabetSize = 37;

// A first or second character's part. Characters that do not fit five bits ('a' would spill
// into the next field and pack "bbt" onto another code) count as '@', which no valid code has.
constexpr int CodeLeadPart(int c) {
    return c >= 64 && c <= 95 ? c - 64 : 0;
}

// The third character's position in the alphabet; 37 (no valid code) for anything else.
constexpr int CodeTailPart(int c) {
    if (c >= 'A' && c <= 'Z') return c - 64;
    if (c == ' ') return 0;
    if (c >= '0' && c <= '9') return c - '0' + 27;
    return 37;
}

constexpr int CodePack(int c1, int c2, int c3) {
    return CodeLeadPart(c1) | (CodeLeadPart(c2) << 5) | (CodeTailPart(c3) << 10);
}

// The code of three characters as written in a table: CodePack("DID").
constexpr int CodePack(const char* letters) {
    return CodePack(static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]),
                    static_cast<unsigned char>(letters[2]));
}

// Character `position` (0-2) of a code value; any value spells, positions past the alphabet
// as '?'.
constexpr char CodeLetter(int value, int position) {
    int shift = position * 5;
    int index = (value >> shift) & (position == 2 ? 63 : 31);
    return index < kCodeAlphabetSize ? kCodeAlphabet[index] : '?';
}

// Whether three characters form a code in the valid sets.
constexpr bool CodeLettersValid(int c1, int c2, int c3) {
    return c1 >= 'A' && c1 <= 'Z' && c2 >= 'A' && c2 <= 'Z' && CodeTailPart(c3) < 37;
}

// The three characters of a value and a NUL, in one of 16 slots used in turn: the result stays
// valid until 16 further calls. Every 16-bit value unpacks.
const char* CodeUnpack(int value);

// --- Writers (each returns 0 unless it says otherwise) -------------------------------------

int CodeBare(int code);     // ESC GS letters RS: a record without parameters
int CodeBegin(int code);    // ESC GS letters; parameters and CodeEnd follow
int CodeLetters(int code);  // the three letters alone
int CodeEnd();              // RS

int ParamHexByte(int value, int terminate);  // two hex digits of the low 8 bits; US if terminate
int ParamHexByteUs(int value);               // two hex digits and US
int PutHexByte(int value);                   // two hex digits, no US (runs of picture bytes)
int ParamHexWord(int value);                 // four hex digits of the low 16 bits and US
int ParamHex16(int value);                   // the same as ParamHexWord
int PutHexDigit(int value);                  // one hex digit of the low 4 bits

int ParamDecWord(int value);       // the low 16 bits in unsigned decimal, and US (-1 gives 65535)
int ParamDecLong(uint32_t value);  // 32 bits in unsigned decimal, and US
int PutDecWord(int value);         // as ParamDecWord without US; returns the digits written

// Document text inside a parameter. A frame byte in the text would end the record early or
// start a forged one, so each of ESC, GS, RS and US travels as a ControlCharacter record nested
// in the parameter; every other byte is written as it is (the caller has already put the text
// into the intermediate format's characters). PutText writes no US; ParamText ends with US.
int PutText(const char* text, size_t length);
int ParamText(const char* text, size_t length);
int ParamText(const char* text);
// For parameters that readers take byte for byte and that cannot hold a nested record (file
// names): the frame bytes are dropped. Ends with US.
int ParamPlainText(const char* text);

// --- Readers -------------------------------------------------------------------------------
//
// The numeric readers read to US (consumed) or RS (given back); other bytes that are not
// digits of the base are skipped. Digits past what the result can hold are read and ignored.

int ParamHexRead();     // hex number up to US; -1 at RS or the end when the value is 0
int ParamHexRead2();    // at most two hex bytes; two bytes written without US read as two values
int ParamDecRead();     // decimal number up to US; -1 at RS without a digit, or at the end with 0
int ParamDecReadOpt();  // as ParamDecRead, but 0 before RS or the end counts as missing
// A 32-bit decimal parameter (0-4294967295), -1 when missing as for ParamDecRead.
int64_t ParamDecLongRead();

// The last plain character of a text parameter (a nested record counts as '.'); 0 for an
// empty one, -1 at RS (given back) or the end of the input.
int ReadCharParamText();
// A text parameter into buffer (at most size - 1 bytes and a NUL; the rest of it up to US is
// skipped). Nested ControlCharacter and ExtendedCharacter records give back their byte, other
// nested records are skipped whole. The number of bytes kept, or -1 when the parameter is
// missing (RS, given back, or the end of the input before any byte).
int ReadParamText(char* buffer, int size);

int CodeSkip();             // 0; the rest of the current record, nested records and its RS
int SkipToCodeEnd();        // 0; up to and including the next RS, nesting not counted
int CodeIs(int code);       // 0 when the next record is code, else -1; nothing consumed
int CodeIsAhead(int code);  // 0 when the first record within the next 30 bytes is code
int CodeTakeIf(int code);   // 0 and the whole record consumed when it is next; else -1
// The code of the record that comes next, its ESC GS and letters consumed (the parameters
// follow); -1 and nothing consumed when no record begins here.
int CodeRead();

// Consumes a leading SourceFilterId record and keeps its number (0 when the stream does not
// begin with one; the input is then left as it was). Returns 0.
int ReadSourceFilterCode();
int SourceFilterNumber();  // the number kept by the last ReadSourceFilterCode

}  // namespace pvx
