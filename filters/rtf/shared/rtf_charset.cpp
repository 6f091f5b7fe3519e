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

int ConvertCodePageChar(int from_page, int selector, int ch) {
    static constexpr int kSelectorPages[] = {kCodePageWindows, kCodePage437, kCodePage850,
                                             kCodePageMac};
    if (selector < 0 || selector > 3) return ch;
    return CodePageTranslate(from_page, kSelectorPages[selector], ch);
}

int RtfKeyboardCodePage() {
    return KeyboardCodePage();
}

}  // namespace pvx
