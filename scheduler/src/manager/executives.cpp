// The Executive processes the Manager keeps: started and stopped to match the concurrency in
// force, replaced when one ends without being stopped, and stopped at shutdown.
#include <cstring>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "common/records.h"
#include "common/shared_layout.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/statistics.h"
#include "manager/task_queues.h"
#include "vlcore/memory.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "vlcore/timedate.h"

namespace skdr {
namespace {

constexpr int kShutdownAttempts = 300;

// Makes the event of a slot once and marks it as created only on success. The signalling and
// closing code tests that mark, and a slot that is used again keeps its event.
void CreateEvent(int n) {
    ManagerState& m = Manager();
    if (EventCreated(m.events, n)) return;
    if (CoreEventCreate(kEventTableBlock, EventOf(m.events, n), 0) == CORE_NOERROR)
        SetEventCreated(m.events, n, true);
}

// The state may change as soon as the lock is gone. Code that must test and set in one step, such
// as the stopping of Executives below, takes the exclusive lock itself.
int32_t ReadState(int n) {
    ManagerState& m = Manager();
    SharedLock lock(InfoLock(m.info), false);
    return SlotState(m.info, n);
}

void WriteState(int n, int32_t state) {
    ManagerState& m = Manager();
    SharedLock lock(InfoLock(m.info), true);
    SetSlotState(m.info, n, state);
}

// Whether the Executive of slot n is a process of ours that has ended.
bool ProcessEnded(int n) {
    // A pid of 0 means that no process is on record for the slot, or that its end has been dealt
    // with.
    const uint32_t pid = Manager().executive_pids[n - 1];
    return pid != 0 && CoreProcessAlive(pid) == 0;
}

// The requests and results of the queue that are for the database.
struct Pending {
    const char* path;
    bool result_queue;
    SkdrAgentTask* task;
    bool found;
};

CoreStatus LookForTask(const void* message, uint16_t length, uint16_t put_class, void* context) {
    (void)put_class;
    auto* p = static_cast<Pending*>(context);
    if (p->result_queue) {
        RunResult r;
        if (DecodeRunResult(message, length, &r) && TaskMatches(p->task, r.path, r.note_id))
            p->found = true;
    } else {
        RunRequest r;
        if (DecodeRunRequest(message, length, &r) && r.type == kRequestRun &&
            TaskMatches(p->task, r.path, r.note_id))
            p->found = true;
    }
    // The answer 0 leaves the message queued: the scan only looks, and the queue must be the same
    // afterwards.
    return 0;
}

bool StillQueued(SkdrAgentTask* task, CoreHandle queue, bool result_queue) {
    Pending p{task->path.get(), result_queue, task, false};
    uint8_t buffer[kRunResultSize];
    uint16_t length = 0;
    CoreQueueScan(queue, buffer, sizeof buffer, 0, LookForTask, &p, &length);
    return p.found;
}

// The tasks an ended Executive took for the database it held and never reported go back to
// the Scheduled Task Queue at their next run.
void ReturnRunningTasks(const char* path) {
    ManagerState& m = Manager();
    SkdrAgentTask* next = nullptr;
    for (SkdrAgentTask* t = m.eligible->FirstTask(); t != nullptr; t = next) {
        next = t->NextTask();
        if (CoreStrEqual(t->path.get(), path, CORE_WHOLE, 1) == 0) continue;
        // A request still in the input queue can be taken by another Executive, and a result in
        // the output queue is still to be handled. Either way the task must stay eligible;
        // returning it now could run it twice.
        if (StillQueued(t, m.block->queues[kQueueInput], false) ||
            StillQueued(t, m.block->queues[kQueueOutput], true))
            continue;
        m.eligible->Remove(t);
        CoreLogMessage(msg::kErrorExecutingAgent, CORE_ERR_STOPPED, t->name.get(), t->path.get());
        ++m.block->hourly.unsuccessful_runs;
        // The task is no longer in a list here, so it is either deleted or put into the Scheduled
        // Task Queue. It is deleted when its note was changed or removed during the run, or when
        // it has no next run.
        if ((t->flags & kTaskDeleted) != 0 || ComputeNextRunTime(t, 0) != 0) {
            delete t;
            continue;
        }
        InsertByNextRun(m.scheduled, t);
    }
}

}  // namespace

// Leaves the work to AdjustExecutives and judges by the count of running Executives. The answer is
// 0 only if none is running; fewer than asked for is logged and accepted.
int StartExecutives() {
    const ManagerBlock& b = *Manager().block;
    AdjustExecutives();
    if (Program().events_only) return 1;
    if (b.running_executives == 0) {
        CoreLogMessage(msg::kNoExecutiveStarted, 0);
        return 0;
    }
    if (b.running_executives < b.in_force.concurrency)
        CoreLogMessage(msg::kOnlySomeExecutives, 0, static_cast<int>(b.running_executives));
    return 1;
}

// Brings the Executives to the concurrency in force. To grow, it fills free slots from 1 up;
// otherwise it stops those in slots above the limit. Going from 4 to 2 stops slots 3 and 4, and
// going back to 4 fills them again once they are free.
void AdjustExecutives() {
    ManagerState& m = Manager();
    ManagerBlock& b = *m.block;
    // A negative value counts as 0, so the stopping loop begins at slot 1 and not below the table.
    const int concurrency = b.in_force.concurrency < 0 ? 0 : b.in_force.concurrency;
    if (Program().events_only) {
        for (int n = 1; n <= concurrency && n <= kMaxExecutives; ++n)
            CreateEvent(n);
        return;
    }
    if (concurrency > b.running_executives) {
        char program[257];
        CoreStatus status = CoreProgramName("_skdr", 4, program);
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kCannotLoadExecutive, status);
            return;
        }
        for (int n = 1; n <= concurrency && n <= kMaxExecutives; ++n) {
            const int32_t state = ReadState(n);
            // A slot in transition is neither reused nor waited for, so fewer Executives than
            // asked for may be running after this call.
            if (state == kSlotStarting) {
                CoreLogMessage(msg::kExecutiveStillStarting, 0, n);
                continue;
            }
            if (state == kSlotStopping) {
                CoreLogMessage(msg::kExecutiveStillStopping, 0, n);
                continue;
            }
            if (state != kSlotFree) continue;
            CreateEvent(n);
            char arguments[16] = "-e ";
            // The number is written behind the three characters "-e ", which gives "-e 3" for slot
            // 3.
            CoreIntToText(n, arguments + 3);
            // Starting before the process runs, so that its own "running" is never overwritten.
            WriteState(n, kSlotStarting);
            status = CoreStartProgram(program, 0, arguments, 7);
            if (status != CORE_NOERROR) {
                // Without this the slot would stay marked as starting and be passed over by later
                // calls.
                WriteState(n, kSlotFree);
                CoreLogMessage(msg::kCannotLoadExecutive, status);
                return;
            }
            // Slots count from 1 and the array from 0. The pid is asked for right after the start,
            // before another process can be the last one started, and ProcessEnded relies on it.
            m.executive_pids[n - 1] = CoreLastStartedProcess();
            ++b.running_executives;
        }
        return;
    }
    for (int n = concurrency + 1; n <= kMaxExecutives; ++n) {
        // The exclusive lock is held from the test of the state through the sending of the stop
        // request, so the state cannot change in between.
        SharedLock lock(InfoLock(m.info), true);
        const int32_t state = SlotState(m.info, n);
        if (state == kSlotFree || state == kSlotStopping) continue;
        SetSlotState(m.info, n, kSlotStopping);
        RunRequest stop;
        stop.type = kRequestStop;
        stop.executive = static_cast<uint32_t>(n);
        uint8_t record[kRunRequestSize];
        EncodeRunRequest(stop, record);
        CoreStatus status =
            CoreQueuePut(b.queues[kQueueInput], kClassControl, record, kRunRequestSize, 0);
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kMQPutError, status);
            return;
        }
        // Signalled after the request is queued, so an Executive that wakes finds it there.
        if (EventCreated(m.events, n)) CoreEventSignal(EventOf(m.events, n));
        // The count drops when the stop is asked for, not when the process ends; CheckExecutives
        // therefore does not count a stopping slot a second time.
        --b.running_executives;
    }
}

