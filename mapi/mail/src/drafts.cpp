// Drafts: the outgoing message's note, its body builder and its lists; creating, locking,
// closing and freeing them.
#include <cstring>

#include "records.h"

using namespace vlmail;

namespace {

constexpr uint16_t kClassFlags = 4;

// Treats the three name lists, routing and categories as one array of five: indexes 0 to 2, then 3
// and 4. The assertions stop the build if a field is placed between them.
MailTextList* DraftLists(MailDraft* d, int* count) {
    *count = 5;
    static_assert(offsetof(MailDraft, routing) ==
                  offsetof(MailDraft, names) + 3 * sizeof(MailTextList));
    static_assert(offsetof(MailDraft, categories) ==
                  offsetof(MailDraft, routing) + sizeof(MailTextList));
    return d->names;
}

}  // namespace

namespace vlmail {

// Expects a zeroed record. If the list at index 2 fails, 0 and 1 are freed, while 3 and 4 still
// have handle 0 and are skipped.
MailResult DraftListsCreate(MailDraft* d) {
    int count = 0;
    MailTextList* lists = DraftLists(d, &count);
    for (int i = 0; i < count; ++i) {
        CoreStatus status = CoreListCreate(0, 0, 1, &lists[i].handle, nullptr, &lists[i].size);
        if (status != CORE_NOERROR) {
            // The failed entry is cleared first so that DraftListsFree does not free whatever the
            // call left in it.
            lists[i] = MailTextList{};
            DraftListsFree(d);
            return MAIL_CORE(status, MAIL_NO_MEMORY);
        }
        lists[i].count = 0;
    }
    return MAIL_OK;
}

// Each entry is reset after its handle is freed, so a second call finds nothing to free.
void DraftListsFree(MailDraft* d) {
    int count = 0;
    MailTextList* lists = DraftLists(d, &count);
    for (int i = 0; i < count; ++i) {
        if (lists[i].handle != 0) CoreHandleFree(lists[i].handle);
        lists[i] = MailTextList{};
    }
}

// Expects a draft locked by MailDraftLock and uses up both of its locks, the session's and its
// own. The pointer and the handle are dead afterwards.
void DraftFreeRecord(MailDraft* d, bool session_closing) {
    // The builder was created on the note, so it goes before the note is closed.
    if (d->builder != 0) CoreRichTextFree(d->builder);
    d->builder = 0;
    if (d->note != 0) CoreNoteClose(d->note);
    d->note = 0;
    DraftListsFree(d);
    MailSession* s = d->session_record;
    // Copied because the list removal needs an entry to compare with and FreeRecord needs the
    // handle after the record has been given up.
    const MailHandle self = d->self;
    // While the session itself is closing, its list is left alone.
    if (!session_closing && s != nullptr) HandleListRemove(&s->drafts, &self);
    d->tag = 0;
    d->session_record = nullptr;
    SessionUnlock(s);
    FreeRecord(self);
}

}  // namespace vlmail

// On MAIL_OK both the draft and its session stay locked until MailDraftUnlock or DraftFreeRecord.
// On failure neither is left locked.
extern "C" MailResult MailDraftLock(MailHandle handle, MailDraft** record) {
    if (record != nullptr) *record = nullptr;
    auto* d = static_cast<MailDraft*>(LockTagged(handle, MAIL_TAG_DRAFT));
    if (d == nullptr) return MAIL_BAD_HANDLE;
    MailSession* s = nullptr;
    // The sent test comes first, so for a sent draft the session is not locked and just the
    // draft's lock has to be undone.
    if (d->sent != 0 || SessionLock(d->session, &s) != MAIL_OK) {
        CoreHandleUnlock(handle);
        return MAIL_BAD_HANDLE;
    }
    d->session_record = s;
    if (record != nullptr) *record = d;
    return MAIL_OK;
}

// For a sent draft this unlock is also the end of the record, so the pointer must not be used
// after it. Otherwise it gives back the two locks taken by MailDraftLock.
extern "C" void MailDraftUnlock(MailDraft* d) {
    if (d == nullptr) return;
    if (d->sent != 0) {
        // A sent draft is done with: its handle is not used again.
        d->tag = 0;
        DraftListsFree(d);
        MailSession* s = d->session_record;
        d->session_record = nullptr;
        SessionUnlock(s);
        FreeRecord(d->self);
        return;
    }
    MailSession* s = d->session_record;
    d->session_record = nullptr;
    SessionUnlock(s);
    CoreHandleUnlock(d->self);
}

extern "C" CoreNote MailDraftNote(const MailDraft* d) {
    return d != nullptr ? d->note : 0;
}

extern "C" MailResult MailMessageLock(MailHandle message, void** record) {
    (void)message;
    if (record != nullptr) *record = nullptr;
    return MAIL_BAD_HANDLE;
}

// Works on the locked record; the handle argument is not used. A nonzero parent_closing leaves the
// session's draft list unchanged.
extern "C" MailResult MailDraftFree(MailDraft* d, MailHandle handle, int parent_closing) {
    (void)handle;
    if (d != nullptr) DraftFreeRecord(d, parent_closing != 0);
    return MAIL_OK;
}

