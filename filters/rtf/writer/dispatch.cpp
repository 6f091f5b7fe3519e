#include "writer/dispatch.h"
#include "pvx/exception_list.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "writer/marked_text.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// Wrapped text and the handlers that convert text inside their records dispatch the records
// nested in them, so a stream can nest records as deep as it likes. Deeper than this the
// records are skipped whole (and the run marked), so that no stream can exhaust the stack.
constexpr int kMaxDispatchDepth = 24;

struct DepthGuard {
    DepthGuard() { ++Writer().dispatch_depth; }
    ~DepthGuard() { --Writer().dispatch_depth; }
};

}  // namespace

int RtfDispatchCode() {
    CloseMarkedTextIfNeeded();
    if (InByte() != kGs) return 5;
    char letters[4] = {};
    for (int i = 0; i < 3; ++i) {
        int c = InByte();
        if (c == -1) return 5;
        letters[i] = static_cast<char>(c);
    }
    int code =
        CodePack(static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]),
                 static_cast<unsigned char>(letters[2]));
    RtfWriterState& w = Writer();
    if (w.dispatch_depth >= kMaxDispatchDepth) {
        CodeSkip();
        NoteWarningReason(why::kRecordsTooDeep);
        w.error = 12;
        return 0;
    }
    DepthGuard guard;
    if (const RtfDispatchRow* row = FindDispatchRow(code)) {
        row->handler(row->parameter, code);
        return 0;
    }
    ExceptionListNote(w.input, w.target, letters);
    return 0;
}

}  // namespace pvx
