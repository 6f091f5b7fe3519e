/* Databases and notes.
 *
 * A database is one SQLite file under the data directory (VLCORE_DATA), named by its path
 * relative to that directory; a name that is absolute or holds ".." gives
 * CORE_ERR_NO_SUCH_DB. The file's schema, stable:
 *   db(key TEXT PRIMARY KEY, value)   title, replica (16 hex digits), version, options, flags,
 *                                     template, stamp (TIMEDATE of the last change)
 *   notes(id INTEGER PRIMARY KEY, class INTEGER, modified INTEGER)   modified: TIMEDATE
 *   items(note, seq, name, type, flags, value BLOB)  value: the bytes after the type word
 *   special(code INTEGER PRIMARY KEY, note INTEGER)
 * Each note update is one transaction. A handle is for one thread at a time: another thread
 * takes its own with CoreDbReopen. */
#ifndef VLCORE_DATABASE_H
#define VLCORE_DATABASE_H

#include "vlcore/items.h"
#include "vlcore/timedate.h"
#include "vlcore/types.h"

/* Database information (CoreDbInfo). */
#define CORE_DBFLAG1_NO_AGENTS 0x08 /* byte 9: agent runs disabled */
#define CORE_DBOPTION_NO_BGAGENT 0x200u
typedef struct CoreDbInfoRecord {
    CoreDbId replica; /* 0 */
    uint8_t flags0;   /* 8 */
    uint8_t flags1;   /* 9: CORE_DBFLAG1_... */
    uint16_t version; /* 10 */
    uint32_t options; /* 12 */
    char path[257];   /* 16: relative to the data directory */
    char title[128];  /* 273 */
    uint8_t reserved[3];
} CoreDbInfoRecord;

/* Opening. CoreDbOpen("") opens the directory "directory.vdb". */
VLCORE_API CoreStatus CoreDbOpen(const char* path, CoreDb* db);
/* options and the run context (a handle of type 0x7312 naming the user, or 0) are kept with
 * the handle. */
VLCORE_API CoreStatus CoreDbOpenEx(const char* path, uint16_t options, CoreHandle run_context,
                                   uint16_t reserved1, CoreDb* db, void* reserved2,
                                   void* reserved3);
/* Another handle on the same database, for the calling thread. */
VLCORE_API CoreStatus CoreDbReopen(CoreDb db, CoreDb* other);
VLCORE_API CoreStatus CoreDbClose(CoreDb db);
/* Creation: a new database made from a template ("mailbox.vdt" is built in; any other name
 * is a database of the data directory whose design notes are copied), becoming visible under
 * path only with CoreDbCreateFinish; CORE_ERR_DB_EXISTS when path exists. */
VLCORE_API CoreStatus CoreDbCreateFromTemplate(const char* path, const char* template_name,
                                               const char* title, CoreHandle* creation);
VLCORE_API CoreStatus CoreDbCreateFinish(CoreHandle creation);

VLCORE_API CoreStatus CoreDbInfo(CoreDb db, CoreDbInfoRecord* info);
/* code 13: nonzero when the database may not be written; other codes: 0. */
VLCORE_API uint32_t CoreDbQueryState(CoreDb db, uint16_t code, void* reserved1, void* reserved2);
VLCORE_API CoreStatus CoreDbVersion(CoreDb db, uint16_t* version);
VLCORE_API CoreStatus CoreDbGetOptions(CoreDb db, uint32_t* options);
/* Sets the bits of mask to those of bits. */
VLCORE_API CoreStatus CoreDbSetOptions(CoreDb db, uint32_t bits, uint32_t mask);
VLCORE_API CoreStatus CoreDbReplicaId(CoreDb db, CoreDbId* id);
/* The database's path (relative, 257 bytes) into buffer; canonical may be null. */
VLCORE_API CoreStatus CoreDbPathInfo(CoreDb db, char* canonical, char* buffer);
/* The path of the data directory's database with that replica id; CORE_ERR_NO_SUCH_DB. */
VLCORE_API CoreStatus CoreDbPathOf(CoreDb db, const CoreDbId* id, char* buffer, uint16_t size);
/* CORE_ERR_NO_SPECIAL_NOTE when the database has none of that code. */
VLCORE_API CoreStatus CoreDbSpecialNote(CoreDb db, uint16_t code, CoreNoteId* note);
/* Makes note the database's special note of that code (0 removes it). */
VLCORE_API CoreStatus CoreDbSetSpecialNote(CoreDb db, uint16_t code, CoreNoteId note);
/* Sets one of the database's own keys: "title", "version", "flags" (the information flags
 * byte) or "readonly" ("1": no more writes). */
