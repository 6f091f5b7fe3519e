// The events of new mail (from the mail router, "SKNewMailEventQueue") and of document
// updates (from the core, "SKDocUpdateQueue"): each names a database whose waiting agents are
// then scheduled. Several update events of one database in one interval count once.
#include "common/debug.h"
#include "common/ids.h"
#include "common/text_cut.h"
#include "manager/event_queues.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/database.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kNewMailPathSize = 256;
constexpr uint16_t kDocUpdatePathSize = 257;

// The path of a queued update event, compared with the one being handled.
CoreStatus RemoveSamePath(const void* message, uint16_t length, uint16_t put_class, void* context) {
    (void)put_class;
    char path[258];
    if (!EventPath(message, length, kDocUpdatePathSize, path)) return 0;
    return CoreStrEqual(path, static_cast<const char*>(context), CORE_WHOLE, 1) != 0
               ? CORE_SCAN_REMOVE
               : 0;
}

void TakeNewMailEvents() {
    CoreHandle queue = 0;
    CoreStatus status = CoreQueueOpen(kNewMailEventQueue, 0, &queue);
    if (status != CORE_NOERROR) {
        if (DebugOn(kDebugQueues) && Manager().block->in_process == 0)
            CoreLogMessage(msg::kNoNewMailQueue, status);
        return;
    }
    for (;;) {
        char message[kNewMailPathSize];
        uint16_t length = 0;
        status = CoreQueueGet(queue, message, sizeof message, 0, 0, &length);
        if (status != CORE_NOERROR) break;
        char path[258];
        if (!EventPath(message, length, kNewMailPathSize, path)) continue;
        if (DebugOn(kDebugEvents)) CoreLogMessage(msg::kNewMailEvent, 0, path);
        Manager().new_mail->OnEvent(path);
    }
    if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kMQGetError, 0);
    CoreQueueClose(queue, 0);
}

void TakeDocUpdateEvents() {
    const CoreHandle queue = Manager().block->queues[kQueueDocUpdate];
    if (queue == 0) return;
    CoreStatus status;
    for (;;) {
        char message[kDocUpdatePathSize];
        uint16_t length = 0;
        status = CoreQueueGet(queue, message, sizeof message, 0, 0, &length);
        if (status != CORE_NOERROR) break;
        char path[258];
        if (!EventPath(message, length, kDocUpdatePathSize, path)) continue;
        char buffer[kDocUpdatePathSize];
        uint16_t taken = 0;
        CoreStatus scan =
            CoreQueueScan(queue, buffer, sizeof buffer, 0, RemoveSamePath, path, &taken);
        if (scan != CORE_NOERROR && scan != CORE_ERR_QUEUE_EMPTY)
            CoreLogMessage(msg::kDocUpdateScanError, 0);
        Manager().doc_update->OnEvent(path);
    }
    if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kMQGetError, 0);
}

}  // namespace

bool EventPath(const void* message, uint16_t length, uint16_t maximum, char path[258]) {
    // A longer message is not a path of this queue: cut short it could name another database.
    if (length > maximum || length == 0) return false;
    if (MessageText(message, length, path, 258) == 0) return false;
    // As the scan names it: relative, with no "." parts.
    return CorePathMakeRelative(path, 0) == CORE_NOERROR && CorePathOutsideData(path) == 0;
}

void ProcessEventQueues() {
    TakeNewMailEvents();
    TakeDocUpdateEvents();
}

void MoveOldNewMailTasks(int32_t minutes) {
    Manager().new_mail->MoveOldTasks(minutes);
}

}  // namespace skdr
