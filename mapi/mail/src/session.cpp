// Sessions: open, close, the mail file path and the user's address.
#include <cstring>

#include "records.h"

using namespace vlmail;

namespace {

// Opens a session by filling one locked record step by step: mutex, character table, password
// check, mail file location, user name, database and handle lists. An early return lets OpenUndo
// take back the steps already done, and the caller's handle stays 0 until the last one. Closing
// releases drafts and containers first, then the handles they may depend on, and finally the
// password and the record. The user name comes from the ID file through one helper, which serves
// both session opening and address lookup.
constexpr uint32_t kKindNoMailFile1 = 121;

// For the two kinds excluded here, opening skips the database and closing passes no callback for
// drafts and containers.
bool UsesMailFile(uint32_t kind) {
    return kind != kKindNoMailFile1 && kind != MAIL_KIND_CONFIGURATION;
}

// The entry is raw list storage, so the handle is copied out of it. A handle that no longer locks
// is passed over.
void FreeDraftEntry(void* entry) {
    MailHandle handle = 0;
    std::memcpy(&handle, entry, sizeof handle);
    MailDraft* draft = nullptr;
    if (MailDraftLock(handle, &draft) == MAIL_OK) DraftFreeRecord(draft, true);
}

void CloseContainerEntry(void* entry) {
    MailHandle handle = 0;
    std::memcpy(&handle, entry, sizeof handle);
    MailContainerClose(handle, 1);
}

// Undoes a failed open from the step it reached.
struct OpenUndo {
    // Null means there is nothing to undo: it is set once the record exists and cleared when the
    // open has succeeded.
    MailSession* session = nullptr;
    bool passwords = false;
    ~OpenUndo() {
        if (session == nullptr) return;
        // These tests rely on the record starting zero-filled, so a step not reached reads as 0.
        // After a failed table load, for example, only the password wipe, the mutex and the record
        // are left to handle.
        if (session->db != 0) CoreDbClose(session->db);
        if (session->table != 0) CoreHandleFree(session->table);
        if (passwords) PasswordsRemove(session->self);
        CoreMemSet(session->password, sizeof session->password, 0);
        if (session->mutex_ready != 0) pthread_mutex_destroy(&session->mutex);
        // Comes last, because the lines above still read the record.
        FreeRecord(session->self);
    }
};

}  // namespace

// Once the arguments pass, the buffer holds an empty string until the name is written, so a
// failure leaves no stale text in it.
extern "C" MailResult MailUserNameFromId(char* buffer, uint16_t size) {
    if (buffer == nullptr || size == 0) return MAIL_BAD_ARGUMENT;
    buffer[0] = '\0';
    CoreHandle id = 0;
    CoreStatus status = CoreIdOpen(&id, nullptr, nullptr, nullptr, 8);
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_BAD_CONFIG);
    char name[256] = {};
    status = CoreIdInfo(CORE_ID_INFO_USER_NAME, id, name, sizeof name);
    // Closed before the status is tested, so both outcomes release the ID.
    CoreIdClose(&id);
    if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_BAD_CONFIG);
    // Ends the text before its length is measured, even if the core filled all 256 bytes.
    name[255] = '\0';
    if (name[0] == '\0') return MAIL_BAD_CONFIG;
    MailNameFormOut(name, CoreStrLength(name), 1, buffer, size);
    return MAIL_OK;
}

