// Document information, styles, headers, footers and notes.
//
// Not converted yet: each record is skipped whole, and no style is ever defined.
#include <cstdint>

#include "writer/handlers.h"
#include "writer/later_hooks.h"

namespace pvx {

int FindStyleIndex(int32_t) {
    return -1;
}

int32_t StyleIndentValue(int32_t) {
    return INT32_MAX;
}

void FreeLaterHandlerQueues() {}

int HeaderFooterStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int HeaderFooterStop(int p, int c) {
    return SkipLaterRecord(p, c);
}
int NoteOpen(int p, int c) {
    return SkipLaterRecord(p, c);
}
int NoteOpenPlain(int p, int c) {
    return SkipLaterRecord(p, c);
}
int NoteClose(int p, int c) {
    return SkipLaterRecord(p, c);
}
int PageNumberHeaderFooter(int p, int c) {
    return SkipLaterRecord(p, c);
}
int WriteDocumentInfo(int p, int c) {
    return SkipLaterRecord(p, c);
}
int StyleRangeStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int WriteRtfStyleSheet(int p, int c) {
    return SkipLaterRecord(p, c);
}
int StyleRangeStop(int p, int c) {
    return SkipLaterRecord(p, c);
}

}  // namespace pvx
