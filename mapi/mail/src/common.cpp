// Records, handle checks, notices, result texts and whole-character cuts.
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "records.h"

namespace vlmail {

// Returns the record with its lock still held, so the caller owes one CoreHandleUnlock. A null
// return leaves nothing locked. The check compares the tag that AllocRecord puts at the start of a
// record, so a handle of another record kind is refused.
void* LockTagged(MailHandle handle, uint16_t tag) {
    if (handle == 0) return nullptr;
    void* address = CoreHandleLock(handle);
    if (address == nullptr) return nullptr;
    uint16_t found = 0;
    // A block shorter than the tag is not read; found then stays 0 and matches no nonzero tag.
    if (CoreHandleSize(handle) >= sizeof found) std::memcpy(&found, address, sizeof found);
    if (found != tag) {
        CoreHandleUnlock(handle);
        return nullptr;
    }
    return address;
}

// A null record pointer does not release the lock: the session stays locked on MAIL_OK.
MailResult SessionLock(MailHandle handle, MailSession** record) {
    auto* session = static_cast<MailSession*>(LockTagged(handle, MAIL_TAG_SESSION));
    if (record != nullptr) *record = session;
    return session == nullptr ? MAIL_BAD_HANDLE : MAIL_OK;
}

void SessionUnlock(MailSession* record) {
    if (record != nullptr) CoreHandleUnlock(record->self);
}

// On success the record comes back zeroed and locked once; the caller either unlocks it or passes
// it to FreeRecord. The size must cover the tag and the own handle at offset 4. Failure leaves
// both outputs cleared.
MailResult AllocRecord(uint32_t size, uint16_t tag, MailHandle* handle, void** record) {
    *handle = 0;
    *record = nullptr;
    CoreHandle h = 0;
    CoreStatus status = CoreHandleAlloc(0, size, &h);
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_NO_MEMORY);
    void* address = CoreHandleLock(h);
    if (address == nullptr) {
        CoreHandleFree(h);
        return MAIL_CORE(CORE_ERR_BAD_HANDLE, MAIL_NO_MEMORY);
    }
    std::memset(address, 0, size);
    std::memcpy(address, &tag, sizeof tag);
    // The own handle is the second field of every record.
    auto* words = static_cast<uint8_t*>(address);
    std::memcpy(words + 4, &h, sizeof h);
    *handle = h;
    *record = address;
    return MAIL_OK;
}

// Gives back the one lock the caller holds and then the memory. Anything still needed from the
// record must be copied out before this call.
void FreeRecord(MailHandle handle) {
    CoreHandleUnlock(handle);
    CoreHandleFree(handle);
}

// The log line carries the prefix that the message box shows as its title.
void Notice(bool no_ui, const char* text) {
    if (no_ui) {
        std::string line = std::string("Logon Session: ") + text;
        CoreLogText(0, 0, 0, line.c_str());
        return;
    }
    plat::MessageBoxA(nullptr, text, "Logon Session", plat::kMbOk);
}

// Looks at no more than maximum bytes, so text without a NUL in that range yields maximum itself.
uint16_t BoundedLength(const char* text, uint16_t maximum) {
    if (text == nullptr) return 0;
    const void* nul = std::memchr(text, 0, maximum);
    return nul == nullptr ? maximum : static_cast<uint16_t>(static_cast<const char*>(nul) - text);
}

uint16_t WholeCut(const char* text, uint16_t length, uint16_t room) {
    uint16_t n = length < room ? length : room;
    if (n == 0) return 0;
    // The trim count is taken off the end so that no character is split: with length 10, room 5
    // and a count of 1, the result is 4. It also runs when the whole text fits.
    uint16_t partial = CoreCharsetTrimPartial(text + n, text, CoreCharsetTable());
    return partial > n ? 0 : static_cast<uint16_t>(n - partial);
}

// Writes no terminating NUL; the caller ends the text using the returned length. The two ranges
// may overlap because of memmove.
uint16_t CutCopy(const char* source, uint16_t length, char* destination, uint16_t room) {
    uint16_t n = WholeCut(source, length, room);
    if (n > 0) std::memmove(destination, source, n);
    return n;
}

}  // namespace vlmail

extern "C" const char* MailResultText(MailResult result) {
    // The low 16 bits alone choose the text, so 0x0001000A reads the same as 10. The texts are
    // literals and must not be freed.
    switch (result & 0xFFFFu) {
        case 0:
            return "";
        case 1:
            return "General failure.";
        case 2:
            return "A fatal error occurred.";
        case 5:
            return "An invalid parameter was specified.";
        case 8:
            return "Insufficient memory.";
        case 9:
            return "Vorlin configuration is invalid or incomplete.";
        case 10:
            return "Invalid object handle specified.";
        case 11:
            return "Password is invalid.";
        case 16:
            return "Unsupported feature.";
        case 23:
            return "A password required.";
        case 25:
            return "Specified type is not supported.";
        case 62:
            return "Unable to complete table operation.";
        case 84:
            return "Unable to send message with no recipients.";
        case 94:
            return "Unable to Create Container.";
        case 101:
            return "Unable to Open Message Container.";
        case 117:
            return "Unable to create draft of message.";
        default:
            return "General failure.";
    }
}
