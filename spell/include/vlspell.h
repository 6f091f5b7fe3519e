/* vlspell: word verification and suggestions against per-language main dictionary files and
 * in-memory user dictionaries.
 *
 * The caller owns all per-document state: it allocates a context block of GetICBuffSize()
 * bytes (1184), clears it, and hands it to every call. Fields the caller may read are listed
 * below by their byte offsets; the engine's own blocks are referred to from the context by
 * 32-bit handles that the library checks on every call, so a context may be moved or copied
 * between calls, and a copy used after OurTerm reads as closed.
 *
 * Texts are NUL-ended, in the language's code page (Windows 1252; 1250 for Czech, 1251 for
 * Russian). A length argument of 0 means "up to the NUL"; lengths, counts, dictionary numbers
 * and modes use the low 16 bits of their argument.
 *
 * The library keeps a little per-process state (the options and language of the last OurInit,
 * the replacement OurVerify leaves for the next OurCorrect), so there is one checker per
 * process: it checks one language at a time and the caller serialises its calls.
 */
#ifndef VLSPELL_H
#define VLSPELL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VLSPELL_CONTEXT_SIZE 1184
/* Longest word the library takes, and the size of a text slot of OurCorrect and of the output
 * text of OurReadUserDict (the word and its NUL). */
#define VLSPELL_MAX_WORD 64
#define VLSPELL_SLOT_SIZE 65
#define VLSPELL_LANGUAGES 29

/* Byte offsets of the context fields. */
enum {
    VLSPELL_OFF_COMMAND = 0,               /* int32 */
    VLSPELL_OFF_RESULT = 4,                /* int32 */
    VLSPELL_OFF_ENGINE_CODE = 8,           /* uint8 */
    VLSPELL_OFF_DICTIONARY_VARIANTS = 12,  /* int32 */
    VLSPELL_OFF_VARIANT_CHOICES = 16,      /* int32 */
    VLSPELL_OFF_DIALECT_FLAGS = 20,        /* int32 */
    VLSPELL_OFF_VARIANT_FLAGS = 24,        /* int32 */
    VLSPELL_OFF_PATH_PREFIX = 28,          /* 128 bytes, put before the dictionary path */
    VLSPELL_OFF_DICTIONARY_PATH = 156,     /* 128 bytes */
    VLSPELL_OFF_SOFT_HYPHEN_CHECK = 544,   /* int32 */
    VLSPELL_OFF_MORPHOLOGY_BLOCK = 548,    /* uint32 handle */
    VLSPELL_OFF_OPEN_FLAGS = 552,          /* uint16 */
    VLSPELL_OFF_WORD_FLAGS = 554,          /* uint16 */
    VLSPELL_OFF_RESULT_FLAGS = 556,        /* uint32 */
    VLSPELL_OFF_LANGUAGE_FLAGS = 560,      /* uint16 */
    VLSPELL_OFF_SOFT_HYPHEN_CODE = 562,    /* uint8 */
    VLSPELL_OFF_PREVIOUS_WORD = 563,       /* 65 bytes */
    VLSPELL_OFF_STRIP_PUNCTUATION = 628,   /* int32 */
    VLSPELL_OFF_TRAILING_PERIOD = 632,     /* five uint8 marks */
    VLSPELL_OFF_LEADING_TEXT = 637,        /* 11 bytes */
    VLSPELL_OFF_TRAILING_TEXT = 648,       /* 10 bytes */
    VLSPELL_OFF_WORD_BUFFER = 658,         /* 66 bytes, the word from byte 1 */
    VLSPELL_OFF_WORD_LENGTH = 724,         /* int16 */
    VLSPELL_OFF_PREFIX_TEXT = 726,         /* 10 bytes */
    VLSPELL_OFF_SUFFIX_TEXT = 736,         /* 16 bytes */
    VLSPELL_OFF_RESULT_WORDS = 752,        /* 2 x uint32 */
    VLSPELL_OFF_SLASH_MAP = 760,           /* 2 x uint32 each */
    VLSPELL_OFF_HYPHEN_MAP = 768,
    VLSPELL_OFF_DASH_MAP = 776,
    VLSPELL_OFF_ELLIPSIS_MAP = 784,
    VLSPELL_OFF_SUGGESTION_COUNT = 796,    /* int16 */
    VLSPELL_OFF_SECOND_COUNT = 798,        /* int16 */
    VLSPELL_OFF_SUGGESTION_TEXT = 800,     /* 240 bytes */
    VLSPELL_OFF_SUGGESTION_OFFSETS = 1040, /* 20 x int16 */
    VLSPELL_OFF_ALTERNATIVE_WORD = 1080,   /* 68 bytes */
    VLSPELL_OFF_BLOCK_SLOTS = 1148         /* 9 x uint32: split mask (2), user dictionaries,
                                              unused, recent cache size, word position,
                                              dictionary info, work state, compound state */
};

