/* Character sets. The core's own set is UTF-8. A character-set file "q_cpNNNN.cls" names the
 * pair of the code page NNNN ("1252", "437", "850", "1200" (UTF-16LE), "932", "big5", "ks",
 * "gb", "866", "852", "1250" to "1256", "utf8") and the core's set; loading one makes a table
 * (a handle) that translates between them. */
#ifndef VLCORE_CHARSET_H
#define VLCORE_CHARSET_H

#include "vlcore/types.h"

/* The core's set and the ids of the tables (the second id of a table's pair). */
#define CORE_CHARSET_CORE_ID 0
VLCORE_API CoreStatus CoreCharsetLoad(const char* file_name, CoreHandle* table, uint16_t flags);
/* The table's address while locked: its first u16 is the table's own id. */
/* Translates length bytes (direction 0: the core's set to the table's, 1: back) into at most
 * room bytes, whole characters only; returns the bytes written. A byte that does not
 * translate becomes "?". */
VLCORE_API uint16_t CoreCharsetTranslate(const char* source, uint16_t length, char* destination,
                                         uint16_t room, const void* table, uint16_t direction);
/* The number of bytes just before end that begin an incomplete character of the table's set
 * (the core's set for the current table), counted from start. */
VLCORE_API uint16_t CoreCharsetTrimPartial(const char* end, const char* start, const void* table);
/* The core's current table: the core's own set. */
VLCORE_API const void* CoreCharsetTable(void);
/* The file name of the platform's character set (256 bytes). */
VLCORE_API CoreStatus CoreCharsetNativeName(char* buffer);
/* The table's pair of ids: the core's set's id and the code page's. */
VLCORE_API CoreStatus CoreCharsetSelect(const void* table, uint16_t ids[2]);

#endif
