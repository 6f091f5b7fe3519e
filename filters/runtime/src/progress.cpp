// Progress reports: counted work becomes percentages, reported to the host every second
// percent. The input stream counts the bytes it takes from its buffer into the same counter.
#include "pvx/progress.h"

#include "progress_internal.h"
#include "pvx/options.h"
#include "pvx/run.h"
#include "run_state.h"
#include "stream_internal.h"

namespace pvx {

namespace detail {

ProgressState g_progress;

void ProgressReset() {
    SyncInputWindow();
    g_progress = ProgressState{};
    ReopenInputWindow();
}

bool ProgressOff() {
    return (Options().option_word & kOptNoProgress) != 0;
}

}  // namespace detail

namespace {

auto& P() {
    return detail::g_progress;
}

void Report() {
    if (ProgressCallbackCall() == -1) AbortConverter(kExitStopped);
}

}  // namespace

int ProgressCallbackCall() {
    const auto& run = detail::g_run;
    if (run.progress == nullptr) return 0;
    if (run.instance != nullptr) {
        return reinterpret_cast<PvxProgressInstFn>(run.progress)(run.instance, P().reported);
    }
    return reinterpret_cast<PvxProgressFn>(run.progress)(P().reported);
}

void ProgressInit(int64_t total, int, int direction) {
    detail::SyncInputWindow();
    P().direction = direction;
    P().counter = 0;
    P().percent = 0;
    // The step is 32 bits: past 400 GiB a percent is simply counted in larger steps' time.
    int64_t step = total / 100;
    P().step = step <= 0 ? 1 : step > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(step);
    detail::ReopenInputWindow();
    if (!detail::ProgressOff()) ProgressBegin();
}

void ProgressBegin() {
    P().reported = 0;
    Report();
}

void ProgressStep() {
    if (P().reported < 98) {
        P().reported += 2;
        Report();
    }
}

void ProgressEnd() {
    while (P().reported < 100) {
        P().reported += 2;
        Report();
    }
}

void ProgressTick() {
    if (P().percent < 100 && !detail::ProgressOff()) {
        if (++P().percent % 2 == 0) ProgressStep();
    }
}

void ProgressAddBytes(int32_t n) {
    detail::SyncInputWindow();
    auto& p = P();
    if (n < 0) {
        auto down = static_cast<uint32_t>(-static_cast<int64_t>(n));
        if (down <= p.counter) p.counter -= down;
    } else {
        uint64_t counter = uint64_t{p.counter} + static_cast<uint32_t>(n);
        while (p.step != 0 && counter >= p.step) {
            counter -= p.step;
            ProgressTick();
        }
        p.counter = static_cast<uint32_t>(counter);
    }
    detail::ReopenInputWindow();
}

void ProgressDone() {
    if (detail::ProgressOff()) return;
    while (P().percent < 100) {
        if (++P().percent % 2 == 0) ProgressStep();
    }
    ProgressEnd();
}

int ProgressPercentGet() {
    return P().percent;
}

int ProgressTotalAdd(int32_t n) {
    // A 32-bit sum that wraps, as the format sides that keep it expect; never an overflow.
    P().total = static_cast<int32_t>(static_cast<uint32_t>(P().total) + static_cast<uint32_t>(n));
    return 0;
}

int32_t ProgressTotalGet() {
    return P().total;
}

}  // namespace pvx
