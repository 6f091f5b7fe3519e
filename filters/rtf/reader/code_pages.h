// 8-bit code pages of the document's text beyond the Windows character set: the page that
// \ansicpgN declares, or that the current font's \fcharsetN names.
//
// A byte of such a page is decoded to its character and carried as a character of a page of
// the runtime's translation table that holds it (Latin-2 holds the Central European letters,
// the Symbol font the plain Greek ones); a character that none holds is left out with the
// run's warning, never written as the Windows character of the same byte.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

enum class PageByte {
    kAsItself,  // the byte goes through the document's character set, as always
    kCarried,   // page and carried name the character in the translation table
    kNoPage,    // no page of the translation table holds the character
};

// How a byte of text in `code_page` (TextCodePage, or the page a name is spelled in) travels.
// Only a document in the Windows character set (\ansi) declares pages this way, and bytes
// below 128 are plain ASCII in every such page.
PageByte DecodeTextByte(const RtfReader& r, int code_page, int byte, int& page, int& carried);

}  // namespace pvx::rtf
