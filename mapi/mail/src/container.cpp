// Message containers: an open mail database of a session, with one database handle and one
// collection for every calling thread, kept in the session's caller rows. A row belongs to
// one container, one process and one thread, so a thread finds its own row whatever thread
// locked the container before it; a container lock holds the session's mutex until the
// unlock, so the current handles in the record stay those of the locking thread.
#include <cstring>

#include "records.h"

using namespace vlmail;

namespace {

constexpr uint32_t kBound = 1;
constexpr uint32_t kMapiView = 256;

// All four values must match, because one thread can hold rows for several containers of the
// session. The callers in this file run it with the session's mutex held, since the rows are
// shared between threads.
int FindRow(const MailSession* s, MailHandle container, uint32_t process, uint32_t thread) {
    for (int i = 0; i < kCallerRows; ++i) {
        const MailCallerRow& row = s->rows[i];
        if (row.state == kBound && row.thread == thread && row.process == process &&
            row.container == container)
            return i;
    }
    return -1;
}

// A thread id of 0 marks a free row, so releasing a row means resetting it whole.
int FreeRow(const MailSession* s) {
    for (int i = 0; i < kCallerRows; ++i)
        if (s->rows[i].thread == 0) return i;
    return -1;
}

// A nonzero note is opened directly and design is then ignored; otherwise the note is looked up by
// the design name. Flag 0 together with an id table gives flags 0x42, a nonzero flag with a table
// gives 0x40.
CoreStatus OpenCollection(CoreDb db, const char* design, uint16_t flag, CoreNoteId note,
                          CoreHandle id_table, CoreCollection* collection) {
    if (note == 0) {
        CoreStatus status = CoreDesignFind(db, design, CORE_NOTE_VIEW, &note);
        if (status != CORE_NOERROR) return status;
    }
    uint16_t flags = flag == 0 ? 2 : 0;
    if (id_table != 0) flags |= 0x40;
    return CoreCollectionOpen(db, db, note, flags, id_table, collection, nullptr, nullptr, nullptr,
                              nullptr);
}

// Compares the whole path, so a box name behind a directory does not match. When the result is
// false the title is left as it was.
bool IsLocalBox(const char* path, const char** title) {
    if (CoreStrEqual(path, "mail.box", CORE_WHOLE, 0) != 0) {
        *title = nullptr;
        return true;
    }
    if (CoreStrEqual(path, "exchange.box", CORE_WHOLE, 0) != 0) {
        *title = "MAPI Outgoing Queue";
        return true;
    }
    return false;
}

}  // namespace

// Gives the handle of the thread that holds the container lock; it is meaningful until the unlock,
// after which another thread may rebind the record.
extern "C" CoreDb MailContainerDatabase(const MailContainer* record) {
    return record == nullptr ? 0 : record->db;
}

extern "C" CoreCollection MailContainerCollection(const MailContainer* record) {
    return record == nullptr ? 0 : record->collection;
}

// Switches the locking thread to another view. The new collection goes into both the record and
// the thread's row, so the next lock by this thread finds it again. A nonzero folder note takes
// precedence over the view number.
extern "C" MailResult MailContainerOpenView(MailContainer* c, uint32_t view, uint16_t flag,
                                            uint32_t folder_note) {
    if (c == nullptr || c->session_record == nullptr) return MAIL_BAD_HANDLE;
    const uint32_t wanted = folder_note != 0 ? folder_note : view;
    // The test for 0 keeps a request for view 0 from matching a record that has no view open.
    if (wanted == c->view && c->view != 0) return MAIL_OK;
    // The old collection goes before the new one is opened, so after a failed open the thread has
    // no collection at all.
    if (c->collection != 0) CoreCollectionClose(c->collection);
    c->collection = 0;
    c->view = 0;
    char design[CORE_FORMAT_MAX] = "";
    // View 256 gives the design name "($MAPI256)".
    if (folder_note == 0) CoreFormatText(design, "($MAPI%lu)", static_cast<unsigned long>(view));
    MailSession* s = c->session_record;
    int row = FindRow(s, c->self, CoreCurrentProcess(), CoreCurrentThread());
    if (row < 0) row = 0;
    CoreCollection collection = 0;
    CoreStatus status = OpenCollection(c->db, design, flag, folder_note, c->id_table, &collection);
    if (status != CORE_NOERROR) {
        // The row still holds the collection closed above. Left there, it would be loaded again at
        // the next bind and closed a second time by MailContainerClose.
        if (s->rows[row].container == c->self) {
            s->rows[row].collection = 0;
            s->rows[row].view = 0;
        }
        return MAIL_CORE(status, MAIL_FAILURE);
    }
    c->collection = collection;
    c->view = wanted;
    if (s->rows[row].container == c->self) {
        s->rows[row].collection = collection;
        s->rows[row].view = wanted;
    }
    return MAIL_OK;
}

