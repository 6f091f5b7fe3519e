// Sending a draft: recipient and category items, the body, the core's mail sending once for
// every recipient list, and the copy kept in the mail file.
#include <cstring>

#include "records.h"

using namespace vlmail;

// Takes a draft the caller has locked, prepares its items and routing lists, sends once per list,
// and on success retires the draft by closing its note, freeing its text lists and marking it
// sent. Once PrepareRecipients has succeeded, each way out frees the routing lists.
extern "C" MailResult MailSend(MailDraft* d, void* reserved1, void* reserved2, void* reserved3,
                               void* reserved4, CoreNoteId* note_id) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    if (note_id != nullptr) *note_id = 0;
    if (d == nullptr || d->tag != MAIL_TAG_DRAFT || d->session_record == nullptr || d->sent != 0)
        return MAIL_BAD_HANDLE;
    uint8_t block[CORE_ROUTING_BLOCK_SIZE];
    MailResult r = PrepareRecipients(d, block);
    if (r != MAIL_OK) return r;
    r = WriteCategories(d);
    if (r != MAIL_OK) {
        FreeRoutingLists(block);
        return r;
    }
    CoreStatus status = CORE_NOERROR;
    if (d->builder != 0) {
        status = CoreRichTextClose(d->builder, nullptr, nullptr, nullptr, nullptr);
        // Cleared even when the close failed, so that the handle is not closed a second time.
        d->builder = 0;
        if (status != CORE_NOERROR) {
            FreeRoutingLists(block);
            return MAIL_CORE(status, MAIL_FAILURE);
        }
    }
    // Read low byte first, as the block was written, and then held to the number of slots.
    uint16_t lists =
        static_cast<uint16_t>(block[CORE_ROUTING_COUNT] | (block[CORE_ROUTING_COUNT + 1] << 8));
    if (lists > CORE_ROUTING_MAX_LISTS) lists = CORE_ROUTING_MAX_LISTS;
    // The first failure ends the loop, and the remaining lists are not tried.
    for (uint16_t i = 0; i < lists && status == CORE_NOERROR; ++i) {
        uint32_t list = 0;
        std::memcpy(&list, block + CORE_ROUTING_LISTS + 4 * i, sizeof list);
        status = CoreMailSend(d->note, d->sign, d->seal, 0, list, d->session_record->mail_server,
                              nullptr, nullptr, nullptr, nullptr);
    }
    if (d->names[0].count + d->names[1].count + d->names[2].count == 0)
        CoreNoteDeleteItem(d->note, "Recipients", 10);
    FreeRoutingLists(block);
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_FAILURE);
    if (d->keep_copy != 0) {
        CoreNoteId id = 0;
        status = CoreNoteInfo(d->note, CORE_NOTE_INFO_ID, &id);
        // A note whose id reads 0 is given one before the update; any other id is kept.
        if (status == CORE_NOERROR && id == 0) {
            id = 0x80000001u;
            status = CoreNoteWriteInfo(d->note, CORE_NOTE_INFO_ID, &id);
        }
        if (status == CORE_NOERROR) status = CoreNoteUpdate(d->note, 1);
        if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_FAILURE);
    }
    CoreNoteClose(d->note);
    d->note = 0;
    DraftListsFree(d);
    const MailHandle self = d->self;
    // Without this, MailSessionClose would still find the handle in the session's list and try to
    // free the draft again.
    HandleListRemove(&d->session_record->drafts, &self);
    // The caller's unlock releases the record.
    d->sent = 1;
    return MAIL_OK;
}
