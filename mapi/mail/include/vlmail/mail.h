/* The mail library: sessions, message containers, drafts, recipients, bodies and sending,
 * over the core library (vlcore.so). Every operation answers a MailResult: the library's own
 * code in the low 16 bits and, when a core call failed, the core status (masked with 0x3FFF)
 * in the high 16 bits. Object handles are core memory handles of records that begin with
 * their 16-bit type tag. Texts from and to callers are in the session's host character set. */
#ifndef VLMAIL_MAIL_H
#define VLMAIL_MAIL_H

#include <stdint.h>

#include "vlcore/timedate.h"
#include "vlcore/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t MailResult;
typedef uint32_t MailHandle;

#define MAIL_OK 0u
#define MAIL_FAILURE 1u
#define MAIL_NO_SESSION 2u
#define MAIL_BAD_ARGUMENT 5u
#define MAIL_NO_MEMORY 8u
#define MAIL_BAD_CONFIG 9u
#define MAIL_BAD_HANDLE 10u
#define MAIL_BAD_PASSWORD 11u
#define MAIL_UNSUPPORTED 16u
#define MAIL_PASSWORD_REQUIRED 23u
#define MAIL_TYPE_UNSUPPORTED 25u
#define MAIL_NO_CALLER_ROW 62u
#define MAIL_NO_RECIPIENTS 84u
#define MAIL_CANNOT_CREATE_CONTAINER 94u
#define MAIL_CANNOT_OPEN_CONTAINER 101u
#define MAIL_CANNOT_SAVE_DRAFT 117u
/* A core failure of a step whose own code is own. */
#define MAIL_CORE(status, own) ((((MailResult)(status)&0x3FFFu) << 16) + (own))
/* The user-readable text of a result's own code (the library's string table). */
const char* MailResultText(MailResult result);

/* Record tags. */
#define MAIL_TAG_SESSION 1241
#define MAIL_TAG_DRAFT 1242
#define MAIL_TAG_CONTAINER 1243
#define MAIL_TAG_MESSAGE 1244
#define MAIL_TAG_ITEM 1245

/* Growable lists of fixed-size entries in up to 10 core memory blocks. */
#define MAIL_LIST_BLOCKS 10
typedef struct HandleList {
    uint16_t entry_size;
    uint16_t growth;
    uint16_t blocks;
    uint16_t capacity[MAIL_LIST_BLOCKS];
    uint16_t used[MAIL_LIST_BLOCKS];
    uint32_t block[MAIL_LIST_BLOCKS];
    uint32_t total;
} HandleList;
typedef void (*HandleListRoutine)(void* entry);
MailResult HandleListCreate(HandleList* list, uint16_t growth, uint16_t entry_size);
MailResult HandleListAdd(HandleList* list, const void* entry);
int HandleListRemove(HandleList* list, const void* entry);
void HandleListDestroy(HandleList* list, HandleListRoutine routine);

/* Session kinds. */
#define MAIL_KIND_TRANSPORT 124
#define MAIL_KIND_CONFIGURATION 125
/* Set in the version argument of MailSessionOpen: no notices are shown (they go to the log),
 * as for a logon that may not show dialogs. */
#define MAIL_OPEN_NO_UI 0x80000000u

#define MAIL_NAME_SIZE 80
typedef struct MailAddress {
    uint32_t name_kind; /* 63: a user name */
    uint8_t reserved[80];
    char name[MAIL_NAME_SIZE];
} MailAddress;

MailResult MailSessionOpen(const char* reserved_name, const char* user_name, const char* password,
                           uint32_t version, uint32_t charset_code, uint32_t kind,
                           MailHandle* session);
MailResult MailSessionClose(MailHandle session);
/* buffer: 257 bytes. */
MailResult MailSessionMailFile(MailHandle session, char* buffer);
MailResult MailUserAddress(MailHandle session, MailAddress* address);
MailResult MailUserNameFromId(char* buffer, uint16_t size);

/* Containers. */
MailResult MailContainerOpen(MailHandle session, const char* path, uint32_t reserved,
                             MailHandle* container);
MailResult MailContainerClose(MailHandle container, int parent_closing);
struct MailContainer;
MailResult MailContainerLock(MailHandle container, struct MailContainer** record);
void MailContainerUnlock(struct MailContainer* record);
/* The database handle of the calling thread while the container is locked. */
CoreDb MailContainerDatabase(const struct MailContainer* record);
CoreCollection MailContainerCollection(const struct MailContainer* record);
MailResult MailContainerOpenView(struct MailContainer* record, uint32_t view, uint16_t flag,
                                 uint32_t folder_note);

