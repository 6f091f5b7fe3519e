/* The directory "directory.vdb" of the data directory: servers, persons and groups; names,
 * lookups, and mail.
 *
 * Documents of the directory (class 1) by their "Form":
 *   "Server"  "ServerName" and the server record's items
 *   "Person"  "FullName" (text list: the full name first, other forms after), "ShortName",
 *             "MailFile", "MailServer", "MailDomain"
 *   "Group"   "ListName", "Members" (text list; names of persons or groups)
 * Names are the same in any form: "CN=Ann Lee/O=Acme", "Ann Lee/Acme", "Ann Lee", a full
 * name, or a short name of the same person. */
#ifndef VLCORE_DIRECTORY_H
#define VLCORE_DIRECTORY_H

#include "vlcore/types.h"

#define CORE_DIRECTORY_DB "directory.vdb"
#define CORE_MAIL_BOX "mail.box"

/* The change stamp of the directory (the time of its last change). */
VLCORE_API CoreStatus CoreDirectoryStamp(TIMEDATE* stamp);
/* Looks up names in a view of the directory, giving items_count items (names packed one
 * after another, each NUL-terminated) of every match. Views: "$Servers" (servers: with
 * name_count 0 and names null, this server), "$Users" (persons and groups). The result is a
 * block (free it): lock it and walk it with CoreLookupFirstMatch. */
VLCORE_API CoreStatus CoreDirectoryLookup(const char* server, uint16_t flags, uint16_t view_count,
                                          const char* views, uint16_t item_count, const char* items,
                                          CoreHandle* result);
VLCORE_API CoreStatus CoreDirectoryLookupNames(const char* view, uint16_t name_count,
                                               const char* names, uint16_t item_count,
                                               const char* items, CoreHandle* result);
/* The entry of the next name (the first when previous is null) of a locked result, with its
 * match count; null past the last. */
VLCORE_API const void* CoreLookupFirstMatch(const void* result, const void* previous_name,
                                            uint16_t* match_count);
/* The next match of a name entry (the first when previous is null); null past the last. */
VLCORE_API const void* CoreLookupNextMatch(const void* result, const void* name,
                                           const void* previous_match);
/* The address of the match's item (its type word first) with type and length (with the type
 * word); null when the match has no such item. */
VLCORE_API const void* CoreLookupItemValue(const void* match, uint16_t item, uint16_t* type,
                                           uint16_t* length);
/* 0 while the entry exists: its text into buffer (size bytes). A text item has one entry. */
VLCORE_API CoreStatus CoreLookupListText(const void* match, uint16_t item, uint16_t entry,
                                         char* buffer, uint16_t size);

/* The server record of a name: the servers of the directory that go by it (in any form of
 * their "ServerName" list). record (size bytes, at least CORE_NAME_RECORD_SIZE) gets the flags
 * (u16 at 0: CORE_NAME_AMBIGUOUS when more than one server goes by the name), the length of the
 * record's name (u16 at 2) and the name (the first "ServerName" of the first server found,
 * NUL-terminated at 8, at most 79 characters). CORE_ERR_NAME_NOT_FOUND when no server does;
 * CORE_ERR_NO_DIRECTORY without a directory. */
#define CORE_NAME_RECORD_SIZE 88
#define CORE_NAME_AMBIGUOUS 0x0002
#define CORE_NAME_RECORD_TEXT 8
VLCORE_API CoreStatus CoreNameLookup(void* reserved1, void* reserved2, const char* name,
                                     void* record, uint16_t size);

/* Names. */
/* Nonzero when the names are the same person or server in any of their forms. */
VLCORE_API int CoreNamesEqual(const char* a, const char* b);
/* list: names separated by ","; entries may be any form of a name, a group (its members,
 * nested), "*" (everyone) or "*" followed by "/Org" (everyone of that organisation). restricts: the
 * list is not empty; found: the name is in it. mode is not used. */
VLCORE_API CoreStatus CoreNameInList(const char* name, void* reserved, const char* list,
                                     uint16_t mode, int* restricts, int* found);
/* The same over a text list of size bytes (unprefixed: its count first), whose entries stay
 * whole (an entry holding "," is one name). A list that is not whole gives
 * CORE_ERR_BAD_ARGUMENT. */
VLCORE_API CoreStatus CoreNameInTextList(const char* name, const void* list, uint16_t size,
                                         int* restricts, int* found);
/* Display form ("Ann Lee/Acme") from the internal one ("CN=Ann Lee/O=Acme") (A), and back
 * (B). */
VLCORE_API CoreStatus CoreNameConvertA(void* reserved1, void* reserved2, const char* source,
                                       char* destination, uint16_t size, uint16_t* length);
VLCORE_API CoreStatus CoreNameConvertB(void* reserved1, void* reserved2, const char* source,
                                       char* destination, uint16_t size, uint16_t* length);

/* Routing blocks and recipient lists. A routing block is CORE_ROUTING_BLOCK_SIZE bytes, zero-
 * filled by its owner: u16 list count at 4, the handles of its recipient lists (text lists,
 * unprefixed) from 10, the secure flag at 818. At 6 the core keeps the handle of a text list
 * (prefixed) of the groups a lookup expanded (the caller appends or frees it), at 822 the
 * number of recipients added. */
