// Handlers of the character keywords: attribute switches, font and size, \plain, colours and
// the language. They change the requested state only; the flush writes it.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// \b \i \ul \uld \ulw \uldb \strike \caps \scaps \shad \outl \revised \deleted \v: on, or off
// when the keyword's number is 0.
int SwitchAttribute(RtfReader& r, int id, int code);
int UnderlineNone(RtfReader& r, int id, int code);
int SetSuperscript(RtfReader& r, int id, int code);  // \up \super
int SetSubscript(RtfReader& r, int id, int code);    // \dn \sub
int SetFontOrSize(RtfReader& r, int id, int code);   // \f \fs
int SetDefaultFont(RtfReader& r, int id, int code);  // \deff
int PlainCharacters(RtfReader& r, int id, int code);
int SetTextColor(RtfReader& r, int id, int code);        // \cf
int SetBackgroundColor(RtfReader& r, int id, int code);  // \cb, read and dropped
int ReadColorTable(RtfReader& r, int id, int code);
int SetLanguage(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