/* Drafts. */
struct MailDraft;
MailResult MailDraftCreate(MailHandle session, const char* class_name, MailHandle* draft);
MailResult MailDraftLock(MailHandle draft, struct MailDraft** record);
/* A draft that was sent is released here. */
void MailDraftUnlock(struct MailDraft* record);
/* The note of a locked draft (to attach files to it). */
CoreNote MailDraftNote(const struct MailDraft* record);
/* Stored messages do not exist: always 10. */
MailResult MailMessageLock(MailHandle message, void** record);
MailResult MailMessageClose(MailHandle message);

/* Value types of MailSetAttribute (else, for texts, the length; 0xFFFF: NUL-terminated). */
#define MAIL_VALUE_16 2
#define MAIL_VALUE_32 4
#define MAIL_VALUE_8BYTE 8
#define MAIL_VALUE_DATE 12
#define MAIL_TEXT_NUL 0xFFFF
MailResult MailSetAttribute(MailHandle draft, uint32_t selector, int draft_flag,
                            uint32_t value_type, const void* value);

/* Recipients. */
#define MAIL_CLASS_TO 97
#define MAIL_CLASS_CC 10
#define MAIL_CLASS_BCC 9
#define MAIL_ADDRESS_ROUTED 63
#define MAIL_ADDRESS_NOT_TEXT 101
typedef struct MailRecipientEntry {
    uint32_t entry_type;
    uint32_t name_kind;
    uint8_t reserved[80];
    char name[MAIL_NAME_SIZE];
    uint32_t address_kind;
    char address[MAIL_NAME_SIZE];
} MailRecipientEntry;
MailResult MailAddRecipient(MailHandle draft, uint32_t recipient_class,
                            const MailRecipientEntry* entry, int32_t reserved);

/* Content. */
typedef struct MailDataBlock {
    uint32_t size;
    const void* buffer; /* null: the content is in the file */
    uint32_t position;
    const char* path;
} MailDataBlock;
#define MAIL_ITEM_TYPED 4
#define MAIL_ITEM_BODY 62
MailResult MailWriteItem(MailHandle draft, uint32_t kind, const char* format, uint32_t reserved,
                         const char* item_name, const MailDataBlock* data, int once);
MailResult MailAppendBodyText(MailHandle draft, const MailDataBlock* data, int once);
MailResult MailImportRtf(MailHandle draft, const MailDataBlock* data, int once);
MailResult MailWriteTypedItem(MailHandle draft, const char* type_name, const char* item_name,
                              const MailDataBlock* data);
/* The caller has locked the draft. */
MailResult MailSend(struct MailDraft* record, void* reserved1, void* reserved2, void* reserved3,
                    void* reserved4, CoreNoteId* note_id);

/* Character sets and dates. */
#define MAIL_TR_OUT 0x01
#define MAIL_TR_IN 0x02
#define MAIL_TR_SOURCE_NUL 0x04
#define MAIL_TR_TERMINATE 0x08
#define MAIL_TR_USER_NAME 0x10
/* source_length 0xFFFF: the source is NUL-terminated. Returns the bytes stored (no NUL). */
uint16_t MailTranslateText(CoreHandle table, uint16_t flags, const char* source,
                           uint16_t source_length, char* destination, uint16_t size);
uint16_t MailNameFormOut(const char* source, uint16_t length, int source_nul, char* destination,
                         uint16_t size);
uint16_t MailNameFormIn(const char* source, uint16_t length, int source_nul, char* destination,
                        uint16_t size);
CoreStatus MailListAppendText(CoreHandle table, CoreHandle list, int prefixed, int user_name,
                              uint16_t* list_size, uint16_t index, const char* text,
                              uint16_t length);
int MailLoadNativeCharset(uint32_t* code);
/* The character-set file of a code ("" for 44), or null for a code the library refuses. */
const char* MailCharsetFile(uint32_t code);
/* The code of a core native-set id, or 0. */
uint32_t MailCharsetCodeOfId(uint16_t id);

#define MAIL_DATE_TAG 45
typedef struct MailDateRecord {
    uint32_t tag;
    uint32_t date; /* year << 16 | month << 8 | day */
    uint32_t time; /* hour << 24 | minute << 16 | second << 8 | hundredths */
} MailDateRecord;
int MailDateRecordToTime(const MailDateRecord* record, CoreTimeParts* parts);

/* The RTF importer's conversion (RTF file to CD file) with its 532-byte parameter block. */
#define MAIL_RTF_BLOCK_SIZE 532
#define MAIL_RTF_SOURCE 6
#define MAIL_RTF_TARGET 270
#define MAIL_RTF_WORD 526
#define MAIL_RTF_OPTIONS 528
typedef uint32_t (*MailRtfConvert)(void* block);

#ifdef __cplusplus
}
#endif

#endif
