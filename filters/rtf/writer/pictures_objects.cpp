// Pictures and embedded objects.
//
// Not converted yet: each record is skipped whole.
#include "writer/handlers.h"
#include "writer/later_hooks.h"

namespace pvx {

int MacPictureWriter(int p, int c) {
    return SkipLaterRecord(p, c);
}
int PictureWriter(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SkipPictureParameters(int p, int c) {
    return SkipLaterRecord(p, c);
}
int PictureFileImport(int p, int c) {
    return SkipLaterRecord(p, c);
}
int PictureDataImport(int p, int c) {
    return SkipLaterRecord(p, c);
}
int EmbeddedObjectWriter(int p, int c) {
    return SkipLaterRecord(p, c);
}

}  // namespace pvx
