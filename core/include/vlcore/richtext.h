/* Rich text: the body builder and the value and file forms of rich text.
 *
 * A rich-text value (type CORE_TYPE_RICHTEXT) is a run of records, each a u16 kind, a u16
 * zero, a u32 data length and the data (little-endian):
 *   CORE_CD_STYLE      u32 style id, u16 alignment (0 left, 1 right, 2 full, 3 centre),
 *                      u16 flags, i32 left margin, i32 right margin, i32 first-line indent
 *                      (twips), u16 space before, u16 space after, u16 name length, name
 *   CORE_CD_PARAGRAPH  u32 style id, u32 paragraph flags: a new paragraph
 *   CORE_CD_TEXT       u32 attributes (CORE_CD_BOLD ...), u16 size in points (0: default),
 *                      u16 face length, the face, then the text (UTF-8)
 *   CORE_CD_BREAK      no data: a line break inside the paragraph
 * Text before the first paragraph record opens a paragraph of style 0. The file form (a "CD
 * file", read by CoreImportCd) is the 8 bytes "VLCD", u16 version 1, u16 0, then records. */
#ifndef VLCORE_RICHTEXT_H
#define VLCORE_RICHTEXT_H

#include "vlcore/types.h"

#define CORE_CD_STYLE 1
#define CORE_CD_PARAGRAPH 2
#define CORE_CD_TEXT 3
#define CORE_CD_BREAK 4
#define CORE_CD_BOLD 0x01u
#define CORE_CD_ITALIC 0x02u
#define CORE_CD_UNDERLINE 0x04u
#define CORE_CD_STRIKE 0x08u
#define CORE_CD_SUPERSCRIPT 0x10u
#define CORE_CD_SUBSCRIPT 0x20u
#define CORE_CD_FILE_MAGIC "VLCD"
#define CORE_CD_FILE_VERSION 1
#define CORE_CD_MAX_FILE (64u * 1024u * 1024u)

typedef struct CoreParaStyle {
    uint16_t alignment;
    uint16_t flags;
    int32_t left_margin;
    int32_t right_margin;
    int32_t first_line_indent;
    uint16_t space_before;
    uint16_t space_after;
} CoreParaStyle;

/* A builder of the rich-text item of that name for the note. */
VLCORE_API CoreStatus CoreRichTextCreate(CoreNote note, const char* item_name, CoreHandle* builder);
VLCORE_API void CoreTextStyleInit(CoreParaStyle* style);
VLCORE_API CoreStatus CoreRichTextDefineStyle(CoreHandle builder, const char* name,
                                              const CoreParaStyle* style, uint32_t* style_id);
/* Appends text in paragraphs of the style, split at line_break: mode 10, length bytes of text
 * in memory; mode 11, the text is the path (length bytes) of a file holding the text. The text
 * is in the character set of the table (CoreCharsetLoad), or the core's when it is 0. */
#define CORE_TEXT_IN_MEMORY 10
#define CORE_TEXT_IN_FILE 11
VLCORE_API CoreStatus CoreRichTextAddText(CoreHandle builder, uint32_t style_id,
                                          uint32_t paragraph_flags, const char* text,
                                          uint32_t length, const char* line_break, uint16_t mode,
                                          CoreHandle charset);
/* Appends the records of a CD file (styles renumbered); a damaged file adds nothing. */
VLCORE_API CoreStatus CoreImportCd(CoreHandle builder, const char* path, uint16_t flags);
/* Writes the item into the note (replacing items of that name) and frees the builder. */
VLCORE_API CoreStatus CoreRichTextClose(CoreHandle builder, void* reserved1, void* reserved2,
                                        void* reserved3, void* reserved4);
/* Frees the builder without writing. */
VLCORE_API CoreStatus CoreRichTextFree(CoreHandle builder);
/* Each paragraph of a rich-text value (after its type word) as plain text. */
typedef CoreStatus (*CoreParagraphRoutine)(void* context, const char* text, uint32_t length);
VLCORE_API CoreStatus CoreRichTextParagraphs(const void* value, uint32_t length,
                                             CoreParagraphRoutine routine, void* context);

#endif
