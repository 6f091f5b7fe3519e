/*
 * Sends each record byte by byte to the caller's sink without buffering, so a record is Begin, its
 * fields, then End.
 */
#include "sink_writer.h"

#include "pvx/records.h"

namespace pvx::detail {

void SinkWriter::Begin(int code) {
    put_(kEsc);
    put_(kGs);
    for (int i = 0; i < 3; ++i)
        put_(static_cast<unsigned char>(CodeLetter(code, i)));
}

void SinkWriter::End() {
    put_(kRs);
}

void SinkWriter::Us() {
    put_(kUs);
}

void SinkWriter::Dec(int32_t value) {
    // -1 becomes 65535, the longest case, so five digits are enough.
    auto v = static_cast<uint32_t>(value) & 0xFFFFu;
    char digits[5];
    int count = 0;
    // Digits arrive lowest first; testing afterwards lets 0 still yield one digit.
    do {
        digits[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (count > 0)
        put_(digits[--count]);
    put_(kUs);
}

void SinkWriter::HexByte(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    put_(kDigits[(value >> 4) & 0xF]);
    put_(kDigits[value & 0xF]);
}

void SinkWriter::Text(std::string_view text) {
    for (char c : text) {
        // Keeps bytes above 127 from turning negative where char is signed.
        int byte = static_cast<unsigned char>(c);
        if (!IsFrameByte(byte)) put_(byte);
    }
    put_(kUs);
}

}  // namespace pvx::detail
