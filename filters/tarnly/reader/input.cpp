/*
 * Counts the bytes given back, so that they can still be read after the end has been seen.
 */
#include "reader/input.h"

#include "pvx/stream.h"

namespace pvx::tarnly {

int Get(TarnlyReader& r) {
    if (r.input.unread > 0) {
        --r.input.unread;
        return InByte();
    }
    if (r.input.ended) return -1;
    int c = InByte();
    if (c < 0) r.input.ended = true;
    return c;
}

void Unget(TarnlyReader& r, int byte) {
    if (byte < 0) return;
    UnreadByte(byte & 0xFF);
    ++r.input.unread;
}

void UngetText(TarnlyReader& r, const std::string& bytes) {
    // Pushed last to first, because the byte given back last is read next.
    for (size_t i = bytes.size(); i > 0; --i)
        Unget(r, static_cast<unsigned char>(bytes[i - 1]));
}

int Peek(TarnlyReader& r) {
    int c = Get(r);
    Unget(r, c);
    return c;
}

}  // namespace pvx::tarnly
