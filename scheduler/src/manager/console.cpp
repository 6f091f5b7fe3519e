// Commands from the server console through "MQ$SKDR". The quit request ends the Manager;
// command lines are taken and set aside (no command is answered yet).
#include "common/ids.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {

int ProcessConsoleCommands() {
    const CoreHandle queue = Manager().block->queues[kQueueConsole];
    if (queue == 0) return 0;
    for (;;) {
        if (CoreQueueQuitPending(queue) != 0) return 1;
        char text[257];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, text, 256, 0, 0, &length);
        if (status == CORE_ERR_QUEUE_EMPTY) return 0;
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kMQGetError, status);
            return 0;
        }
    }
}

}  // namespace skdr
