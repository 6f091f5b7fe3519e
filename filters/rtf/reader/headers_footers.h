// Headers and footers: written in place between HeaderBegin or FooterBegin and
// HeaderFooterEnd. In a document with a title page, the headers and footers met on its first
// page that are not the first page's own wait for the first page break.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// \header \headerf \headerl \headerr \footer \footerf \footerl \footerr.
int StartHeaderFooter(RtfReader& r, int id, int code);
int SetTitlePage(RtfReader& r, int id, int code);  // \titlepg
// At the brace that closes the header or footer; returns 1.
int EndHeaderFooter(RtfReader& r);
// At a page break, and at the end of the input: the headers and footers held back for the
// pages after the title page go out.
void FlushDeferredOutput(RtfReader& r);

}  // namespace pvx::rtf
