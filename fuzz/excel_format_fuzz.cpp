// Random (number format, value) pairs through the cell formatting, each inside a real "from"
// run of a BIFF5 workbook as tabbed text.
//
// The input's first 8 bytes are the value (an IEEE double); the next byte picks the cell: a
// number, a text cell, or a number of the BIFF4 level (whose FORMAT records are counted in
// order). The rest is the format's text, at most 255 bytes. Beyond the checks of every Excel
// run (a well-formed stream among them), formatting ends normally or with a warning.
#include <cstdint>
#include <cstring>
#include <string>

#include "excel_run.h"

namespace {

using excelfuzz::Le16;
using excelfuzz::Record;

std::string Biff5(const std::string& format, const std::string& value, bool text) {
    std::string book = Record(0x809, Le16(0x500) + Le16(0x05) + Le16(0x096C) + Le16(1993));
    book += Record(0x41E, Le16(164) + static_cast<char>(format.size()) + format);
    book += Record(0x85, std::string(4, '\0') + Le16(0) + "\x02S1");
    book += Record(0x0A, "");
    book += Record(0x809, Le16(0x500) + Le16(0x10) + Le16(0x096C) + Le16(1993));
    // XF 0 with the format.
    book += Record(0xE0, Le16(0) + Le16(164) + Le16(0) + Le16(0) + std::string(8, '\0'));
    book += Record(0x200, Le16(0) + Le16(1) + Le16(0) + Le16(1) + Le16(0));
    if (text)
        book += Record(0x204, Le16(0) + Le16(0) + Le16(0) + Le16(5) + "label");
    else
        book += Record(0x203, Le16(0) + Le16(0) + Le16(0) + value);
    return book + Record(0x0A, "");
}

std::string Biff4(const std::string& format, const std::string& value) {
    std::string book = Record(0x409, Le16(0) + Le16(0x10) + Le16(0));
    book += Record(0x41E, Le16(0) + static_cast<char>(format.size()) + format);
    book += Record(0x443, std::string("\x00\x00", 2) + Le16(0) + std::string(8, '\0'));
    book += Record(0x200, Le16(0) + Le16(1) + Le16(0) + Le16(1) + Le16(0));
    book += Record(0x203, Le16(0) + Le16(0) + Le16(0) + value);
    return book + Record(0x0A, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const std::string value(reinterpret_cast<const char*>(data), 8);
    const int pick = data[8];
    const std::string format(reinterpret_cast<const char*>(data) + 9,
                             std::min<size_t>(size - 9, 255));
    const std::string book =
        pick % 3 == 2 ? Biff4(format, value) : Biff5(format, value, pick % 3 == 1);
    excelfuzz::RunWorkbook(book, false);
    return 0;
}