// Needs a locked container, because session_record is null at other times. Returns 1 when a row is
// found; on 0 the index is not written.
extern "C" int MailFindCallerRow(const MailContainer* c, uint32_t process, uint32_t thread,
                                 int* index) {
    if (c == nullptr || c->session_record == nullptr) return 0;
    int row = FindRow(c->session_record, c->self, process, thread);
    if (row < 0) return 0;
    if (index != nullptr) *index = row;
    return 1;
}

// Puts the calling thread's handles into the record. A known thread just has its row loaded; a new
// one first gets a row, its own reopened database handle and view 256. The caller must have set
// session_record and hold the session's mutex.
extern "C" MailResult MailContainerBind(MailContainer* c, uint32_t process, uint32_t thread) {
    MailSession* s = c->session_record;
    int row = FindRow(s, c->self, process, thread);
    if (row < 0) {
        row = FreeRow(s);
        if (row < 0) return MAIL_NO_CALLER_ROW;
        CoreThreadSetup();
        CoreDb reopened = 0;
        CoreStatus status = CoreDbReopen(c->own_db, &reopened);
        if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_NO_CALLER_ROW);
        MailCallerRow& r = s->rows[row];
        // The row has to be filled before MailContainerOpenView runs, since that call searches for
        // it to store the collection.
        r = MailCallerRow{thread, process, kBound, reopened, 0, c->self, 0};
        c->db = reopened;
        // The record still shows the handles of the thread that locked it last. If that thread was
        // on view 256, MailContainerOpenView would return at once and this thread would share its
        // collection; with another view, it would close a collection that is not its own.
        c->collection = 0;
        c->view = 0;
        MailResult result = MailContainerOpenView(c, kMapiView, 0, 0);
        if (result != MAIL_OK) {
            // Undoes the whole binding, so the row is free again and the record does not keep a
            // closed database handle.
            CoreDbClose(reopened);
            r = MailCallerRow{};
            c->db = 0;
            return result;
        }
        r.collection = c->collection;
        r.view = c->view;
    }
    c->db = s->rows[row].db;
    c->collection = s->rows[row].collection;
    c->view = s->rows[row].view;
    return MAIL_OK;
}

// Takes the container lock, the session lock and the mutex in that order, then binds the thread.
// On failure all three are given back; on MAIL_OK they are held until MailContainerUnlock.
extern "C" MailResult MailContainerLock(MailHandle handle, MailContainer** record) {
    if (record != nullptr) *record = nullptr;
    auto* c = static_cast<MailContainer*>(LockTagged(handle, MAIL_TAG_CONTAINER));
    if (c == nullptr) return MAIL_BAD_HANDLE;
    MailSession* s = nullptr;
    if (SessionLock(c->session, &s) != MAIL_OK) {
        CoreHandleUnlock(handle);
        return MAIL_BAD_HANDLE;
    }
    pthread_mutex_lock(&s->mutex);
    // Written after the mutex is taken, because this field belongs to whichever thread holds it.
    c->session_record = s;
    MailResult r = MailContainerBind(c, CoreCurrentProcess(), CoreCurrentThread());
    if (r != MAIL_OK) {
        c->session_record = nullptr;
        pthread_mutex_unlock(&s->mutex);
        SessionUnlock(s);
        CoreHandleUnlock(handle);
        return r;
    }
    if (record != nullptr) *record = c;
    return MAIL_OK;
}

