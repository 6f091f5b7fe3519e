#include "writer/document_end.h"

#include "writer/frames.h"
#include "writer/headers_footers.h"
#include "writer/marked_text.h"
#include "writer/open_groups.h"
#include "writer/rtf_output.h"
#include "writer/tables.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// Groups that stand inside one paragraph.
void CloseInlineGroups() {
    CloseMarkedText();
    RtfFieldState& f = Writer().fields;
    if (f.formula) {
        OutRtfString("}}");
        f.formula = false;
    }
}

}  // namespace

void CloseDocumentBody() {
    // A stream may end inside anything; what it left open closes from the inside out.
    CloseInlineGroups();
    EndOpenTableAtDocumentEnd();
    ReplayHeldFramesAtDocumentEnd();
    CloseInlineGroups();
    CloseAllOpenGroups();
    CloseInlineGroups();
    EndOpenTableAtDocumentEnd();
}

void FreeDocumentQueues() {
    FreeHeaderFooterQueues();
    FreeHeldFrameQueue();
}

}  // namespace pvx