VLCORE_API CoreStatus CoreDbSetProperty(CoreDb db, const char* key, const char* value);
/* Done before a mail database is closed. */
VLCORE_API CoreStatus CoreContainerFinish(CoreDb db, uint16_t flags);

/* Paths. */
/* Nonzero when the path does not name a place inside the data directory as it stands. */
VLCORE_API int CorePathOutsideData(const char* path);
/* Turns an absolute path inside the data directory into one relative to it, in place (257
 * bytes); CORE_ERR_NO_SUCH_DB when it lies outside. */
VLCORE_API CoreStatus CorePathMakeRelative(char* path, uint16_t flags);
/* The file-name part of a path; its offset into offset when given. */
VLCORE_API const char* CorePathFileName(const char* path, uint16_t* offset);

/* The databases of the data directory ("*.vdb", ".box" and ".vdx" files in every folder),
 * sorted by path. The fast list leaves out databases whose options have
 * CORE_DBOPTION_NO_BGAGENT. */
typedef struct CoreDbListEntry {
    char path[257]; /* relative to the data directory */
    CoreDbId replica;
    uint32_t options;
} CoreDbListEntry;
typedef CoreStatus (*CoreDbListRoutine)(void* context, const CoreDbListEntry* entry);
VLCORE_API CoreStatus CoreDbListBuild(uint16_t reserved1, uint16_t reserved2, uint16_t reserved3,
                                      uint16_t reserved4, CoreHandle* list);
VLCORE_API CoreStatus CoreDbListBuildFast(uint16_t reserved1, uint16_t reserved2,
                                          uint16_t reserved3, uint16_t reserved4,
                                          uint16_t reserved5, CoreHandle* list,
                                          CoreHandle option_word, uint16_t reserved6);
/* Calls routine for each database until it gives nonzero, which is returned. */
VLCORE_API CoreStatus CoreDbListEnum(CoreHandle list, CoreDbListRoutine routine, void* context);
VLCORE_API CoreStatus CoreDbListFree(CoreHandle list);

/* Searches: each note of the class (CORE_NOTE_ANY for all) whose "$Flags" match the pattern
 * (null or "" for every note), in note id order. Search flag 0x200 takes only notes marked
 * private (agents whose flag word has 0x10), without it only the others; CORE_SEARCH_ALL
 * takes both. The routine's nonzero answer ends the search and is returned. */
#define CORE_SEARCH_PRIVATE 0x200
#define CORE_SEARCH_ALL 0x8000
/* A summary: u16 total length (with these two bytes), u16 item count, then per summary item
 * u16 name length, u16 value length (with its type word), the name, the value. */
typedef CoreStatus (*CoreSearchRoutine)(void* context, const void* summary, CoreNoteId note,
                                        uint16_t note_class);
VLCORE_API CoreStatus CoreDbSearch(CoreDb db, uint16_t note_class, const char* flags_pattern,
                                   uint16_t search_flags, CoreSearchRoutine routine, void* context);
/* Nonzero when the summary has a text item of that name; its text (a list: its first entry)
 * into buffer of size bytes. */
VLCORE_API int CoreNoteGetTextSummary(const void* summary, const char* name, char* buffer,
                                      uint16_t size);
