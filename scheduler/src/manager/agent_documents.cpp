// The agent-document queue and the event queues of new mail and document updates. Before a
// scan the agent-document messages are set aside (the scan reads every agent anew). Changes
// and events after it are not followed yet: their messages are taken and set aside, so that
// the queues never fill.
#include "common/ids.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {

namespace {

void Drain(CoreHandle queue) {
    if (queue == 0) return;
    for (;;) {
        uint8_t message[271];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, message, sizeof message, 0, 0, &length);
        if (status == CORE_NOERROR) continue;
        if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kMQGetError, 0);
        return;
    }
}

}  // namespace

void DrainAgentDocQueue() {
    Drain(Manager().block->queues[kQueueAgentDoc]);
}

void ProcessAgentDocQueue() {
    Drain(Manager().block->queues[kQueueAgentDoc]);
}

void ProcessEventQueues() {
    Drain(Manager().block->queues[kQueueDocUpdate]);
}

void MoveOldNewMailTasks(int32_t minutes) {
    (void)minutes;
}

}  // namespace skdr
