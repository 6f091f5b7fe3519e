// Two-byte characters: Japanese, Chinese and Korean text in the code pages of \ansicpgN or
// of a font's \fcharsetN.
//
// The intermediate format carries characters of the runtime's code pages only, and none of
// them has a two-byte character. Such a character is dropped whole, its lead and trail byte
// together, so that neither byte turns into a character of the Windows set; the run ends
// with the warning that parts were not converted.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// After the letters of \ansicpg: the document's code page.
void SetAnsiCodePage(RtfReader& r);

// The code page of a font's \fcharset, 0 for a charset that names none (the default one).
int FontCharsetCodePage(int32_t charset);

// The code page of the text's bytes: that of the current font's charset, else the document's.
int TextCodePage(const RtfReader& r);

// A byte of 128 or above read in text of a two-byte code page: a lead byte takes its trail
// byte from the input (a \'hh escape, an escaped or a plain character) and both are dropped,
// as is a byte of the page's single-byte half. True when the byte was dropped.
bool DropDoubleByteCharacter(RtfReader& r, int code_page, int byte);

// Records once per run that a character was dropped (the warning of parts not converted).
void NoteUncarriedCharacter(RtfReader& r);

}  // namespace pvx::rtf
