#include "reader/code_pages.h"

#include "pvx/codepage.h"
#include "pvx/page_unicode.h"
#include "shared/rtf_charset.h"

namespace pvx::rtf {
namespace {

// Declared pages that are columns of the translation table, by their Windows numbers.
struct TablePage {
    int code_page;
    int page;
};
constexpr TablePage kTablePages[] = {
    {437, kCodePage437},      {850, kCodePage850},      {10000, kCodePageMac},
    {28591, kCodePageLatin1}, {28592, kCodePageLatin2},
};

}  // namespace

PageByte DecodeTextByte(const RtfReader& r, int code_page, int byte, int& page, int& carried) {
    if (byte < 0x80 || byte > 0xFF || r.charset != kRtfCharsetWindows) return PageByte::kAsItself;
    for (const TablePage& t : kTablePages) {
        if (t.code_page != code_page) continue;
        page = t.page;
        carried = byte;
        return PageByte::kCarried;
    }
    // The Windows character set itself, and pages nobody here knows, keep the old reading.
    if (!KnowsWindowsCodePage(code_page)) return PageByte::kAsItself;
    int32_t code = UnicodeOfWindowsCodePage(code_page, byte);
    if (code < 0 || !PageByteOfUnicode(code, page, carried)) return PageByte::kNoPage;
    return PageByte::kCarried;
}

}  // namespace pvx::rtf
