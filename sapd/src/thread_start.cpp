#include <cerrno>

#include "daemon.h"
#include "service_threads.h"

namespace sapd {

uint32_t MyStartThead(SapDaemon& d, void (*routine)(SapDaemon&), ServiceThread& slot) {
    slot.thread = plat::Thread::Start(kThreadStackBytes, [&d, routine] { routine(d); });
    if (slot.thread == nullptr) {
        d.log.Value(DebugLog::Need::All, "MyStartThead", "Create Thread Error", errno);
        return kThreadNotCreated;
    }
    // The thread sets the event once, after its first set-up, with its result stored.
    d.thread_start_event.Wait(-1);
    return slot.start_result;
}

}  // namespace sapd
