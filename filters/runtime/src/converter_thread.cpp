// The converter thread of an in-process block-streaming run, and the strict turns it takes
// with the host's thread.
#include <cstddef>

#include "block_stream_state.h"
#include "platform/process.h"
#include "pvx/exit_code.h"
#include "run_internal.h"
#include "run_state.h"
#include "separate_names.h"

namespace pvx::detail {
namespace {

// As much as the host's own thread gives a whole-file run: the format sides of a 64-bit build
// need far more than the 32 KB a converter thread was once given.
constexpr size_t kConverterStack = size_t{8} << 20;

// Waits without limit: the other side is a thread of this process, which always answers.
void WaitFor(plat::NamedEvent& event) {
    while (event.Wait(plat::NamedEvent::kInfinite) != plat::NamedEvent::WaitResult::Signaled) {
        plat::SleepMilliseconds(1);  // a wait that failed is not retried in a tight loop
    }
}

// Named as the system names them; nothing outside this process opens them, so their names
// are taken away at once and nothing is left behind whatever becomes of the process.
std::unique_ptr<plat::NamedEvent> CreateTurnEvent(const char* suffix) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto event = plat::NamedEvent::Create(UniqueHexName() + suffix);
        if (event != nullptr) {
            event->RemoveName();
            return event;
        }
    }
    return nullptr;
}

void ConverterBody() {
    TempBlockStream& s = BlockState();
    int code = CallDocumentRoutine();
    s.result = code;
    s.count = 0;
    s.finished = true;
    // The last act of the thread: from here on the state is the host's.
    s.oem_event->Set();
}

}  // namespace

TempBlockStream& BlockState() {
    static TempBlockStream state;
    return state;
}

bool ConverterTurn() {
    TempBlockStream& s = BlockState();
    if (!s.converter_set_up) {
        s.converter_set_up = true;
        s.convert_event = CreateTurnEvent(":PLXConvertEvent");
        s.oem_event = CreateTurnEvent(":PLXOemEvent");
        if (s.convert_event == nullptr || s.oem_event == nullptr) return false;
        s.convert_event->Reset();
        s.oem_event->Reset();
        s.thread = plat::Thread::Start(kConverterStack, ConverterBody);
        if (s.thread == nullptr) return false;
    } else {
        s.oem_event->Reset();
        s.convert_event->Set();
    }
    WaitFor(*s.oem_event);
    return true;
}

void HandToHost() {
    TempBlockStream& s = BlockState();
    s.oem_event->Set();
    WaitFor(*s.convert_event);
    s.convert_event->Reset();
    if (s.abort) throw RunExit{kExitStopped};
}

void StopConverter() {
    TempBlockStream& s = BlockState();
    if (s.thread != nullptr) {
        if (!s.finished) {
            // The converter waits in a hand-over; it wakes, sees the stop and unwinds to the
            // top of its thread through the run's exit, cleaning up as any failed run does.
            s.abort = true;
            s.convert_event->Set();
        }
        s.thread->Join();
        s.thread.reset();
    }
    s.convert_event.reset();
    s.oem_event.reset();
}

}  // namespace pvx::detail
