/*
 * Maps characters between code pages for the RTF filters. Character sets and writer selectors are
 * first turned into page numbers, and CodePageTranslate does the conversion. CodePageHolds reads
 * the translation table directly to tell a real counterpart from a replacement.
 */
#include "shared/rtf_charset.h"

#include "pvx/codepage.h"
#include "pvx/files.h"

namespace pvx {

int RtfCharsetCodePage(int charset) {
    switch (charset) {
        case kRtfCharsetPc:
            return kCodePage437;
        case kRtfCharsetPcMultilingual:
            return kCodePage850;
        case kRtfCharsetMac:
            return kCodePageMac;
        default:
            return kCodePageWindows;
    }
}

int CharToPc437(int ch, int charset) {
    if (ch < 128) return ch;
    int translated = CodePageTranslate(RtfCharsetCodePage(charset), kCodePage437, ch);
    return translated <= 0 ? '_' : translated;
}

namespace {

// Indexed by the selector, so the order is fixed: 0 Windows, 1 437, 2 850, 3 Macintosh.
constexpr int kSelectorPages[] = {kCodePageWindows, kCodePage437, kCodePage850, kCodePageMac};

bool IsSymbolic(int page) {
    return page == kCodePageSymbol || page == kCodePage9997;
}

}  // namespace

int ConvertCodePageChar(int from_page, int selector, int ch) {
    if (selector < 0 || selector > 3) return ch;
    return CodePageTranslate(from_page, kSelectorPages[selector], ch);
}

int SelectorCodePage(int selector) {
    return selector >= 0 && selector <= 3 ? kSelectorPages[selector] : kCodePageWindows;
}

bool CodePageHolds(int from_page, int to_page, int c) {
    if (c < 0 || c > 255) return false;
    const CodePageTable& table = CodePageTable::ForThisFilter();
    int source = table.ColumnOf(from_page);
    int target = table.ColumnOf(to_page);
    if (source < 0 || target < 0) return false;
    if (from_page == to_page) return true;
    // Plain ASCII is taken as common to non-symbolic pages without a table search: 65 passes here,
    // 233 goes on to the rows.
    if (c >= 32 && c <= 127 && !IsSymbolic(from_page) && !IsSymbolic(to_page)) return true;
    // The row CodePageTranslate takes: the first that holds c in the source page.
    for (int row = 0; row < table.RowCount(); ++row) {
        // The first matching row decides, even when a later one also holds c.
        if (table.Cell(row, source) == c && table.Available(row, source))
            return table.Available(row, target);
    }
    return false;
}

int RtfKeyboardCodePage() {
    return KeyboardCodePage();
}

}  // namespace pvx
