#include "writer/writer_state.h"

namespace pvx {

namespace {
RtfWriterState g_writer;
}  // namespace

RtfWriterState& Writer() {
    return g_writer;
}

int InitWriterState() {
    // Copied from a constant rather than from a temporary: the state is several kilobytes,
    // and a run may stand on a converter thread's small stack.
    static const RtfWriterState kInitial;
    g_writer = kInitial;
    InitDocumentDefaults(g_writer.doc);
    return 0;
}

void SetParaFlags(int32_t bits) {
    g_writer.doc.writer_paragraph_flags |= bits;
}

}  // namespace pvx