extern "C" MailResult MailSessionOpen(const char* reserved_name, const char* user_name,
                                      const char* password, uint32_t version, uint32_t charset_code,
                                      uint32_t kind, MailHandle* handle) {
    if (handle == nullptr) return MAIL_BAD_ARGUMENT;
    *handle = 0;
    if (reserved_name != nullptr && reserved_name[0] != '\0') return MAIL_BAD_ARGUMENT;
    const bool no_ui = (version & MAIL_OPEN_NO_UI) != 0;
    // A given name has to equal the one in the ID file; a null or empty name skips the comparison.
    if (user_name != nullptr && user_name[0] != '\0') {
        char id_name[256];
        MailResult r = MailUserNameFromId(id_name, sizeof id_name);
        if (r != MAIL_OK) return r;
        // The scan stops at 257 bytes, which is enough to tell that a name is too long: one of 300
        // bytes measures 257 and is refused.
        if (BoundedLength(user_name, 257) > 256 || CoreStrCompare(user_name, id_name) != 0)
            return MAIL_BAD_ARGUMENT;
    }

    MailHandle self = 0;
    void* address = nullptr;
    MailResult r = AllocRecord(sizeof(MailSession), MAIL_TAG_SESSION, &self, &address);
    if (r != MAIL_OK) return r;
    OpenUndo undo;
    auto* s = static_cast<MailSession*>(address);
    undo.session = s;
    s->kind = kind;
    s->no_ui = no_ui ? 1 : 0;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&s->mutex, &attributes) != 0) {
        pthread_mutexattr_destroy(&attributes);
        return MAIL_NO_MEMORY;
    }
    pthread_mutexattr_destroy(&attributes);
    // Set only after the mutex exists, so that OpenUndo never destroys one that was not
    // initialised.
    s->mutex_ready = 1;

    s->charset_code = charset_code;
    const char* file = MailCharsetFile(charset_code);
    // Null refuses the character set, while an empty file name means that no table is loaded and
    // s->table stays 0.
    if (file == nullptr) {
        Notice(no_ui, "CLS Information not accessable");
        return MAIL_BAD_ARGUMENT;
    }
    if (file[0] != '\0') {
        CoreStatus status = CoreCharsetLoad(file, &s->table, 0);
        if (status != CORE_NOERROR) {
            s->table = 0;
            Notice(no_ui, "Can't Access CLS Information");
            return MAIL_CORE(status, MAIL_FAILURE);
        }
    }

    CoreHandle id = 0;
    CoreStatus status = CoreIdOpen(&id, nullptr, nullptr, nullptr, 8);
    if (status != CORE_NOERROR) {
        Notice(no_ui, "Can't Read Password Information");
        return MAIL_CORE(status, MAIL_FAILURE);
    }
    uint8_t state[CORE_ID_PASSWORD_STATE_SIZE] = {};
    status = CoreIdInfo(CORE_ID_INFO_PASSWORD_STATE, id, state, sizeof state);
    CoreIdClose(&id);
    if (status != CORE_NOERROR) {
        Notice(no_ui, "Can't Access Password Information");
        return MAIL_CORE(status, MAIL_FAILURE);
    }
    uint32_t has_password = 0;
    // The flag sits in bytes 4 to 7 of the state and is copied out, as a byte array promises no
    // alignment.
    std::memcpy(&has_password, state + 4, sizeof has_password);
    const bool given = password != nullptr && password[0] != '\0';
    // What is given must match the ID: a password that is needed but absent and one that is given
    // but not needed are refused with different results.
    if (has_password != 0 && !given) return MAIL_PASSWORD_REQUIRED;
    if (has_password == 0 && given) return MAIL_BAD_PASSWORD;
    if (given)
        MailTranslateText(s->table, MAIL_TR_IN | MAIL_TR_SOURCE_NUL | MAIL_TR_TERMINATE, password,
                          0xFFFF, s->password, sizeof s->password);

    // Has to follow the translation, because the password is copied here, and precede
    // CoreSetTaskContext, which may call the hook for it.
    PasswordsPush(s);
    undo.passwords = true;
    if (CoreSetTaskContext(7, nullptr, nullptr) != CORE_NOERROR) {
        Notice(no_ui, "Invalid Password");
        CoreIdInfo(CORE_ID_INFO_CLEAR_PASSWORD, 0, nullptr, 0);
        return MAIL_BAD_PASSWORD;
    }

    CoreLocationValue(CORE_LOCATION_MAIL_SERVER, s->mail_server);
    CoreLocationValue(CORE_LOCATION_MAIL_FILE, s->mail_file);
    // Both paths are ended by force before the mail file is tested for being empty.
    s->mail_server[kPathSize - 1] = '\0';
    s->mail_file[kPathSize - 1] = '\0';
    if (s->mail_file[0] == '\0') {
        Notice(no_ui, "Mail File Location Problem, check Vorlin Mobile Location info");
        return MAIL_BAD_CONFIG;
    }
    r = MailUserNameFromId(s->user_name, sizeof s->user_name);
    if (r != MAIL_OK) {
        Notice(no_ui, "Can't Access User Name from INI File");
        return r;
    }
    if (UsesMailFile(kind)) {
        // The database is opened with the path in the core's own character set, so this must come
        // before the translation below overwrites s->mail_file.
        status = CoreDbOpen(s->mail_file, &s->db);
        if (status != CORE_NOERROR) {
            s->db = 0;
            Notice(no_ui, "Unable to Open Mail File Database");
            return MAIL_CORE(status, MAIL_FAILURE);
        }
    }
    // Translated in a second buffer, so that source and destination do not overlap. The translated
    // form is what MailSessionMailFile hands out.
    char host[kPathSize];
    MailTranslateText(s->table, MAIL_TR_OUT | MAIL_TR_TERMINATE, s->mail_file, 0xFFFF, host,
                      sizeof host);
    std::memcpy(s->mail_file, host, sizeof host);
    r = HandleListCreate(&s->drafts, 10, 4);
    if (r != MAIL_OK) return r;
    r = HandleListCreate(&s->containers, 10, 4);
    if (r != MAIL_OK) {
        // OpenUndo knows nothing of the two lists, so the first one is destroyed here when the
        // second cannot be made.
        HandleListDestroy(&s->drafts, nullptr);
        return r;
    }
    // Disarms the undo; from here on the record belongs to the handle.
    undo.session = nullptr;
    CoreHandleUnlock(self);
    *handle = self;
    return MAIL_OK;
}

