/*
 * Maps a byte of a code page to its Unicode number, answering printable ASCII directly and
 * searching a table for the rest; -1 means no mapping.
 */
#include <algorithm>

#include "pvx/codepage.h"
#include "shared/rtf_page_unicode.h"

namespace pvx {

int32_t UnicodeOfPageByte(int page, int c) {
    if (c < 0 || c > 255) return -1;
    if (c >= 32 && c < 127 && page != kCodePageSymbol && page != kCodePage9997) {
        return CodePageIndex(page) < 0 ? -1 : c;
    }
    const PageByteUnicode* begin = kPageByteUnicode;
    const PageByteUnicode* end = kPageByteUnicode + kPageByteUnicodeCount;
    auto before = [](const PageByteUnicode& e, int key) { return e.page * 256 + e.byte < key; };
    // The search needs the table sorted by page * 256 + byte: page 3, byte 5 has key 773. It stops
    // at the first key not below that, so the entry found must still be compared.
    const PageByteUnicode* at = std::lower_bound(begin, end, page * 256 + c, before);
    if (at == end || at->page != page || at->byte != c) return -1;
    return at->code;
}

}  // namespace pvx