extern "C" void MailContainerUnlock(MailContainer* c) {
    if (c == nullptr) return;
    MailSession* s = c->session_record;
    // Cleared while the mutex is still held; afterwards another thread may already have stored its
    // own session pointer here. The mutex lives in the session record, so it is released before
    // that record is unlocked.
    c->session_record = nullptr;
    if (s != nullptr) {
        pthread_mutex_unlock(&s->mutex);
        SessionUnlock(s);
    }
    CoreHandleUnlock(c->self);
}

// Opens the database, gives the opening thread a row and enters the container in the session's
// list. No view is opened here, so the opener has collection 0 until MailContainerOpenView is
// called. The new handle is returned unlocked.
extern "C" MailResult MailContainerOpen(MailHandle session, const char* path, uint32_t reserved,
                                        MailHandle* handle) {
    (void)reserved;
    if (handle == nullptr) return MAIL_BAD_ARGUMENT;
    *handle = 0;
    const uint32_t process = CoreCurrentProcess();
    const uint32_t thread = CoreCurrentThread();
    MailSession* s = nullptr;
    if (SessionLock(session, &s) != MAIL_OK) return MAIL_BAD_HANDLE;
    // A null path selects the session's own mail file.
    const char* source = path != nullptr ? path : s->mail_file;
    // A path is never cut: a longer one would name another database.
    if (BoundedLength(source, kPathSize) > 255) {
        SessionUnlock(s);
        return MAIL_BAD_ARGUMENT;
    }
    char core_path[kPathSize];
    MailTranslateText(s->table, MAIL_TR_IN | MAIL_TR_SOURCE_NUL | MAIL_TR_TERMINATE, source, 0xFFFF,
                      core_path, sizeof core_path);
    MailHandle self = 0;
    void* address = nullptr;
    MailResult r = AllocRecord(sizeof(MailContainer), MAIL_TAG_CONTAINER, &self, &address);
    if (r != MAIL_OK) {
        SessionUnlock(s);
        return r;
    }
    auto* c = static_cast<MailContainer*>(address);
    c->session = session;
    // Releases the mutex too, so it may be used only after the lock below. It does not touch the
    // caller rows: once a row exists, release_row has to run first, or the row would keep a closed
    // database handle.
    auto fail = [&](MailResult result) {
        if (c->id_table != 0) CoreIdTableFree(c->id_table);
        if (c->own_db != 0) CoreDbClose(c->own_db);
        FreeRecord(self);
        pthread_mutex_unlock(&s->mutex);
        SessionUnlock(s);
        return result;
    };
    pthread_mutex_lock(&s->mutex);
    CoreStatus status = CoreDbOpen(core_path, &c->own_db);
    if (status != CORE_NOERROR) {
        c->own_db = 0;
        const char* title = nullptr;
        // Creation is tried just for a database that does not exist and has one of the two box
        // names. Any other failed open is reported as it is.
        if (CORE_STATUS_CODE(status) != CORE_ERR_NO_SUCH_DB || !IsLocalBox(core_path, &title))
            return fail(MAIL_CORE(status, MAIL_CANNOT_OPEN_CONTAINER));
        CoreHandle creation = 0;
        status = CoreDbCreateFromTemplate(core_path, "mailbox.vdt", title, &creation);
        if (status != CORE_NOERROR) return fail(MAIL_CORE(status, MAIL_CANNOT_CREATE_CONTAINER));
        status = CoreDbCreateFinish(creation);
        if (status != CORE_NOERROR) return fail(MAIL_CORE(status, MAIL_FAILURE));
        // Finishing the creation does not yield a database handle, so the new box is opened like
        // an existing one.
        status = CoreDbOpen(core_path, &c->own_db);
        if (status != CORE_NOERROR) {
            c->own_db = 0;
            return fail(MAIL_CORE(status, MAIL_CANNOT_OPEN_CONTAINER));
        }
    }
    c->db = c->own_db;
    c->session_record = s;
    if (FindRow(s, self, process, thread) < 0) {
        int row = FreeRow(s);
        if (row < 0) return fail(MAIL_NO_CALLER_ROW);
        // The opener's row holds own_db itself and not a reopened handle. MailContainerClose
        // depends on this to close that handle once.
        s->rows[row] = MailCallerRow{thread, process, kBound, c->own_db, 0, self, 0};
    }
    auto release_row = [&]() {
        int row = FindRow(s, self, process, thread);
        if (row >= 0) s->rows[row] = MailCallerRow{};
    };
    status = CoreIdTableCreate(4, &c->id_table);
    if (status != CORE_NOERROR) {
        c->id_table = 0;
        release_row();
        return fail(MAIL_CORE(status, MAIL_FAILURE));
    }
    // The last step that can fail, so no error path has to take the entry out of the list again.
    r = HandleListAdd(&s->containers, &self);
    if (r != MAIL_OK) {
        release_row();
        return fail(r);
    }
    c->session_record = nullptr;
    pthread_mutex_unlock(&s->mutex);
    CoreHandleUnlock(self);
    SessionUnlock(s);
    *handle = self;
    return MAIL_OK;
}

