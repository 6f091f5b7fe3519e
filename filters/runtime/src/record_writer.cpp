// Writing records and their parameters into the output byte stream.
#include <cstdint>
#include <cstring>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

namespace {

void PutCodeLetters(int code) {
    for (int i = 0; i < 3; ++i) {
        OutByte(static_cast<unsigned char>(CodeLetter(code, i)));
    }
}

// The digits of an unsigned value, high digit first, without leading zeros; the count.
int PutUnsigned(uint32_t value) {
    // Ten digits hold the largest 32-bit value, 4294967295.
    char digits[10];
    int count = 0;
    // The body runs before the test, so 0 still gives one digit. 305 is stored as 5, 0, 3, which
    // is why the output loop walks backwards.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i) {
        OutByte(digits[i]);
    }
    return count;
}

// A frame byte inside text, carried by the record that stands for a control character.
void PutEscapedFrameByte(int byte) {
    // The byte travels as two hex digits, so the raw value never appears inside the text;
    // ReadParamText turns the record back into the byte.
    CodeBegin(codes::ControlCharacter);
    ParamHexByte(byte, 1);
    CodeEnd();
}

}  // namespace

int CodeBare(int code) {
    CodeBegin(code);
    return CodeEnd();
}

// Each call needs a matching CodeEnd after the parameters: CodeSkip counts ESC against RS to find
// where a record with nested ones ends.
int CodeBegin(int code) {
    OutByte(kEsc);
    OutByte(kGs);
    PutCodeLetters(code);
    return 0;
}

int CodeLetters(int code) {
    PutCodeLetters(code);
    return 0;
}

int CodeEnd() {
    OutByte(kRs);
    return 0;
}

int PutHexDigit(int value) {
    int digit = value & 0x0F;
    // 55 + 10 is 65, the letter A, so digits above 9 come out in upper case.
    OutByte(digit < 10 ? '0' + digit : digit + 55);
    return 0;
}

int PutHexByte(int value) {
    PutHexDigit(value >> 4);
    PutHexDigit(value);
    return 0;
}

int ParamHexByte(int value, int terminate) {
    PutHexByte(value);
    if (terminate != 0) OutByte(kUs);
    return 0;
}

int ParamHexByteUs(int value) {
    return ParamHexByte(value, 1);
}

// Four digits at most: bits above the low 16 are dropped, so 0x12345 is written as 2345.
int ParamHexWord(int value) {
    PutHexByte(value >> 8);
    PutHexByte(value);
    OutByte(kUs);
    return 0;
}

int ParamHex16(int value) {
    return ParamHexWord(value);
}

// Returns the number of digits written, not a status. The value wraps to 16 bits: -1 gives 65535.
int PutDecWord(int value) {
    return PutUnsigned(static_cast<uint32_t>(value) & 0xFFFFu);
}

int ParamDecWord(int value) {
    PutDecWord(value);
    OutByte(kUs);
    return 0;
}

int ParamDecLong(uint32_t value) {
    PutUnsigned(value);
    OutByte(kUs);
    return 0;
}

int PutText(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        int byte = static_cast<unsigned char>(text[i]);
        if (IsFrameByte(byte)) {
            PutEscapedFrameByte(byte);
        } else {
            OutByte(byte);
        }
    }
    return 0;
}

int ParamText(const char* text, size_t length) {
    PutText(text, length);
    OutByte(kUs);
    return 0;
}

// A null text becomes an empty parameter, just the closing US.
int ParamText(const char* text) {
    return ParamText(text, text == nullptr ? 0 : std::strlen(text));
}

// Unlike ParamText, frame bytes are dropped here, not escaped, so no nested record appears in the
// parameter.
int ParamPlainText(const char* text) {
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int byte = static_cast<unsigned char>(*p);
        if (!IsFrameByte(byte)) OutByte(byte);
    }
    OutByte(kUs);
    return 0;
}

}  // namespace pvx
