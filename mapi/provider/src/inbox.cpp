// The ($Inbox) folder of the mail file, found among the design notes when a logon is built.
#include <cstring>

#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

namespace {

constexpr uint16_t kViewClass = 0x0008;

// Builds the value byte by byte, low byte first, so the pointer needs no alignment: the bytes 0x34
// 0x12 give 0x1234.
uint16_t Get16(const BYTE* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Decides from the $Flags item alone. A plain text value and a text list are matched against
// different patterns, and of a list just the first entry counts. A missing item, another type or
// an empty list means that the note is not a folder.
bool IsFolderDesign(const void* summary) {
    const void* value = nullptr;
    uint16_t type = 0;
    uint16_t length = 0;
    if (CoreDesignSummaryItem(summary, "$Flags", &value, &type, &length) == 0) return false;
    if (type == CORE_TYPE_TEXT)
        return CoreFlagsMatch(static_cast<const char*>(value), length, "(+-4*F") != 0;
    if (type == CORE_TYPE_TEXT_LIST) {
        // The length is tested first so that CoreListCount is not given a value too short to hold
        // a two-byte count.
        if (length < 2 || CoreListCount(value, 0) == 0) return false;
        const char* text = nullptr;
        uint16_t n = 0;
        if (CoreListGetEntry(value, 0, 0, &text, &n) != CORE_NOERROR) return false;
        return CoreFlagsMatch(text, n, "-G4") != 0;
    }
    return false;
}

// 0 with match set, or a MailResult.
MailResult FolderTitleIs(Logon* logon, const void* summary, bool* match) {
    *match = false;
    const void* value = nullptr;
    uint16_t type = 0;
    uint16_t length = 0;
    const char* title = nullptr;
    uint16_t n = 0;
    if (CoreDesignSummaryItem(summary, "$TITLE", &value, &type, &length) != 0) {
        if (type == CORE_TYPE_TEXT) {
            title = static_cast<const char*>(value);
            n = length;
        } else if (type == CORE_TYPE_TEXT_LIST && length >= 2 && CoreListCount(value, 0) > 0 &&
                   CoreListGetEntry(value, 0, 0, &title, &n) != CORE_NOERROR) {
            // A list entry that cannot be read is treated like a missing title, whatever the
            // failed call left in title.
            title = nullptr;
        }
    }
    // A folder without a usable title is an error and not a mere mismatch: the result ends the
    // search in FindInbox, and Construct then fails the logon.
    if (title == nullptr) {
        logon->error.Record(MAPI_E_NOT_FOUND, kTextNotFound);
        return kTextNotFound;
    }
    char inbox[81];
    MailResult r = LoadText(logon->instance, logon->session, kTextInbox, sizeof inbox, inbox);
    if (r != MAIL_OK) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, r);
        return r;
    }
    // The name buffer holds at most 80 characters, so a title cut to 129 still cannot equal it in
    // length. The equal-length test also keeps a mere prefix from matching: a title of 6
    // characters fails against a name of 5 before any text is compared.
    if (n > 129) n = 129;
    *match = n == std::strlen(inbox) && CoreStrEqual(title, inbox, n, 0) != 0;
    return MAIL_OK;
}

}  // namespace

// Walks the design collection until a folder's title matches the inbox name. When none matches,
// the result is still MAIL_OK and the note stays 0, so a caller must look at both. The container
// stays locked during the whole walk because the database handle comes from its record.
MailResult FindInbox(Logon* logon, MailHandle container, uint32_t* note) {
    *note = 0;
    MailContainer* record = nullptr;
    MailResult r = MailContainerLock(container, &record);
    if (r != MAIL_OK) return r;
    CoreDb db = MailContainerDatabase(record);
    CoreCollection collection = 0;
    CoreStatus status = CoreCollectionOpen(db, db, CORE_DESIGN_COLLECTION, 0, 0, &collection,
                                           nullptr, nullptr, nullptr, nullptr);
    if (status != CORE_NOERROR) {
        MailContainerUnlock(record);
        return MAIL_CORE(status, kTextGeneral);
    }
    uint32_t position = 0;
    bool found = false;
    uint16_t signal = CORE_SIGNAL_MORE;
    // One read may return just part of the collection. The position is kept between reads, and the
    // loop goes on while the signal reports more, unless a match or an error ends it.
    while (!found && r == MAIL_OK && (signal & CORE_SIGNAL_MORE) != 0) {
        CoreHandle buffer = 0;
        uint32_t size = 0;
        uint32_t entries = 0;
        status = CoreCollectionRead(collection, &position, 0xFFFFFFFFu,
                                    CORE_READ_NOTEID | CORE_READ_SUMMARY | CORE_READ_FLAGS, &buffer,
                                    &size, &entries, &signal);
        if (status != CORE_NOERROR) {
            r = MAIL_CORE(status, kTextGeneral);
            break;
        }
        const auto* at = static_cast<const BYTE*>(CoreHandleLock(buffer));
        // If the buffer cannot be locked, nothing is left to parse and the first pass of the entry
        // loop breaks off.
        size_t left = at != nullptr ? size : 0;
        for (uint32_t i = 0; i < entries && !found && r == MAIL_OK; ++i) {
            // Note id, flag word, then the summary with its own length first.
            if (left < 8) break;
            uint32_t id = 0;
            std::memcpy(&id, at, 4);
            const uint16_t flags = Get16(at + 4);
            const size_t summary_size = Get16(at + 6);
            // The summary length counts its own two bytes, so it is measured from offset 6. With
            // 40 bytes left, a summary may take up to 34; a length of 36 ends the parsing of this
            // buffer before anything is read past its end. The earlier test for 8 bytes keeps the
            // subtraction from wrapping.
            if (summary_size < 4 || summary_size > left - 6) break;
            const BYTE* summary = at + 6;
            if ((flags & kViewClass) != 0 && IsFolderDesign(summary)) {
                bool match = false;
                r = FolderTitleIs(logon, summary, &match);
                if (r == MAIL_OK && match) {
                    *note = id;
                    found = true;
                }
            }
            // Six bytes of note id and flags plus the summary: a summary of 50 bytes moves on by
            // 56.
            at += 6 + summary_size;
            left -= 6 + summary_size;
        }
        // Reached on a match and on a title error too, since both merely end the entry loop. Each
        // buffer is given back before the next read overwrites its handle.
        if (buffer != 0) {
            CoreHandleUnlock(buffer);
            CoreHandleFree(buffer);
        }
    }
    CoreCollectionClose(collection);
    MailContainerUnlock(record);
    return r;
}

}  // namespace xpp