// Finds processes that have ended, frees their slot and their claim on a database, returns their
// unfinished tasks, and starts replacements for those that were not asked to stop.
void CheckExecutives() {
    ManagerState& m = Manager();
    if (m.block->in_process != 0 || Program().events_only) return;
    bool replace = false;
    for (int n = 1; n <= kMaxExecutives; ++n) {
        if (!ProcessEnded(n)) continue;
        // Cleared first, so the same end is not handled again on the next call.
        m.executive_pids[n - 1] = 0;
        int32_t state;
        char held[257];
        {
            SharedLock lock(InfoLock(m.info), true);
            // The old state is kept before the slot is freed, because it decides below whether the
            // process was still counted as running.
            state = SlotState(m.info, n);
            SetSlotState(m.info, n, kSlotFree);
        }
        {
            SharedLock lock(ClaimsLock(m.claims), true);
            // The path is copied before the claim is wiped, since ReturnRunningTasks needs it; the
            // wiped claim leaves the database free for another Executive.
            CopyField(held, ClaimSlot(m.claims, n), claims::kSlotSize);
            std::memset(ClaimSlot(m.claims, n), 0, claims::kSlotSize);
        }
        if (state == kSlotStarting || state == kSlotRunning) {
            --m.block->running_executives;
            replace = true;
        }
        if (held[0] != '\0') ReturnRunningTasks(held);
    }
    // Done after the loop, so one call fills all the slots freed above.
    if (replace) AdjustExecutives();
}

