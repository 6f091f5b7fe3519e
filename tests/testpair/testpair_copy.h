// The body both test filters share: copy the input stream to the output stream, ending the
// run where the forcing options say.
#pragma once

#include "pvx/runtime.h"
#include "testpair_options.h"

namespace testpair {

inline void ForcedEnd(const Forcing& f) {
    if (f.exit_code >= 0) pvx::ExitConverter(f.exit_code);
    if (f.abort_code >= 0) pvx::AbortConverter(f.abort_code);
}

inline void CopyStream(const Forcing& f) {
    int queue = f.spill > 0 ? pvx::QueueNew(f.spill) : -1;
    long count = 0;
    if (f.at == 0) ForcedEnd(f);
    for (int b; (b = pvx::InByte()) != -1;) {
        if (queue >= 0) pvx::QueuePut(b, queue);
        else pvx::OutByte(b);
        if (++count == f.at) ForcedEnd(f);
    }
    if (queue >= 0) {
        for (int b; (b = pvx::QueueGet(queue)) != -1;) pvx::OutByte(b);
        pvx::QueueFree(queue);
    }
}

inline int Finish(const Forcing& f) {
    if (f.return_code >= 0) return f.return_code;
    return pvx::RecordedExitCode();
}

}  // namespace testpair