// Closes the container for all threads, not just the calling one. A nonzero parent_closing leaves
// the entry in the session's list for the caller to deal with.
extern "C" MailResult MailContainerClose(MailHandle handle, int parent_closing) {
    MailContainer* c = nullptr;
    MailResult r = MailContainerLock(handle, &c);
    // In this case nothing is locked and there is no record to close. For other errors
    // MailContainerLock has released its locks, so they are taken again below without binding.
    if (r == MAIL_BAD_HANDLE) return r;
    if (r != MAIL_OK) {
        // The closing thread could not be bound: close with the opener's handles.
        c = static_cast<MailContainer*>(LockTagged(handle, MAIL_TAG_CONTAINER));
        if (c == nullptr) return MAIL_BAD_HANDLE;
        MailSession* s = nullptr;
        if (SessionLock(c->session, &s) != MAIL_OK) {
            CoreHandleUnlock(handle);
            return MAIL_BAD_HANDLE;
        }
        pthread_mutex_lock(&s->mutex);
        c->session_record = s;
        c->db = c->own_db;
        c->collection = 0;
    }
    MailSession* s = c->session_record;
    if (parent_closing == 0) HandleListRemove(&s->containers, &handle);
    // Runs while the database is still open, before the loop closes the handles.
    if (c->db != 0) CoreContainerFinish(c->db, 0);
    // Every thread's handles on this container go with it.
    bool own_closed = false;
    for (MailCallerRow& row : s->rows) {
        if (row.container != handle || row.thread == 0) continue;
        if (row.collection != 0) CoreCollectionClose(row.collection);
        if (row.db != 0) CoreDbClose(row.db);
        // With own_db 7 in the opener's row and 8 in a second thread's row, the loop closes both
        // and the flag stops 7 from being closed again below. If no row holds own_db, it is closed
        // after the loop.
        if (row.db == c->own_db) own_closed = true;
        row = MailCallerRow{};
    }
    if (!own_closed && c->own_db != 0) CoreDbClose(c->own_db);
    if (c->id_table != 0) CoreIdTableFree(c->id_table);
    // An old handle that can still be locked then fails the tag check in LockTagged.
    c->tag = 0;
    c->session_record = nullptr;
    pthread_mutex_unlock(&s->mutex);
    SessionUnlock(s);
    FreeRecord(handle);
    return MAIL_OK;
}
