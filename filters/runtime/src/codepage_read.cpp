// Reading a CodePageCharacter record and the code page 437 form that follows it.
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {
namespace {

// ESC, GS and the three code characters.
constexpr int kRecordHeadLength = 5;

bool IsByte(int c) {
    return c >= 0 && c <= 255;
}

}  // namespace

int ReadForeignChar(int /*ignored*/, int target) {
    int page = ParamDecRead();
    int c = ParamHexRead();
    // A byte that is missing or too wide for one is left to the 437 form.
    if (page == target && IsByte(c)) {
        SkipToCodeEnd();
        SkipCharFallback();
        return c;
    }
    return TranslateForeignChar(IsByte(c) ? c : -1, page, target);
}

int TranslateForeignChar(int c, int source, int target) {
    int r = -1;
    if (IsByte(c) && CodePageIndex(source) >= 0) {
        if (source == target || (c < 128 && source != kCodePage9997)) {
            r = c;
        } else {
            r = CodePageTranslate(source, target, c);
        }
    }
    CodeSkip();
    if (r >= 1) {
        SkipCharFallback();
        return r;
    }
    if (CodeIs(codes::ExtendedCharacter) == 0 || CodeIs(codes::ControlCharacter) == 0) {
        for (int i = 0; i < kRecordHeadLength; ++i)
            InByte();
        int v = ParamHexRead();
        if (!IsByte(v)) {
            v = -1;
        } else if (target != kCodePage437) {
            v = CodePageTranslate(kCodePage437, target, v);
        }
        CodeSkip();
        return v;
    }
    int b = InByte();
    if (b == -1) return -1;
    if (b < 32) {
        // A record or a control is not a fallback; it stays for the caller.
        UnreadByte(b);
        return -1;
    }
    return b;
}

int SkipCharFallback() {
    if (CodeTakeIf(codes::ExtendedCharacter) == 0) return 0;
    if (CodeTakeIf(codes::ControlCharacter) == 0) return 0;
    int b = InByte();
    if (b != -1 && b < 32) UnreadByte(b);
    return 0;
}

}  // namespace pvx