void SendDebugToExecutives() {
    ManagerState& m = Manager();
    const int running = m.block->running_executives;
    for (int n = 1; n <= running && n <= kMaxExecutives; ++n) {
        if (ReadState(n) == kSlotFree) continue;
        RunRequest request;
        request.type = kRequestDebug;
        request.executive = static_cast<uint32_t>(n);
        request.debug_bits = Debug().bits;
        request.log_level = Debug().log_level;
        uint8_t record[kRunRequestSize];
        EncodeRunRequest(request, record);
        CoreStatus status =
            CoreQueuePut(m.block->queues[kQueueInput], kClassControl, record, kRunRequestSize, 0);
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kMQPutError, status);
            return;
        }
        if (EventCreated(m.events, n)) CoreEventSignal(EventOf(m.events, n));
    }
}

// Stops the Executives and waits for them before it releases the tasks, the queues and the shared
// block, which they may use until they end. A second call finds no block and does nothing.
void ManagerShutdown() {
    ManagerState& m = Manager();
    if (m.block == nullptr) return;
    if (m.block->in_process == 0 && m.info != nullptr && m.events != nullptr) {
        // With 0 in force, AdjustExecutives takes its stopping branch for all slots.
        m.block->in_force.concurrency = 0;
        AdjustExecutives();
        bool done = false;
        for (int attempt = 0; attempt < kShutdownAttempts && !done; ++attempt) {
            CoreSleep(1000);
            done = true;
            for (int n = 1; n <= kMaxExecutives; ++n) {
                // A process that ended without freeing its slot would otherwise hold up the wait
                // to its last attempt.
                if (ProcessEnded(n)) {
                    m.executive_pids[n - 1] = 0;
                    WriteState(n, kSlotFree);
                }
                if (ReadState(n) != kSlotFree) {
                    done = false;
                    // One busy slot is enough to wait again. The next attempt starts from slot 1,
                    // where events already closed are skipped by their mark.
                    break;
                }
                if (EventCreated(m.events, n)) {
                    CoreEventClose(EventOf(m.events, n));
                    SetEventCreated(m.events, n, false);
                }
            }
        }
        if (!done) CoreLogMessage(msg::kExecutivesStillActive, 0);
    }
    ReleaseAllTasks();
    FreeOwnerStats();
    DeleteTaskQueues();
    // Taken by reference, so the handle in the block itself is zeroed once its queue is closed.
    for (uint32_t& queue : m.block->queues) {
        if (queue != 0) CoreQueueClose(queue, 0);
        queue = 0;
    }
    // The pointer is cleared before the shared memory goes, so it does not point at a freed block.
    m.block = nullptr;
    CoreSharedFree(nullptr, kManagerBlock);
}

}  // namespace skdr