// Builds the note with its body builder, default items and empty lists, then enters the draft in
// the session's list. The session stays locked throughout, and the draft is returned unlocked.
extern "C" MailResult MailDraftCreate(MailHandle session, const char* class_name,
                                      MailHandle* handle) {
    if (handle == nullptr) return MAIL_BAD_ARGUMENT;
    *handle = 0;
    if (class_name == nullptr) return MAIL_BAD_ARGUMENT;
    MailSession* s = nullptr;
    if (SessionLock(session, &s) != MAIL_OK) return MAIL_BAD_HANDLE;
    // The note is created in the session's database, so a session without one cannot hold drafts.
    if (s->db == 0) {
        SessionUnlock(s);
        return MAIL_BAD_HANDLE;
    }
    MailHandle self = 0;
    void* address = nullptr;
    MailResult r = AllocRecord(sizeof(MailDraft), MAIL_TAG_DRAFT, &self, &address);
    if (r != MAIL_OK) {
        SessionUnlock(s);
        return r;
    }
    auto* d = static_cast<MailDraft*>(address);
    d->session = session;
    d->session_record = s;
    d->keep_copy = 1;
    r = DraftListsCreate(d);
    if (r != MAIL_OK) {
        // DraftListsCreate has already freed its lists, so the record and the session lock are all
        // that is left to give back.
        FreeRecord(self);
        SessionUnlock(s);
        return r;
    }
    // Works at any later step because the record began zeroed: a builder or note that does not
    // exist yet is 0 and is skipped. This is why a failed create resets its field before calling
    // it.
    auto fail = [&](CoreStatus status) {
        if (d->builder != 0) CoreRichTextFree(d->builder);
        if (d->note != 0) CoreNoteClose(d->note);
        DraftListsFree(d);
        FreeRecord(self);
        SessionUnlock(s);
        return MAIL_CORE(status, MAIL_FAILURE);
    };
    CoreStatus status = CoreNoteCreate(s->db, &d->note);
    if (status != CORE_NOERROR) {
        d->note = 0;
        return fail(status);
    }
    status = CoreRichTextCreate(d->note, "Body", &d->builder);
    if (status != CORE_NOERROR) {
        d->builder = 0;
        return fail(status);
    }
    CoreParaStyle style;
    CoreTextStyleInit(&style);
    status = CoreRichTextDefineStyle(d->builder, "NoteText", &style, &d->style);
    if (status != CORE_NOERROR) return fail(status);
    // The class "VMC_MAIL" becomes the form "Memo". Another class name is stored in MessageType,
    // through the session's table and limited to 65534 bytes.
    if (CoreStrCompare(class_name, "VMC_MAIL") == 0)
        status = CoreNoteWriteText(d->note, "Form", "Memo", CORE_WHOLE);
    else
        status = WriteTextItem(s->table, d->note, kClassFlags, "MessageType", 0xFFFF, class_name,
                               BoundedLength(class_name, 0xFFFE));
    // Each write runs only if the one before it succeeded, so the first error is the one reported.
    if (status == CORE_NOERROR) status = CoreNoteWriteText(d->note, "DeliveryPriority", "N", 1);
    if (status == CORE_NOERROR) status = CoreNoteWriteText(d->note, "Importance", "N", 1);
    if (status == CORE_NOERROR) status = CoreNoteWriteText(d->note, "DeliveryReport", "B", 1);
    if (status != CORE_NOERROR) return fail(status);
    r = HandleListAdd(&s->drafts, &self);
    if (r != MAIL_OK) {
        MailResult result = r;
        // Called for its cleanup alone; the result from the list is what the caller gets.
        fail(CORE_NOERROR);
        return result;
    }
    d->session_record = nullptr;
    CoreHandleUnlock(self);
    SessionUnlock(s);
    *handle = self;
    return MAIL_OK;
}

// Saves the draft first if save_on_close is 1. Once the lock has succeeded, the draft is freed on
// every path, so the handle is dead even when an error is returned.
extern "C" MailResult MailMessageClose(MailHandle handle) {
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    if (d->save_on_close == 1) {
        uint8_t block[CORE_ROUTING_BLOCK_SIZE];
        MailResult r = PrepareRecipients(d, block);
        // Remembered separately because r is reused below, while the routing lists exist only if
        // this call succeeded. A draft without recipients is still saved.
        const bool routed = r == MAIL_OK;
        if (r != MAIL_OK && r != MAIL_NO_RECIPIENTS) {
            DraftFreeRecord(d, false);
            return r;
        }
        r = WriteCategories(d);
        if (r != MAIL_OK) {
            if (routed) FreeRoutingLists(block);
            DraftFreeRecord(d, false);
            return r;
        }
        CoreStatus status = CORE_NOERROR;
        if (d->builder != 0) {
            // The body is closed before the note is updated, and a failed close skips the update.
            // The field is cleared either way, so DraftFreeRecord does not free the builder again.
            status = CoreRichTextClose(d->builder, nullptr, nullptr, nullptr, nullptr);
            d->builder = 0;
        }
        if (status == CORE_NOERROR) status = CoreNoteUpdate(d->note, 0);
        if (routed) FreeRoutingLists(block);
        if (status != CORE_NOERROR) {
            DraftFreeRecord(d, false);
            return MAIL_CORE(status, MAIL_CANNOT_SAVE_DRAFT);
        }
    }
    DraftFreeRecord(d, false);
    return MAIL_OK;
}