// Drafts and containers go first, while the session's database and character table are still open.
extern "C" MailResult MailSessionClose(MailHandle handle) {
    MailSession* s = nullptr;
    if (SessionLock(handle, &s) != MAIL_OK) return MAIL_BAD_HANDLE;
    HandleListDestroy(&s->drafts, UsesMailFile(s->kind) ? FreeDraftEntry : nullptr);
    HandleListDestroy(&s->containers, UsesMailFile(s->kind) ? CloseContainerEntry : nullptr);
    for (MailCallerRow& row : s->rows) {
        // Handles other threads reopened and left behind.
        if (row.thread == 0) continue;
        // The collection is closed before the database handle of the same row.
        if (row.collection != 0) CoreCollectionClose(row.collection);
        if (row.db != 0) CoreDbClose(row.db);
        row = MailCallerRow{};
    }
    if (s->db != 0) CoreDbClose(s->db);
    s->db = 0;
    if (s->table != 0) CoreHandleFree(s->table);
    s->table = 0;
    // Either the previous session's password comes back into the buffer or, with no session left,
    // the former hook is restored.
    PasswordsRemove(handle);
    CoreSetTaskContext(0, nullptr, nullptr);
    CoreMemSet(s->password, sizeof s->password, 0);
    // The tag goes first, so that a late call with this handle finds no session.
    s->tag = 0;
    pthread_mutex_destroy(&s->mutex);
    FreeRecord(handle);
    return MAIL_OK;
}

// A zero handle gets its own result, distinct from a handle that does not lock. The buffer has no
// size parameter; the copy is limited to kPathSize, so the caller must provide 257 bytes.
extern "C" MailResult MailSessionMailFile(MailHandle handle, char* buffer) {
    if (handle == 0) return MAIL_NO_SESSION;
    if (buffer == nullptr) return MAIL_BAD_ARGUMENT;
    MailSession* s = nullptr;
    if (SessionLock(handle, &s) != MAIL_OK) return MAIL_BAD_HANDLE;
    CoreStrCopyMax(buffer, s->mail_file, kPathSize);
    SessionUnlock(s);
    return MAIL_OK;
}

// With a session, the name stored at opening is translated outward with that session's table; with
// handle 0 it is read from the ID file. The address is zeroed first, so a failure leaves no old
// data in it.
extern "C" MailResult MailUserAddress(MailHandle handle, MailAddress* address) {
    if (address == nullptr) return MAIL_BAD_ARGUMENT;
    std::memset(address, 0, sizeof *address);
    if (handle != 0) {
        MailSession* s = nullptr;
        if (SessionLock(handle, &s) != MAIL_OK) return MAIL_BAD_HANDLE;
        MailTranslateText(s->table, MAIL_TR_OUT | MAIL_TR_TERMINATE, s->user_name, 0xFFFF,
                          address->name, sizeof address->name);
        SessionUnlock(s);
    } else {
        MailResult r = MailUserNameFromId(address->name, sizeof address->name);
        if (r != MAIL_OK) return r;
    }
    address->name_kind = 63;
    return MAIL_OK;
}
