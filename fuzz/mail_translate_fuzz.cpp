// Random bytes through the mail library's text translation, for every character-set code:
// the first byte picks the code, the second the flags, the third the destination size; the
// rest is the text.
//
// Properties checked beyond "no crash, no hang, no sanitizer report": the count stored fits
// the room, and a terminated result ends in its NUL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vlcore/vlcore.h"
#include "vlmail/mail.h"

namespace {

constexpr uint32_t kCodes[] = {16,  17,  18,  44,  99,  114, 115, 116, 117,
                               118, 119, 120, 127, 128, 129, 130, 131, 132};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

CoreHandle Table(size_t index) {
    static CoreHandle tables[kCodeCount] = {};
    static bool loaded[kCodeCount] = {};
    if (!loaded[index]) {
        loaded[index] = true;
        const char* file = MailCharsetFile(kCodes[index]);
        if (file != nullptr && file[0] != '\0') CoreCharsetLoad(file, &tables[index], 0);
    }
    return tables[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t index = data[0] % kCodeCount;
    const uint16_t flags = data[1] & 0x1F;
    const uint16_t room = static_cast<uint16_t>(data[2] + 1);
    const auto* text = reinterpret_cast<const char*>(data + 3);
    const size_t length = size - 3 > 4000 ? 4000 : size - 3;
    std::vector<char> source(text, text + length);
    source.push_back('\0');
    std::vector<char> destination(room);
    // Counted, and (flag 0x04 or length 0xFFFF) as a NUL-terminated text.
    const uint16_t lengths[2] = {static_cast<uint16_t>(length), 0xFFFF};
    for (uint16_t given : lengths) {
        uint16_t n =
            MailTranslateText(Table(index), flags, source.data(), given, destination.data(), room);
        const uint16_t limit = (flags & MAIL_TR_TERMINATE) != 0 ? room - 1 : room;
        Require(n <= limit, "the result fits the room");
        if ((flags & MAIL_TR_TERMINATE) != 0) Require(destination[n] == '\0', "a NUL ends it");
    }
    return 0;
}
