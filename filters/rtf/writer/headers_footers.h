// Headers and footers: sub-documents written in place as "\header" groups and their kin.
#pragma once

namespace pvx {

// Closes the header or footer on top of the open groups.
void CloseOpenHeaderFooter();
// Frees the captured every-page texts.
void FreeHeaderFooterQueues();

}  // namespace pvx
