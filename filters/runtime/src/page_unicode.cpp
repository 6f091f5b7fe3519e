/*
 * Converts between Unicode code points and single bytes of document pages or Windows code pages,
 * using constant tables and no changing state. Most printable ASCII is answered without a table;
 * the large page tables are searched by halving and the small ones from the front. The halving
 * works only while kPageByteUnicode is sorted by page and then byte, and kUnicodePageBytes by
 * code. Lookups that return a code or byte give -1 when nothing matches.
 */
#include "pvx/page_unicode.h"

#include <algorithm>

#include "pvx/codepage.h"

namespace pvx {
namespace {

struct UnicodeByte {
    int32_t code;
    int byte;
};

// The characters of the Windows character set between 0x80 and 0x9F.
constexpr UnicodeByte kWindowsExtras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

struct CharsetPage {
    int32_t charset;
    int code_page;
};

// The font character sets and their Windows code pages.
constexpr CharsetPage kCharsetPages[] = {
    {0, 1252},   {2, 0},      {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
    {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850},
};

const WindowsPageUnicode* FindWindowsPage(int code_page) {
    for (int i = 0; i < kWindowsPageUnicodeCount; ++i) {
        if (kWindowsPageUnicode[i].code_page == code_page) return &kWindowsPageUnicode[i];
    }
    return nullptr;
}

}  // namespace

// Printable ASCII stands for itself on a page that CodePageIndex knows, except on the two pages
// named here, which go to the table even for those bytes.
int32_t UnicodeOfPageByte(int page, int c) {
    if (c < 0 || c > 255) return -1;
    if (c >= 32 && c < 127 && page != kCodePageSymbol && page != kCodePage9997) {
        return CodePageIndex(page) < 0 ? -1 : c;
    }
    const PageByteUnicode* begin = kPageByteUnicode;
    const PageByteUnicode* end = kPageByteUnicode + kPageByteUnicodeCount;
    // The key is wide: the page number comes from the document and may be any int.
    auto before = [](const PageByteUnicode& e, int64_t key) {
        return int64_t{e.page} * 256 + e.byte < key;
    };
    // Page 2, byte 200 gives key 712. The search stops at the first entry not below the key, which
    // may belong to another byte or page, so both are compared before the code is used.
    const PageByteUnicode* at = std::lower_bound(begin, end, int64_t{page} * 256 + c, before);
    if (at == end || at->page != page || at->byte != c) return -1;
    return at->code;
}

int WindowsByteOfUnicode(int32_t code) {
    if ((code >= 32 && code < 127) || (code >= 0xA0 && code <= 0xFF)) return code;
    for (const UnicodeByte& e : kWindowsExtras) {
        if (e.code == code) return e.byte;
    }
    return -1;
}

// Codes in the Windows set get that page even if the table lists them too. On false, page and byte
// keep the caller's values.
bool PageByteOfUnicode(int32_t code, int& page, int& byte) {
    if (int windows = WindowsByteOfUnicode(code); windows >= 0) {
        page = kCodePageWindows;
        byte = windows;
        return true;
    }
    const UnicodePageByte* begin = kUnicodePageBytes;
    const UnicodePageByte* end = kUnicodePageBytes + kUnicodePageByteCount;
    const UnicodePageByte* at = std::lower_bound(
        begin, end, code, [](const UnicodePageByte& e, int32_t c) { return e.code < c; });
    if (at == end || at->code != code) return false;
    page = at->page;
    byte = at->byte;
    return true;
}

// Charset 2 and an unlisted charset both give 0, so callers cannot tell them apart.
int WindowsCodePageOfCharset(int32_t charset) {
    for (const CharsetPage& p : kCharsetPages) {
        if (p.charset == charset) return p.code_page;
    }
    return 0;
}

bool KnowsWindowsCodePage(int code_page) {
    return FindWindowsPage(code_page) != nullptr;
}

int32_t UnicodeOfWindowsCodePage(int code_page, int c) {
    const WindowsPageUnicode* page = FindWindowsPage(code_page);
    if (page == nullptr || c < 0 || c > 255) return -1;
    if (c < 0x80) return c;
    uint16_t code = page->codes[c - 0x80];
    // A zero in the upper half marks a byte without a character. Byte 0 itself has already been
    // returned as code 0.
    return code == 0 ? -1 : code;
}

}  // namespace pvx
