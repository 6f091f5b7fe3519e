/*
 * Feeds a text's bytes to a byte writer one at a time, stopping at the NUL; the one-argument form
 * passes OutByte.
 */
#include "output/out_string.h"

#include "pvx/stream.h"

namespace pvx {

namespace {

int PlainOutByte(int byte) {
    return OutByte(byte);
}

}  // namespace

void OutString(const char* text) {
    OutString(text, PlainOutByte);
}

void OutString(const char* text, StringByteWriter put) {
    if (text == nullptr || put == nullptr) return;
    for (const char* p = text; *p != '\0'; ++p)
        put(static_cast<signed char>(*p));
}

}  // namespace pvx