/* OpenFlags bits after OurInit. */
#define VLSPELL_OPEN_LANGUAGE_DIFFERS 0x0001
#define VLSPELL_OPEN_CANNOT_OPEN 0x0004 /* also: a path over 127 characters */
#define VLSPELL_OPEN_NO_MEMORY 0x0008
#define VLSPELL_OPEN_BAD_FORMAT 0x0010
#define VLSPELL_OPEN_SHORT_READ 0x0020
#define VLSPELL_OPEN_SEEK_FAILED 0x0040
#define VLSPELL_OPEN_OPEN 0x0080
#define VLSPELL_OPEN_MORPHOLOGY_FAILED 0x1000
#define VLSPELL_OPEN_NO_CLASS_TABLE 0x4000

/* OurInit options. */
#define VLSPELL_OPTION_EXACT_USER_CAPITALS 0x01
#define VLSPELL_OPTION_NO_USER_DICTIONARIES 0x02
#define VLSPELL_OPTION_SEPARATOR_RESULTS 0x04

/* 1184. */
int32_t GetICBuffSize(void);

/* Opens the main dictionary "<directory>/corvane<code>1.dic" of language index 0-28 (and user
 * dictionary 0, and 1 when second_name is not empty, unless the options turn them off).
 * 1 on success, 0 on failure (the reason in OpenFlags). ignored1 and ignored2 are not read. */
int32_t OurInit(void* context, const char* directory, const void* ignored1,
                const char* second_name, const void* ignored2, int32_t language, int32_t options);

/* Empties the previous word of the repeated-word check; 1. */
int32_t ClearPrevWord(void* context);

/* Verifies one word; start and count (either may be null) receive the position and length of
 * the word proper within the text (punctuation around it is not part of it; a leading
 * apostrophe, a trailing period or a hyphen that belongs to the word is). Returns 4 accepted,
 * 2 flagged (a replacement may wait for OurCorrect), 5 the word repeats the one before it, 8 and
 * 9 (with the option VLSPELL_OPTION_SEPARATOR_RESULTS) flagged and holding a slash or a dash;
 * other codes are the engine's (8: the context is not open or its variant is unusable). A text
 * over 64 characters is answered 4 unchecked, and start and count are left as they were. */
int32_t OurVerify(void* context, const char* word, int32_t length, int16_t* start,
                  int16_t* count, int32_t ignored);

/* Writes suggestions into slots[first + 1], slots[first + 2] ... (at most 10; slot first itself
 * is never written; each slot receives at most VLSPELL_SLOT_SIZE bytes) and their number into
 * *count. length 0xFFFF continues with the word kept in the context. Returns 55 (count
 * written), 10 (ten written, more known), 65 (none; also for a word over 64 characters) or
 * the number of suggestions kept for a later call. */
int32_t OurCorrect(void* context, const char* word, int32_t length,
                   char (*slots)[VLSPELL_SLOT_SIZE], int16_t* count, int32_t first,
                   int32_t mode);

/* Closes the user dictionaries and the main dictionary; 1. */
int32_t OurTerm(void* context, int32_t language);

/* Adds a word (at most 64 characters) to user dictionary 0 or 1: 1 when added or already
 * present, 0 otherwise. */
int32_t OurAddUser(void* context, const char* word, int32_t length, int32_t dictionary);

/* list[0] receives the number of languages whose main dictionary is in directory, list[1..]
 * their indexes in ascending order (the list needs 29 bytes). Returns 0. */
int32_t QueryLanguages(uint8_t* list, const char* directory);

/* mode 128 starts reading user dictionary 0 in sorted order; any other mode writes the next
 * word (at most VLSPELL_SLOT_SIZE bytes with its NUL) into text. 1 when a read was started or a
 * word written, 0 otherwise (user dictionaries off, no dictionary 0, end of the list). */
int32_t OurReadUserDict(char* text, void* context, int32_t mode);

#ifdef __cplusplus
}
#endif

#endif
