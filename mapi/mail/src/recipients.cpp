// Recipients of a draft, its categories, and the routing block of a send.
#include <cstring>

#include "records.h"

using namespace vlmail;

namespace {

// Collects a draft's recipients and, at send time, turns them into note items and a routing block.
// MailAddRecipient appends one text per call to the list of its class and, for a routed address,
// also to the draft's routing list. PrepareRecipients later copies the class lists into the note
// and expands the routing names into a block, whose lists its caller must release with
// FreeRoutingLists. WriteCategories replaces the categories item in a form that depends on how
// many entries there are.
struct ClassItems {
    const char* names;
    const char* mapi[5];
};
// The order is tied to ClassIndex and to MailDraft::names: row 0 is To, 1 is Cc and 2 is Bcc.
// Reordering one of the three alone would file recipients under the wrong item.
constexpr ClassItems kClassItems[3] = {
    {"SendTo",
     {"$MapiSendToAddrType", "$MapiSendToAddr", "$MapiSendToEID", "$MapiSendToResponsibility",
      "$MapiSendToObjType"}},
    {"CopyTo",
     {"$MapiSendCcAddrType", "$MapiSendCcAddr", "$MapiSendCcEID", "$MapiSendCcResponsibility",
      "$MapiSendCcObjType"}},
    {"BlindCopyTo",
     {"$MapiSendBccAddrType", "$MapiSendBccAddr", "$MapiSendBccEID", "$MapiSendBccResponsibility",
      "$MapiSendBccObjType"}},
};

// Gives -1 for an unknown class, which the caller has to test before it indexes names with the
// result.
int ClassIndex(uint32_t recipient_class) {
    switch (recipient_class) {
        case MAIL_CLASS_TO:
            return 0;
        case MAIL_CLASS_CC:
            return 1;
        case MAIL_CLASS_BCC:
            return 2;
        default:
            return -1;
    }
}

// Built byte by byte, low byte first, so that p needs no alignment: the bytes 34 12 (hex) give
// 0x1234.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to 32 bits unsigned before the shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The count goes to the core along with the new text and is raised only after the append
// succeeded, so a failure leaves it unchanged. The length stops at a NUL or at MAIL_NAME_SIZE.
MailResult AppendTo(MailSession* s, MailTextList* list, const char* text) {
    CoreStatus status = MailListAppendText(s->table, list->handle, 1, 1, &list->size, list->count,
                                           text, BoundedLength(text, MAIL_NAME_SIZE));
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_FAILURE);
    list->count++;
    return MAIL_OK;
}

}  // namespace

namespace vlmail {

// Frees what the block holds and zeroes each handle and the count, so a second call on the same
// block frees nothing.
void FreeRoutingLists(uint8_t* block) {
    uint16_t count = Get16(block + CORE_ROUTING_COUNT);
    // The count comes out of the block, so it is held to the number of slots before it drives the
    // loop.
    if (count > CORE_ROUTING_MAX_LISTS) count = CORE_ROUTING_MAX_LISTS;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* at = block + CORE_ROUTING_LISTS + 4 * i;
        CoreHandle list = Get32(at);
        if (list != 0) CoreHandleFree(list);
        Put32(at, 0);
    }
    CoreHandle groups = Get32(block + CORE_ROUTING_GROUPS);
    if (groups != 0) CoreHandleFree(groups);
    Put32(block + CORE_ROUTING_GROUPS, 0);
    Put16(block + CORE_ROUTING_COUNT, 0);
}

