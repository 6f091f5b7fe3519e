/*
 * A fixed list of two-letter codes with their ids, handed out whole as a span and searched from
 * the top by LanguageIdOf for single codes.
 */
#include "reader/language_table.h"

#include <iterator>

namespace pvx::wp6 {
namespace {

constexpr LanguageRow kLanguages[] = {
    {0x000, "AF"}, {0x403, "CA"}, {0x405, "CZ"}, {0x41A, "HR"}, {0x406, "DK"}, {0x413, "NL"},
    {0x409, "US"}, {0xC09, "OZ"}, {0xBB8, "CE"}, {0x809, "UK"}, {0x40B, "SU"}, {0xC0C, "CF"},
    {0x40C, "FR"}, {0x000, "GA"}, {0x407, "DE"}, {0x807, "SD"}, {0x408, "GR"}, {0x40E, "MA"},
    {0x40F, "IS"}, {0x410, "IT"}, {0x411, "JP"}, {0x814, "NO"}, {0x415, "PL"}, {0x416, "BR"},
    {0x816, "PO"}, {0x419, "RU"}, {0x41B, "SL"}, {0x000, "SO"}, {0x40A, "ES"}, {0x41D, "SV"},
    {0x41F, "TR"}, {0x000, "YK"}, {0x000, "??"},
};

}  // namespace

std::span<const LanguageRow> Wp6LanguageTable() {
    return {kLanguages, std::size(kLanguages)};
}

uint32_t LanguageIdOf(int first, int second) {
    for (const LanguageRow& row : kLanguages) {
        if (static_cast<unsigned char>(row.code[0]) == first &&
            static_cast<unsigned char>(row.code[1]) == second) {
            return row.id;
        }
    }
    // An unknown code gives the first row's id, 0, which some listed codes such as GA also have,
    // so 0 does not prove a miss.
    return kLanguages[0].id;
}

}  // namespace pvx::wp6
