// Texts of the string table, notices, cut copies and wiped buffers.
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

// The buffer is emptied before the load, so a failed lookup leaves a valid empty text.
MailResult LoadText(HINSTANCE instance, MailHandle session, uint32_t id, size_t size,
                    char* buffer) {
    (void)session;
    if (buffer == nullptr || size == 0) return MAIL_BAD_ARGUMENT;
    buffer[0] = '\0';
    char text[512];
    // Only the low 16 bits of the id count: 0x100B1 looks up 0xB1 (177).
    if (CoreLoadString(instance, static_cast<uint16_t>(id & 0xFFFF), text, sizeof text) == 0)
        return MAIL_FAILURE;
    // The table's texts are in the product's set; the host's is what callers get.
    MailTranslateText(0, MAIL_TR_OUT | MAIL_TR_TERMINATE, text, 0xFFFF, buffer,
                      static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size));
    return MAIL_OK;
}

void Notice(bool dialogs, const char* text, const char* caption) {
    if (dialogs) {
        plat::MessageBoxA(nullptr, text, caption, plat::kMbOk);
        return;
    }
    // Both texts must be non-null here, since std::string cannot be built from a null pointer.
    const std::string line = std::string(caption) + ": " + text;
    CoreLogText(0, 0, 0, line.c_str());
}

void CopyCut(char* destination, size_t size, const char* source) {
    if (destination == nullptr || size == 0) return;
    destination[0] = '\0';
    if (source == nullptr) return;
    const size_t length = std::strlen(source);
    // One byte stays free for the NUL: a size of 8 and a source of 10 bytes give n = 7.
    size_t n = length < size - 1 ? length : size - 1;
    if (n < length && n > 0) {
        // Whole characters only.
        const uint16_t partial = CoreCharsetTrimPartial(source + n, source, CoreCharsetTable());
        // A count above n gives an empty text, where the unsigned subtraction would wrap round to
        // a huge length.
        n = partial > n ? 0 : n - partial;
    }
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

void Wipe(void* buffer, size_t size) {
    // Volatile writes must be carried out even when the buffer is never read again.
    volatile auto* p = static_cast<volatile unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

}  // namespace xpp
