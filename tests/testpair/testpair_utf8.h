// UTF-8, the text the test pair reads and writes.
#pragma once

#include <cstdint>

#include "pvx/runtime.h"

namespace testpair {

inline constexpr int32_t kNoCharacter = -1;

// The character whose UTF-8 form begins with `lead`, its further bytes read with InByte; a
// byte that begins no well-formed sequence (a lone continuation byte, an overlong form, a
// surrogate, a cut sequence) comes back as kNoCharacter, and the bytes read after it are given
// back.
inline int32_t ReadUtf8(int lead) {
    int more = 0;
    int32_t code = 0;
    int32_t least = 0;
    if (lead < 0x80) return lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return kNoCharacter;
    }
    int taken[3];
    int count = 0;
    bool ok = true;
    while (count < more) {
        int b = pvx::InByte();
        if (b == -1) {
            ok = false;
            break;
        }
        taken[count++] = b;
        if ((b & 0xC0) != 0x80) {
            ok = false;
            break;
        }
        code = (code << 6) | (b & 0x3F);
    }
    if (ok && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (ok) return code;
    for (int i = count - 1; i >= 0; --i)
        pvx::UnreadByte(taken[i]);
    return kNoCharacter;
}

inline void WriteUtf8(int32_t code) {
    if (code < 0x80) {
        pvx::OutByte(code);
    } else if (code < 0x800) {
        pvx::OutByte(0xC0 | (code >> 6));
        pvx::OutByte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        pvx::OutByte(0xE0 | (code >> 12));
        pvx::OutByte(0x80 | ((code >> 6) & 0x3F));
        pvx::OutByte(0x80 | (code & 0x3F));
    } else {
        pvx::OutByte(0xF0 | (code >> 18));
        pvx::OutByte(0x80 | ((code >> 12) & 0x3F));
        pvx::OutByte(0x80 | ((code >> 6) & 0x3F));
        pvx::OutByte(0x80 | (code & 0x3F));
    }
}

}  // namespace testpair
