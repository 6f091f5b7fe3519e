// What the end of the document closes and frees beyond the text.
#pragma once

namespace pvx {

// After the text loop: an open table is ended, held frames are converted, and every group
// that a sub-document or field left open is closed, so that the document stays one
// balanced group.
void CloseDocumentBody();
// Frees the byte queues the later handlers kept for the document.
void FreeDocumentQueues();

}  // namespace pvx