/* Nonzero when the summary has the item: its value after the type word, type and length. */
VLCORE_API int CoreDesignSummaryItem(const void* summary, const char* name, const void** value,
                                     uint16_t* type, uint16_t* length);

/* Notes. */
VLCORE_API CoreStatus CoreNoteOpen(CoreDb db, CoreNoteId id, uint16_t flags, CoreNote* note);
/* A new note of class CORE_NOTE_DOCUMENT; db 0 makes a note of no database (for mail). */
VLCORE_API CoreStatus CoreNoteCreate(CoreDb db, CoreNote* note);
VLCORE_API CoreStatus CoreNoteClose(CoreNote note);
/* Writes the note in one transaction; a note of id 0 (or CORE_NOTE_ID_NEW set) gets a new
 * id. Writing a document posts its database path to the queue "SKDocUpdateQueue", writing an
 * agent a change message to "SKAgentDocQueue", when those queues exist. */
VLCORE_API CoreStatus CoreNoteUpdate(CoreNote note, uint16_t flags);
VLCORE_API CoreStatus CoreNoteInfo(CoreNote note, uint16_t code, void* value);
VLCORE_API CoreStatus CoreNoteWriteInfo(CoreNote note, uint16_t code, const void* value);
/* Nonzero when present: the text (a text list: its first entry; a number: as text) into
 * buffer of size bytes. */
VLCORE_API int CoreNoteGetText(CoreNote note, const char* name, char* buffer, uint16_t size);
/* The item's value (type word first) in a block the note keeps (freed when the note closes);
 * its length with the type word. CORE_ERR_NO_SUCH_ITEM when missing. */
VLCORE_API CoreStatus CoreNoteReadItem(CoreNote note, const char* name, uint16_t name_length,
                                       uint16_t reserved, uint16_t* type, CoreHandle* value,
                                       uint32_t* length);
/* Deletes every item of the name; CORE_ERR_NO_SUCH_ITEM when there was none. */
VLCORE_API CoreStatus CoreNoteDeleteItem(CoreNote note, const char* name, uint16_t name_length);
/* Appends an item whose value (type word first, length bytes) is in the block; the note takes
 * the block over. */
VLCORE_API CoreStatus CoreNoteAppendItem(CoreNote note, uint16_t flags, const char* name,
                                         uint16_t name_length, CoreHandle value, uint32_t length);
/* Appends an item of the type whose value bytes (after the type word) are given. */
VLCORE_API CoreStatus CoreNoteAppendText(CoreNote note, uint16_t flags, const char* name,
                                         uint16_t name_length, uint16_t type, const void* value,
                                         uint32_t length);
/* Replace the items of the name by one text (length CORE_WHOLE: up to its NUL), time or
 * number item with CORE_ITEM_DEFAULT flags. */
VLCORE_API CoreStatus CoreNoteWriteText(CoreNote note, const char* name, const char* text,
                                        uint16_t length);
VLCORE_API CoreStatus CoreNoteWriteTime(CoreNote note, const char* name, const TIMEDATE* time);
VLCORE_API CoreStatus CoreNoteWriteNumber(CoreNote note, const char* name, const NUMBER* number);
/* Every item in order: name, type, flags, value after the type word. A nonzero answer ends
 * the walk and is returned. */
typedef CoreStatus (*CoreItemRoutine)(void* context, const char* name, uint16_t type,
                                      uint16_t flags, const void* value, uint32_t length);
VLCORE_API CoreStatus CoreNoteItemScan(CoreNote note, CoreItemRoutine routine, void* context);

/* Attachments, by copy: the file's bytes become an attachment item of the note. */
VLCORE_API CoreStatus CoreAttachFile(CoreNote note, const char* item_name, uint16_t name_length,
                                     const char* path, const char* attachment_name, uint16_t flags);
/* 0 when new_name may name an attachment of the file at path. */
VLCORE_API CoreStatus CoreAttachNameFix(const char* path, const char* new_name, uint16_t flags);

