// The library's records in core memory and the helpers its operations share.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "vlcore/vlcore.h"
#include "vlmail/mail.h"

namespace vlmail {

constexpr int kCallerRows = 50;
constexpr uint16_t kPathSize = 257;

// One calling thread's own handles on one container of the session.
struct MailCallerRow {
    uint32_t thread;  // 0: the row is free
    uint32_t process;
    uint32_t state;  // 1: bound
    CoreDb db;
    CoreCollection collection;
    MailHandle container;  // the container the row belongs to
    uint32_t view;         // the view or folder of the collection
};

struct MailSession {
    uint16_t tag;
    MailHandle self;
    char user_name[kPathSize];
    char mail_server[kPathSize];
    char mail_file[kPathSize];
    uint32_t charset_code;
    uint32_t kind;
    CoreHandle table;
    CoreDb db;
    MailCallerRow rows[kCallerRows];
    HandleList drafts;
    HandleList containers;
    // This session's password in the core's set, handed to the password hook while this
    // session is the most recent open one.
    char password[256];
    uint32_t no_ui;
    uint32_t mutex_ready;
    // Serialises container locks of the session (re-entrant for one thread).
    pthread_mutex_t mutex;
};

}  // namespace vlmail

struct MailContainer {
    uint16_t tag;
    MailHandle self;
    MailHandle session;
    vlmail::MailSession* session_record;
    CoreDb db;
    CoreCollection collection;
    uint32_t view;
    CoreHandle id_table;
    CoreDb own_db;  // the database opened by MailContainerOpen
};

struct MailTextList {
    CoreHandle handle;
    uint16_t size;
    uint16_t count;
};

struct MailDraft {
    uint16_t tag;
    MailHandle self;
    MailHandle session;
    vlmail::MailSession* session_record;
    CoreNote note;
    CoreHandle builder;
    uint32_t style;
    uint16_t seal;
    uint16_t sign;
    uint16_t keep_copy;
    uint16_t save_on_close;
    uint16_t has_recipients;
    uint16_t sent;
    MailTextList names[3];
    MailTextList routing;
    MailTextList categories;
};

namespace vlmail {

// Locks a record of the tag: its address, or null (nothing left locked).
void* LockTagged(MailHandle handle, uint16_t tag);
MailResult SessionLock(MailHandle handle, MailSession** record);
void SessionUnlock(MailSession* record);
// Allocates a zero-filled record of size bytes with its tag and own handle.
MailResult AllocRecord(uint32_t size, uint16_t tag, MailHandle* handle, void** record);
void FreeRecord(MailHandle handle);

// Notices: the "Logon Session" message box, or the log for a session without UI.
void Notice(bool no_ui, const char* text);

// Whole-character cut of length bytes to room.
uint16_t WholeCut(const char* text, uint16_t length, uint16_t room);
// Cuts and copies; returns the bytes copied.
uint16_t CutCopy(const char* source, uint16_t length, char* destination, uint16_t room);
// A bounded length (at most maximum, stopping at a NUL).
uint16_t BoundedLength(const char* text, uint16_t maximum);

// Text lists of drafts.
MailResult DraftListsCreate(MailDraft* draft);
void DraftListsFree(MailDraft* draft);
void DraftFreeRecord(MailDraft* draft, bool session_closing);

CoreStatus WriteTextItem(CoreHandle table, CoreNote note, uint16_t flags, const char* name,
                         uint16_t name_length, const char* text, uint16_t length);
MailResult PrepareRecipients(MailDraft* draft, uint8_t* block);
void FreeRoutingLists(uint8_t* block);
MailResult WriteCategories(MailDraft* draft);

// The password hook and buffer, owned by the most recent open session.
void PasswordsPush(MailSession* session);
void PasswordsRemove(MailHandle session);

// The RTF importer's conversion (vlirtf.so beside this library), or null.
MailRtfConvert RtfConverter();

}  // namespace vlmail