#define CORE_ROUTING_BLOCK_SIZE 826
#define CORE_ROUTING_COUNT 4
#define CORE_ROUTING_GROUPS 6
#define CORE_ROUTING_LISTS 10
#define CORE_ROUTING_MAX_LISTS 202
#define CORE_ROUTING_SECURE 818
#define CORE_ROUTING_RECIPIENTS 822
/* A new recipient list (locked) with its size. */
VLCORE_API CoreStatus CoreRecipientListCreate(uint16_t reserved1, uint16_t reserved2,
                                              uint16_t reserved3, uint16_t reserved4,
                                              CoreHandle* list, uint16_t* size);
/* Adds one address to the last recipient list of the block (a new list when it is full). */
VLCORE_API CoreStatus CoreNameAddExpanded(void* block, const char* text, uint16_t length,
                                          uint16_t reserved1, uint16_t reserved2);
/* Name lookups for mail: a lookup (a block, made on the first add when *lookup is 0; free it)
 * gathers names from item values (value bytes after the type word: a text or text list). */
VLCORE_API CoreStatus CoreNameLookupAdd(CoreHandle* lookup, void* block, const void* names,
                                        uint16_t length, uint16_t type);
typedef int (*CoreNoMatchRoutine)(const char* name);
/* Several matches: results is the lookup result (CoreLookupFirstMatch on its locked block) of
 * each book, first_matches their first match, match_counts their counts; setting *choice to
 * one of the matches resolves the name. */
typedef int (*CoreAmbiguityRoutine)(void* context, int may_choose, const char* name,
                                    uint16_t book_count, const CoreHandle* results,
                                    const void* const* first_matches, const uint16_t* match_counts,
                                    const void** choice);
/* Resolves the gathered names in the directory: each person's full name, and the members of
 * each group, is added to the block (CoreNameAddExpanded); each of the item_count values
 * (handles with their lengths; a text or text list, type word first) is rewritten as a text
 * list of its resolved names. *unresolved is set when a name had no match or no choice. */
VLCORE_API CoreStatus CoreNameLookupBooks(CoreHandle lookup, void* block, const char* mail_server,
                                          const char* user, uint16_t item_count,
                                          const char* const* item_names, CoreHandle* values,
                                          uint32_t* value_lengths, uint16_t reserved1,
                                          int* unresolved, CoreAmbiguityRoutine ambiguity,
                                          void* ambiguity_context, CoreNoMatchRoutine no_match,
                                          void* reserved2);
/* Sends the note to the recipients of the list: the note gets "Recipients" (the list); a copy
 * with "Recipients", "$MailSign", "$MailEncrypt" and "$MailServer" goes into the data
 * directory's "mail.box" (made from "mailbox.vdt" when missing). */
VLCORE_API CoreStatus CoreMailSend(CoreNote note, int sign, int encrypt, uint16_t reserved1,
                                   CoreHandle recipient_list, const char* mail_server,
                                   void* reserved2, void* reserved3, void* reserved4,
                                   void* reserved5);
/* Fills a mail note from mail function arguments: 0 "SendTo" (text or list), 1 "Subject",
 * 2 the body text, 3 flags ("[Sign]", "[Encrypt]"); "Form" "Memo", "From" the task's user.
 * send_flags: 0x2 sign, 0x4 encrypt. Without arguments the mail note is the current one. */
VLCORE_API CoreStatus CoreMailPrepare(CoreDb run_db, uint32_t flags, CoreNote current,
                                      CoreNote mail, uint16_t function, uint16_t argc,
                                      const uint16_t* types, const CoreValueRef* values,
                                      uint16_t* send_flags);

/* The current user: the user ID and location of VLCORE_HOME ("user.id", 0600): UserName,
 * PasswordHash (salted), MailServer, MailFile. */
#define CORE_ID_INFO_USER_NAME 32
#define CORE_ID_INFO_PASSWORD_STATE 33 /* 1112 bytes; the u32 at 4: nonzero with a password */
#define CORE_ID_INFO_CLEAR_PASSWORD 50
#define CORE_ID_PASSWORD_STATE_SIZE 1112
VLCORE_API CoreStatus CoreIdOpen(CoreHandle* context, const char* file, void* reserved1,
                                 void* reserved2, uint16_t mode);
VLCORE_API CoreStatus CoreIdInfo(uint16_t code, CoreHandle context, void* buffer, uint16_t size);
VLCORE_API CoreStatus CoreIdClose(CoreHandle* context);
/* Writes VLCORE_HOME/user.id (password may be null or empty: none). */
VLCORE_API CoreStatus CoreIdWrite(const char* user_name, const char* password,
                                  const char* mail_server, const char* mail_file);
/* code 2: the mail server, 22: the mail file path ("" when unset); 257 bytes. */
#define CORE_LOCATION_MAIL_SERVER 2
#define CORE_LOCATION_MAIL_FILE 22
VLCORE_API CoreStatus CoreLocationValue(uint16_t code, char* buffer);
/* Hooks: number 9 is asked for the password when the ID is checked. */
#define CORE_HOOK_PASSWORD 9
typedef void (*CorePasswordHook)(CoreStatus* result);
VLCORE_API void* CoreSetHook(uint16_t number, void* routine);
/* Checks the password for the pending check; 0 when it matches. */
VLCORE_API CoreStatus CorePasswordSupply(CoreStatus* result, const char* password, uint16_t length);

#endif