/* ID tables: sets of note ids. */
VLCORE_API CoreStatus CoreIdTableCreate(uint16_t id_size, CoreHandle* table);
VLCORE_API CoreStatus CoreIdTableInsert(CoreHandle table, CoreNoteId id, int* inserted);
/* Nonzero while an id is given: the first one when first is nonzero, else the next one. */
VLCORE_API int CoreIdTableNext(CoreHandle table, int first, CoreNoteId* id);
VLCORE_API uint32_t CoreIdTableCount(CoreHandle table);
VLCORE_API CoreStatus CoreIdTableFree(CoreHandle table);

/* Design notes and collections. A view or folder is a note of class CORE_NOTE_VIEW with a
 * "$TITLE"; its collection holds the database's documents. */
VLCORE_API CoreStatus CoreDesignFind(CoreDb db, const char* name, uint16_t note_class,
                                     CoreNoteId* note);
/* view: a view's note id, or CORE_DESIGN_COLLECTION for the design notes. */
VLCORE_API CoreStatus CoreCollectionOpen(CoreDb view_db, CoreDb data_db, CoreNoteId view,
                                         uint16_t flags, CoreHandle id_table,
                                         CoreCollection* collection, void* reserved1,
                                         void* reserved2, void* reserved3, void* reserved4);
/* Reads entries from *position on (0: the start; advanced), at most max_entries (0xFFFFFFFF:
 * as many as the buffer takes), into a new block: per entry the u32 note id (mask 0x1), the
 * u16 entry flags, the note's class (mask 0x8000), and its summary (mask 0x4). signal gets
 * CORE_SIGNAL_MORE when entries remain. */
#define CORE_READ_NOTEID 0x0001u
#define CORE_READ_SUMMARY 0x0004u
#define CORE_READ_FLAGS 0x8000u
#define CORE_SIGNAL_MORE 0x0020u
VLCORE_API CoreStatus CoreCollectionRead(CoreCollection collection, uint32_t* position,
                                         uint32_t max_entries, uint32_t mask, CoreHandle* buffer,
                                         uint32_t* buffer_length, uint32_t* entries,
                                         uint16_t* signal);
VLCORE_API CoreStatus CoreCollectionClose(CoreCollection collection);

/* Files (handles of the core). */
typedef uint32_t CoreFile;
#define CORE_FILE_READ 0
#define CORE_FILE_READ_WRITE 1
#define CORE_FILE_CREATE 2 /* exclusively: never over an existing file or through a link */
VLCORE_API CoreStatus CoreFileOpen(const char* path, uint16_t mode, CoreFile* file);
/* At most 0x7FFF bytes a call. */
VLCORE_API CoreStatus CoreFileRead(CoreFile file, void* buffer, uint16_t count, uint16_t* read);
VLCORE_API CoreStatus CoreFileWrite(CoreFile file, const void* buffer, uint32_t size);
/* origin 0 start, 1 current, 2 end. */
VLCORE_API CoreStatus CoreFileSeek(CoreFile file, int32_t offset, uint16_t origin);
VLCORE_API CoreStatus CoreFileClose(CoreFile file);
VLCORE_API CoreStatus CoreFileDelete(const char* path);
/* The open file's size in bytes. */
VLCORE_API CoreStatus CoreFileSize(CoreFile file, uint32_t* size);
/* What the core knows of a file: a new memory handle whose 30-byte block holds the size
 * (u32 at 0) and the time stamp of the last change (8 bytes at 22); the caller frees it. */
#define CORE_FILE_INFO_SIZE 30
#define CORE_FILE_INFO_TIME 22
VLCORE_API CoreStatus CoreFileInfo(const char* path, CoreHandle* info);
/* A new file of a unique name, created exclusively and opened read-write: in directory, or
 * (null) in this process's private temporary directory (0700, removed at the last CoreTerm);
 * prefix, a unique part and the extension. Its path into path (size bytes). */
VLCORE_API CoreStatus CoreTempFileCreate(const char* directory, const char* prefix,
                                         const char* extension, char* path, uint16_t size,
                                         CoreFile* file);

#endif
