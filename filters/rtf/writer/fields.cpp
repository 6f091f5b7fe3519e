// Fields, dates, cross references, marked text and data tables.
//
// Not converted yet: each record is skipped whole, so marked text never opens.
#include "writer/handlers.h"
#include "writer/later_hooks.h"

namespace pvx {

void CloseMarkedTextIfNeeded() {}

int DateTimeField(int p, int c) {
    return SkipLaterRecord(p, c);
}
int IndexEntryField(int p, int c) {
    return SkipLaterRecord(p, c);
}
int MarkedTextStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int MarkedTextStop(int p, int c) {
    return SkipLaterRecord(p, c);
}
int DataRowStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int DataCellEnd(int p, int c) {
    return SkipLaterRecord(p, c);
}
int DataRowEnd(int p, int c) {
    return SkipLaterRecord(p, c);
}
int ReferenceFieldStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int IncludeField(int p, int c) {
    return SkipLaterRecord(p, c);
}
int CrossReferenceField(int p, int c) {
    return SkipLaterRecord(p, c);
}
int TableFormula(int p, int c) {
    return SkipLaterRecord(p, c);
}

}  // namespace pvx
