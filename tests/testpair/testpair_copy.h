// What both test filters share: the conversion loop's forced ends (testpair_options.h) and the
// byte queue that holds the output back while the conversion runs.
#pragma once

#include "pvx/runtime.h"
#include "testpair_options.h"

namespace testpair {

inline void ForcedEnd(const Forcing& f) {
    if (f.exit_code >= 0) pvx::ExitConverter(f.exit_code);
    if (f.abort_code >= 0) pvx::AbortConverter(f.abort_code);
}

// The queue that output goes through under -Zspill (-1 when none).
inline int g_spill_queue = -1;
inline void PutSpilled(int byte) {
    pvx::QueuePut(byte, g_spill_queue);
}
inline int TakeBackSpilled() {
    return pvx::QueuePop(g_spill_queue);
}

// One run of a conversion loop: construct it before the first byte is read, call Check after
// each character or record converted, and Flush when the input has ended.
class ForcedRun {
  public:
    explicit ForcedRun(const Forcing& f) : f_(f) {
        g_spill_queue = f.spill > 0 ? pvx::QueueNew(f.spill) : -1;
        // Every output byte, records included, waits in the queue, so that spill files exist
        // when a forced end comes.
        if (g_spill_queue >= 0) pvx::OutputToCallback(PutSpilled, TakeBackSpilled);
        if (f.at == 0) ForcedEnd(f);
    }

    // Ends the run once -Zat input bytes have been read (a warning lets it go on).
    void Check() {
        if (ended_ || f_.at <= 0 || pvx::InByteCount() < f_.at) return;
        ended_ = true;
        ForcedEnd(f_);
    }

    void Flush() {
        if (g_spill_queue < 0) return;
        pvx::OutputToFile();
        for (int b; (b = pvx::QueueGet(g_spill_queue)) != -1;)
            pvx::OutByte(b);
        pvx::QueueFree(g_spill_queue);
        g_spill_queue = -1;
    }

  private:
    const Forcing& f_;
    bool ended_ = false;
};

inline int Finish(const Forcing& f) {
    if (f.return_code >= 0) return f.return_code;
    return pvx::RecordedExitCode();
}

}  // namespace testpair
