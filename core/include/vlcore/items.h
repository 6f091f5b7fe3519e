/* Item values, text lists, note classes and the codes of note information.
 *
 * An item value begins with its 16-bit type word, then the value bytes, little-endian:
 *   number        8-byte NUMBER
 *   number range  u16 number count, u16 range count, the numbers, then (low, high) pairs
 *   time          8-byte TIMEDATE
 *   time range    u16 time count, u16 range count, the times, then (low, high) pairs
 *   text          the characters (UTF-8, unterminated)
 *   text list     u16 count, one u16 length per entry, then the texts back to back
 *   rich text     records (vlcore/richtext.h)
 *   attachment    u16 name length, the name, then the file's bytes
 * A prefixed text list begins with its type word; an unprefixed one starts at its count. */
#ifndef VLCORE_ITEMS_H
#define VLCORE_ITEMS_H

#include "vlcore/types.h"

#define CORE_TYPE_RICHTEXT 1
#define CORE_TYPE_NUMBER 768
#define CORE_TYPE_NUMBER_RANGE 769
#define CORE_TYPE_TIME 1024
#define CORE_TYPE_TIME_RANGE 1025
#define CORE_TYPE_TEXT 1280
#define CORE_TYPE_TEXT_LIST 1281
#define CORE_TYPE_ATTACHMENT 1536

/* Item flags, kept with the item as given. */
#define CORE_ITEM_SIGN 0x0001
#define CORE_ITEM_SEAL 0x0002
#define CORE_ITEM_SUMMARY 0x0004 /* in search and collection summaries */
#define CORE_ITEM_NAMES 0x0040   /* a names item */
/* The flags of items written by CoreNoteWriteText, -Time and -Number. */
#define CORE_ITEM_DEFAULT CORE_ITEM_SUMMARY

/* Note classes (the class word of a note). */
#define CORE_NOTE_DOCUMENT 0x0001
#define CORE_NOTE_INFO 0x0002
#define CORE_NOTE_FORM 0x0004
#define CORE_NOTE_VIEW 0x0008 /* views and folders */
#define CORE_NOTE_ICON 0x0010
#define CORE_NOTE_DESIGN 0x0020
#define CORE_NOTE_ACL 0x0040
#define CORE_NOTE_AGENT 0x0200 /* agent design notes */
#define CORE_NOTE_ANY 0xFFFF   /* CoreDbSearch: every class */
/* A collection of a database's design notes instead of a view's note id. */
#define CORE_DESIGN_COLLECTION 0xFFFF0020u
/* Special note codes (CoreDbSpecialNote): 0x8000 | the class. */
#define CORE_SPECIAL_ACL 0x8040

/* CoreNoteInfo and CoreNoteWriteInfo codes. */
#define CORE_NOTE_INFO_ID 1        /* CoreNoteId */
#define CORE_NOTE_INFO_DB 2        /* CoreDb, read only */
#define CORE_NOTE_INFO_CLASS 3     /* uint16_t */
#define CORE_NOTE_INFO_MODIFIED 13 /* TIMEDATE, read only */
/* A note id that CoreNoteUpdate replaces by a new id (any id with this bit set, and 0). */
#define CORE_NOTE_ID_NEW 0x80000000u

/* Text lists. Each takes the list's address (its type word first when prefixed). Functions
 * that read a list at an address bound their reads by the core memory block the address lies
 * in; a list outside core memory is trusted to be whole. */
VLCORE_API CoreStatus CoreListCreate(uint16_t entries, uint16_t text_size, int prefixed,
                                     CoreHandle* handle, void** locked, uint16_t* size);
/* Inserts the text as entry index (an index past the end appends) and updates size; the block
 * may move, so lock the handle again after an append. */
VLCORE_API CoreStatus CoreListAppend(CoreHandle handle, int prefixed, uint16_t* size,
                                     uint16_t index, const char* text, uint16_t length);
VLCORE_API uint16_t CoreListCount(const void* list, int prefixed);
/* The list's size in bytes, its type word included when prefixed. */
VLCORE_API uint16_t CoreListSize(const void* list, int prefixed);
VLCORE_API CoreStatus CoreListGetEntry(const void* list, int prefixed, uint16_t index,
                                       const char** text, uint16_t* length);
/* Nonzero when an entry equals the text (ignoring case); its index goes to index. */
VLCORE_API int CoreListFind(const void* list, int prefixed, const char* text, uint16_t length,
                            uint16_t* index);
/* A copy of the list in a new block (unlocked), in the same form. */
VLCORE_API CoreStatus CoreListCopy(const void* list, int prefixed, CoreHandle* copy);

/* NUMBER and integers. */
VLCORE_API CoreStatus CoreNumberToInt(const NUMBER* number, int32_t* value);
VLCORE_API void CoreIntToNumber(int32_t value, NUMBER* number);

/* Reads a value from an in-memory record at *cursor and moves the cursor past it: kind 0 a
 * 16-bit word, kind 13 a text list header (its 16-bit count); count values are read. */
VLCORE_API void CoreOdsReadValue(const void** cursor, uint16_t kind, void* value, uint16_t count);

/* Flag patterns: groups of a sign and letters. "+" one of the letters present, "-" none of
 * them, "*" all of them; "(" is ignored; a group without letters holds. */
VLCORE_API int CoreFlagsMatch(const char* flags, uint16_t length, const char* pattern);

#endif
