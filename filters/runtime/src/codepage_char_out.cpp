// Writing one document character into the intermediate stream.
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

int CharOut(int c, int code_page) {
    if (code_page != kCodePage437) {
        // The page and byte let a reader that knows the page skip the 437 form below.
        CodeBegin(codes::CodePageCharacter);
        ParamDecWord(code_page);
        ParamHexByte(c, 1);
        CodeEnd();
        c = CodePageTranslate(code_page, kCodePage437, c);
    }
    if (c >= 128 && c <= 255) {
        CodeBegin(codes::ExtendedCharacter);
        ParamHexByte(c, 1);
        CodeEnd();
    } else if (c >= 1 && c <= 31) {
        // Controls never travel bare: the frame bytes are among them.
        CodeBegin(codes::ControlCharacter);
        ParamHexByte(c, 1);
        CodeEnd();
    } else if (c >= 32 && c <= 127) {
        OutByte(c);
    } else {
        // 0, no 437 form (-1), or a value that is no byte.
        OutByte('_');
    }
    return 0;
}

}  // namespace pvx