// Everything is copied and expanded before the first item is deleted, so a failure up to that
// point leaves the note's items as they were. The block is built locally and copied to out only on
// success; on failure the caller has nothing to free.
MailResult PrepareRecipients(MailDraft* d, uint8_t* out) {
    if (d->has_recipients == 0) return MAIL_NO_RECIPIENTS;
    uint8_t block[CORE_ROUTING_BLOCK_SIZE] = {};
    if (d->seal != 0 || d->sign != 0 || CoreIniNumber("SecureMail") != 0)
        Put32(block + CORE_ROUTING_SECURE, 1);
    CoreHandle first = 0;
    uint16_t first_size = 0;
    CoreStatus status = CoreRecipientListCreate(16, 2, 4, 128, &first, &first_size);
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_FAILURE);
    CoreHandleUnlock(first);
    // The new list is entered in the block at once, so that from here on FreeRoutingLists covers
    // it on every failure.
    Put32(block + CORE_ROUTING_LISTS, first);
    Put16(block + CORE_ROUTING_COUNT, 1);

    // A nonzero entry is a copy this function still owns; an entry goes back to 0 once it is freed
    // or the note has it.
    CoreHandle copies[3] = {0, 0, 0};
    auto fail = [&](CoreStatus failed) {
        for (CoreHandle& copy : copies)
            if (copy != 0) CoreHandleFree(copy);
        FreeRoutingLists(block);
        return MAIL_CORE(failed, MAIL_FAILURE);
    };
    for (int c = 0; c < 3; ++c) {
        const void* list = CoreHandleLock(d->names[c].handle);
        if (list == nullptr) return fail(CORE_ERR_BAD_HANDLE);
        status = CoreListCopy(list, 1, &copies[c]);
        CoreHandleUnlock(d->names[c].handle);
        if (status != CORE_NOERROR) {
            // The failed call may have left a value here, which fail would otherwise free.
            copies[c] = 0;
            return fail(status);
        }
    }
    if (d->routing.count > 0) {
        const void* list = CoreHandleLock(d->routing.handle);
        if (list == nullptr) return fail(CORE_ERR_BAD_HANDLE);
        const uint16_t count = CoreListCount(list, 1);
        // The loop ends at the first failing entry; the list is unlocked before the status is
        // acted on.
        for (uint16_t i = 0; i < count && status == CORE_NOERROR; ++i) {
            const char* text = nullptr;
            uint16_t length = 0;
            status = CoreListGetEntry(list, 1, i, &text, &length);
            if (status == CORE_NOERROR) status = CoreNameAddExpanded(block, text, length, 0, 0);
        }
        CoreHandleUnlock(d->routing.handle);
        if (status != CORE_NOERROR) return fail(status);
    }
    for (int c = 0; c < 3; ++c) {
        const ClassItems& items = kClassItems[c];
        CoreNoteDeleteItem(d->note, items.names, CoreStrLength(items.names));
        for (const char* mapi : items.mapi)
            CoreNoteDeleteItem(d->note, mapi, CoreStrLength(mapi));
        // The old items are gone by now, so a class without names leaves none behind. Its copy was
        // made all the same and is freed here.
        if (d->names[c].count == 0) {
            CoreHandleFree(copies[c]);
            copies[c] = 0;
            continue;
        }
        const uint32_t size = CoreHandleSize(copies[c]);
        status = CoreNoteAppendItem(d->note, 4, items.names, CoreStrLength(items.names), copies[c],
                                    size);
        if (status != CORE_NOERROR) return fail(status);
        copies[c] = 0;  // the note took it over
    }
    std::memcpy(out, block, sizeof block);
    return MAIL_OK;
}

// No categories give an empty text item, one gives a plain text item and several give a text list.
MailResult WriteCategories(MailDraft* d) {
    CoreNoteDeleteItem(d->note, "Categories", 10);
    MailTextList& list = d->categories;
    CoreStatus status = CORE_NOERROR;
    if (list.count == 0) {
        status = CoreNoteWriteText(d->note, "Categories", "", 0);
    } else {
        const auto* value = static_cast<const uint8_t*>(CoreHandleLock(list.handle));
        if (value == nullptr) return MAIL_CORE(CORE_ERR_BAD_HANDLE, MAIL_FAILURE);
        const uint16_t size = CoreListSize(value, 1);
        if (list.count == 1) {
            const char* text = nullptr;
            uint16_t length = 0;
            status = CoreListGetEntry(value, 1, 0, &text, &length);
            if (status == CORE_NOERROR)
                status = CoreNoteAppendText(d->note, CORE_ITEM_DEFAULT, "Categories", 10,
                                            CORE_TYPE_TEXT, text, length);
        } else if (size >= 2) {
            // The list's first two bytes are left out and the size is lowered to match: a list of
            // 30 bytes is written as 28 bytes from value + 2. The lock has to last until this call
            // returns.
            status = CoreNoteAppendText(d->note, 4, "Categories", 10, CORE_TYPE_TEXT_LIST,
                                        value + 2, size - 2u);
        }
        CoreHandleUnlock(list.handle);
    }
    return status == CORE_NOERROR ? MAIL_OK : MAIL_CORE(status, MAIL_FAILURE);
}

}  // namespace vlmail

// The entry is checked before the draft is locked; after the lock each way out unlocks it again.
extern "C" MailResult MailAddRecipient(MailHandle handle, uint32_t recipient_class,
                                       const MailRecipientEntry* entry, int32_t reserved) {
    (void)reserved;
    if (entry == nullptr) return MAIL_BAD_ARGUMENT;
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    const int index = ClassIndex(recipient_class);
    if (index < 0) {
        MailDraftUnlock(d);
        return MAIL_BAD_ARGUMENT;
    }
    // Bounded copies: the caller's fields need not hold a NUL.
    char name[MAIL_NAME_SIZE + 1] = {};
    // The extra zeroed byte ends the text even when the field fills all MAIL_NAME_SIZE bytes.
    char address[MAIL_NAME_SIZE + 1] = {};
    std::memcpy(name, entry->name, MAIL_NAME_SIZE);
    std::memcpy(address, entry->address, MAIL_NAME_SIZE);
    // The address is preferred; the name stands in when the address is empty or its kind is not
    // text.
    const char* text =
        address[0] != '\0' && entry->address_kind != MAIL_ADDRESS_NOT_TEXT ? address : name;
    MailSession* s = d->session_record;
    MailResult r = AppendTo(s, &d->names[index], text);
    if (r == MAIL_OK) {
        // PrepareRecipients refuses the draft until this is set.
        d->has_recipients = 1;
        if (entry->address_kind == MAIL_ADDRESS_ROUTED) r = AppendTo(s, &d->routing, address);
    }
    MailDraftUnlock(d);
    return r;
}
