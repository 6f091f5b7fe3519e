#include "writer/writer_state.h"

namespace word6::writer {
namespace {

WriterState g_state;

}  // namespace

WriterState& W() {
    return g_state;
}

void ResetWriterState() {
    // Copied from a constant: the record is several kilobytes, and a run may stand on a
    // converter thread's small stack.
    static const WriterState kInitial;
    g_state = kInitial;
}

}  // namespace word6::writer
