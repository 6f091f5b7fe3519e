#include "manager/manager_state.h"

#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/task_queues.h"
#include "vlcore/status.h"

namespace skdr {

namespace {

// The first whole multiple of the step's length (counted from the local midnight) after now:
// steps of one length fall due together, and a one-minute step at each full minute, when
// agents' slots begin.
TIMEDATE NextAligned(const TIMEDATE& now, int32_t seconds) {
    const auto of_day = static_cast<int32_t>(CoreTimeOfDayValue(&now) / 100);
    const int32_t step = seconds > 0 ? seconds : 1;
    return PlusSeconds(now, step - of_day % step);
}

}  // namespace

bool StepTimer::Due(const TIMEDATE& now) {
    if (!started) {
        started = true;
        next = NextAligned(now, seconds);
        return false;
    }
    if (Before(now, next)) return false;
    fired = next;
    next = NextAligned(now, seconds);
    return true;
}

ManagerState& Manager() {
    static ManagerState state;
    return state;
}

CoreStatus CreateTaskQueues() {
    ManagerState& m = Manager();
    m.scheduled = new SkdrScheduledQueue;
    m.eligible = new SkdrEligibleQueue;
    m.new_mail = new SkdrEventQueue(SkdrEventQueue::kNewMail);
    m.doc_update = new SkdrEventQueue(SkdrEventQueue::kDocUpdate);
    m.owners = new SkdrList;
    if (m.scheduled == nullptr || m.eligible == nullptr || m.new_mail == nullptr ||
        m.doc_update == nullptr || m.owners == nullptr) {
        DeleteTaskQueues();
        return CORE_ERR_NO_MEMORY;
    }
    return CORE_NOERROR;
}

void DeleteTaskQueues() {
    ManagerState& m = Manager();
    // Tasks point at their owners' records: the queues go first.
    delete m.scheduled;
    delete m.eligible;
    delete m.new_mail;
    delete m.doc_update;
    delete m.owners;
    m.scheduled = nullptr;
    m.eligible = nullptr;
    m.new_mail = nullptr;
    m.doc_update = nullptr;
    m.owners = nullptr;
}

}  // namespace skdr
