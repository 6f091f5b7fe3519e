// Random formula token strings through the conversion, each inside a real "from" run of a
// BIFF5 workbook in the binary sheet structure.
//
// The input's first byte picks how the tokens reach the cell: the FORMULA record's own, a
// shared formula (SHRFMLA behind the first cell, a second cell reusing it) or an array
// formula (ARRAY behind it); its second byte how many of the following bytes are the tokens
// of a defined name (a second name refers to itself). The rest are the formula's tokens.
// Beyond the checks of every Excel run, each cell's formula stream stays within its 1024
// bytes and ends with its end entry.
#include <cstdint>
#include <string>

#include "excel_run.h"

namespace {

using excelfuzz::Le16;
using excelfuzz::Record;

std::string Le32(uint32_t value) {
    return Le16(static_cast<int>(value & 0xFFFF)) + Le16(static_cast<int>(value >> 16));
}

std::string Name(const std::string& name, const std::string& tokens) {
    return Record(0x18, Le16(0) + '\0' + static_cast<char>(name.size()) +
                            Le16(static_cast<int>(tokens.size())) + Le16(0) + Le16(0) +
                            std::string(4, '\0') + name + tokens);
}

std::string Formula(int row, int column, const std::string& tokens, int flags) {
    return Record(0x06, Le16(row) + Le16(column) + Le16(0) + std::string(8, '\0') + Le16(flags) +
                            Le32(0) + Le16(static_cast<int>(tokens.size())) + tokens);
}

// The pointer of a shared or array formula's cell to the formula's first cell.
std::string Pointer(int row, int column) {
    return '\x01' + Le16(row) + Le16(column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int pick = data[0];
    const size_t name_length = std::min<size_t>(data[1], size - 2);
    const std::string name_tokens(reinterpret_cast<const char*>(data) + 2, name_length);
    const std::string tokens(reinterpret_cast<const char*>(data) + 2 + name_length,
                             size - 2 - name_length);
    const std::string self = '\x23' + Le16(2) + std::string(12, '\0');

    std::string book = Record(0x809, Le16(0x500) + Le16(0x05) + Le16(0x096C) + Le16(1993));
    book += Name("n1", name_tokens) + Name("n2", self);
    book += Record(0x85, Le32(0) + Le16(0) + "\x02S1");
    book += Record(0x0A, "");
    book += Record(0x809, Le16(0x500) + Le16(0x10) + Le16(0x096C) + Le16(1993));
    book += Record(0x200, Le16(0) + Le16(8) + Le16(0) + Le16(8) + Le16(0));
    const std::string range = Le16(2) + Le16(3) + '\x02' + '\x02';
    switch (pick % 3) {
        case 0:
            book += Formula(2, 2, tokens, 0);
            break;
        case 1:
            book += Formula(2, 2, Pointer(2, 2), 8);
            book += Record(0x4BC, range + Le16(0) + Le16(static_cast<int>(tokens.size())) + tokens);
            book += Formula(3, 2, Pointer(2, 2), 8);
            break;
        default:
            book += Formula(2, 2, Pointer(2, 2), 0);
            book += Record(
                0x221, range + Le16(0) + Le32(0) + Le16(static_cast<int>(tokens.size())) + tokens);
            break;
    }
    book += Record(0x0A, "");
    const excelfuzz::RunResult run = excelfuzz::RunWorkbook(book, true);
    if (!run.stream.empty())
        excelfuzz::Require(excelfuzz::WellFormedFormulas(run.stream),
                           "each cell's formula stream ends with its end entry");
    return 0;
}
