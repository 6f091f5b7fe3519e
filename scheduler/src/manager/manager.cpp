// The Manager role: start-up, the main loop and its steps, the daily reload and shutdown.
#include "manager/manager.h"

#include <cstring>

#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "executive/executive.h"
#include "manager/manager_state.h"
#include "manager/statistics.h"
#include "manager/task_queues.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// Makes (or finds) a shared block; true when this call made it.
CoreStatus MakeBlock(uint16_t number, uint32_t size, uint8_t** address, bool* created) {
    void* p = nullptr;
    CoreStatus status = CoreSharedCreate(nullptr, number, size, &p);
    *created = status == CORE_SHARED_CREATED;
    // Both statuses count as success: a block that already exists is taken as it stands, and the
    // caller learns from created whether it has to be filled. On failure address is left
    // untouched.
    if (status != CORE_NOERROR && status != CORE_SHARED_CREATED) return status;
    *address = static_cast<uint8_t*>(p);
    if (!*created && DebugOn(kDebugStartup)) CoreLogMessage(msg::kSharedMemoryReused, 0);
    return CORE_NOERROR;
}

// A queue that already exists is opened just like a new one. If creation fails for another reason
// the handle is left alone; a failure of either call is logged under failure_text and handed back
// so the caller can stop.
CoreStatus OpenQueue(const char* name, uint32_t failure_text, uint32_t* handle) {
    CoreStatus status = CoreQueueCreate(name, 0, 0);
    if (status == CORE_NOERROR || status == CORE_ERR_QUEUE_EXISTS) {
        CoreHandle h = 0;
        status = CoreQueueOpen(name, 0, &h);
        *handle = h;
    }
    if (status != CORE_NOERROR) CoreLogMessage(failure_text, status);
    return status;
}

// Needs block->server_name filled in first, because the info block gets a copy of it whether it is
// new or reused. The first failure ends the work and leaves the pointers set so far in the Manager
// state.
CoreStatus InitSharedBlocks() {
    ManagerState& m = Manager();
    bool created = false;
    CoreStatus status = MakeBlock(kSharedInfoBlock, info::kSize, &m.info, &created);
    if (status != CORE_NOERROR) return status;
    if (created) {
        std::memset(m.info, 0, info::kSize);
        CoreSharedLockCreate(kSharedInfoLock, InfoLock(m.info));
        // Held across CoreSharedCreateDone until the name is written, so whoever takes this lock
        // next finds the name in place.
        CoreSharedLock(InfoLock(m.info));
        CoreSharedCreateDone();
        SetInfoServerName(m.info, m.block->server_name);
        CoreSharedUnlock(InfoLock(m.info));
    } else {
        SharedLock lock(InfoLock(m.info), true);
        SetInfoServerName(m.info, m.block->server_name);
    }
    status = MakeBlock(kEventTableBlock, events::kSize, &m.events, &created);
    if (status != CORE_NOERROR) return status;
    if (created) CoreSharedCreateDone();
    status = MakeBlock(kAccessTableBlock, claims::kSize, &m.claims, &created);
    if (status != CORE_NOERROR) return status;
    if (created) {
        std::memset(m.claims, 0, claims::kSize);
        CoreSharedLockCreate(kAccessTableLock, ClaimsLock(m.claims));
        CoreSharedCreateDone();
    }
    status = MakeBlock(kAccessListBlock, lists::kSize, &m.lists, &created);
    if (status != CORE_NOERROR) return status;
    if (created) {
        std::memset(m.lists, 0, lists::kSize);
        CoreSharedCreateDone();
    }
    return CORE_NOERROR;
}

// The status line when scheduling is not paused.
void StatusUnlessPaused(uint32_t id) {
    if (Manager().block->eligible_limit != 0) CoreSetStatusText(id);
}

}  // namespace

// Must run before the settings and the server record are read, since it wipes the whole block.
// Fields it does not name, such as next_reload and the night window, stay zero.
void SetManagerDefaults(ManagerBlock* b) {
    std::memset(b, 0, sizeof *b);
    const TIMEDATE now = Now();
    b->start_time = now;
    b->reload_time_of_day = TimeOfDay(0);
    // UpdatePeriod computes only sleep, daytime or nighttime, so this value makes its first call
    // count as a change and load that period's parameters.
    b->period = kPeriodUnset;
    const ControlParameters defaults{1, 10, 50};
    b->in_force = b->daytime = b->nighttime = defaults;
    b->day_window[0] = Earliest();
    b->day_window[1] = Latest();
    b->interval = 1;
    b->weekend_days = 0x41;
    b->new_mail_delay = 1;
    b->doc_update_delay = 5;
    b->new_mail_min_interval = 0;
    b->doc_update_min_interval = 30;
    b->eligible_limit = kEligibleLimit;
    b->in_process = Program().in_process ? 1 : 0;
    b->hourly.start = now;
    b->daily.start = now;
}

CoreStatus InitManager() {
    ManagerState& m = Manager();
    void* p = nullptr;
    CoreStatus status = CoreSharedCreate(nullptr, kManagerBlock, sizeof(ManagerBlock), &p);
    // Plain success is the refusal here: the block was already there, so another Manager holds it.
    // MakeBlock, by contrast, accepts an existing block.
    if (status == CORE_NOERROR) {
        if (DebugOn(kDebugStartup)) CoreLogMessage(msg::kAnotherSkedrin, 0);
        return kStatusAnotherSkedrin;
    }
    if (status != CORE_SHARED_CREATED) return status;
    CoreSharedCreateDone();
    m.block = static_cast<ManagerBlock*>(p);
    SetManagerDefaults(m.block);
    status = CoreServerName(m.block->server_name);
    if (status != CORE_NOERROR) return status;
    status = InitSharedBlocks();
    if (status != CORE_NOERROR) return status;
    ReadIniSettings();
    // An unreadable server record ends start-up only when in_process is 0; in-process, the Manager
    // carries on with the values it has.
    if (ReadServerRecord(nullptr) == 0 && m.block->in_process == 0) return kStatusNoServerRecord;
    status = CreateTaskQueues();
    if (status != CORE_NOERROR) return status;
    uint32_t* queues = m.block->queues;
    if (m.block->in_process == 0) {
        status = OpenQueue(kConsoleQueue, msg::kNoConsoleQueue, &queues[kQueueConsole]);
        if (status != CORE_NOERROR) return status;
    }
    status = OpenQueue(kAgentDocQueue, msg::kNoAgentDocQueue, &queues[kQueueAgentDoc]);
    if (status == CORE_NOERROR)
        status = OpenQueue(kDocUpdateQueue, msg::kNoDocUpdateQueue, &queues[kQueueDocUpdate]);
    if (status == CORE_NOERROR)
        status = OpenQueue(kExecInputQueue, msg::kNoExecutiveQueues, &queues[kQueueInput]);
    if (status == CORE_NOERROR)
        status = OpenQueue(kExecOutputQueue, msg::kNoExecutiveQueues, &queues[kQueueOutput]);
    return status;
}

// The main loop asks this only in its quarter-hour step, so a reload set for 01:05 starts with the
// pass that crosses 01:15.
bool ReloadDue() {
    return Before(Manager().block->next_reload, Now());
}

void LoadAllTasks() {
    ManagerBlock& b = *Manager().block;
    // An earliest next_reload marks the first load, when there is nothing to release. On later
    // loads the owner records go last, because tasks point at them.
    if (!IsEarliest(b.next_reload)) {
        ReleaseAllTasks();
        LogDailyStatistics();
        FreeOwnerStats();
    }
    // The next reload is tomorrow's date with the configured time of day: loading on Monday at
    // 00:30 with a reload time of 01:05 gives Tuesday 01:05, not Monday.
    TIMEDATE tomorrow = Now();
    CoreTimeAdjust(&tomorrow, 0, 0, 0, 1, 0, 0);
    TIMEDATE reload = b.reload_time_of_day;
    CoreTimeCombine(&tomorrow, &reload);
    b.next_reload = reload;
    if (Program().single_db)
        ScanOneDatabase(Program().single_db_path);
    else
        ScanAllDatabases();
}

void ManagerMain(const char* single_db_path, bool events_only) {
    ProgramState& program = Program();
    if (program.in_process) CoreWorkstationMode(1);
    program.events_only = events_only;
    program.single_db = single_db_path != nullptr;
    if (single_db_path != nullptr)
        CoreStrCopyMax(program.single_db_path, single_db_path, sizeof program.single_db_path);
    CoreSetStatusText(msg::kStatusInitializing);
    ManagerState& m = Manager();
    const CoreStatus start_status = InitManager();
    bool attached = false;
    if (start_status == CORE_NOERROR) {
        ManagerBlock& b = *m.block;
        const bool in_process = b.in_process != 0;
        bool started = true;
        if (!in_process) {
            // The period is settled first so that in_force already holds its parameters when the
            // Executives start. In-process this call is skipped, and a period left at kPeriodUnset
            // passes the later tests against kPeriodSleep as awake.
            UpdatePeriod();
            started = StartExecutives() != 0;
        }
        if (started) {
            LogStartup();
            CoreSetStatusText(b.period == kPeriodSleep ? msg::kStatusSleep : msg::kStatusIdle);
            if (in_process) {
                char title[256];
                CoreLoadString(nullptr, msg::kTaskTitle, title, 255);
                CoreSetTaskTitle(title);
                CoreWorkstationInit(0);
                CoreSetTaskContext(7, nullptr, nullptr);
                CoreWorkstationStart();
                attached = AttachExecutive(1) == CORE_NOERROR;
            }
            LoadAllTasks();
            // Minutes become seconds before the timer starts, because its first Due call aligns to
            // the length it then holds: an interval of 5 gives 300, due at 10:00, 10:05 and so on.
            m.interval.seconds = b.interval * 60;
            // Every step's deadline counts from here: a first pass that lands on a step's
            // boundary must not spend that boundary starting the step's timer.
            const TIMEDATE loop_start = Now();
            // Starting at 10:07:23, the pass is first due at 10:07:30, the quarter at 10:15, the
            // half hour at 10:30 and the hour at 11:00.
            for (StepTimer* step : {&m.pass, &m.quarter, &m.half_hour, &m.hour, &m.interval})
                step->Due(loop_start);
            while (CoreTaskIdle() == 0) {
                if (in_process) CoreWorkstationIdle();
                const TIMEDATE now = Now();
                // The other timers are looked at only in a due pass. Their lengths are multiples
                // of ten seconds, so their boundaries are pass boundaries too. A pass that
                // overruns several boundaries makes a step due once, not once for each.
                if (!m.pass.Due(now)) continue;
                if (!in_process && ProcessConsoleCommands() != 0) break;
                CheckExecutives();
                if (m.quarter.Due(now)) {
                    if (ReloadDue()) LoadAllTasks();
                    if (!in_process && UpdatePeriod() == 1) {
                        AdjustExecutives();
                        StatusUnlessPaused(b.period == kPeriodSleep ? msg::kStatusSleep
                                                                    : msg::kStatusIdle);
                    }
                }
                if (m.half_hour.Due(now)) {
                    int changed = 0;
                    ReadServerRecord(&changed);
                    if (!in_process) {
                        // A changed record may bring new daytime or nighttime values, while
                        // in_force is a separate copy that has to be refreshed before the
                        // Executives are adjusted to it.
                        if (changed != 0) ApplyPeriodParameters();
                        AdjustExecutives();
                    }
                }
                // Due comes first so that the timer moves on even during sleep; with the tests
                // swapped, a boundary passed asleep would fire late, on the first pass awake.
                if (m.hour.Due(now) && b.period != kPeriodSleep) {
                    PostHourlyStatistics();
                    MoveOldNewMailTasks(60);
                }
                if (m.interval.Due(now)) {
                    StatusUnlessPaused(msg::kStatusScanning);
                    ProcessAgentDocQueue();
                    ProcessEventQueues();
                    StatusUnlessPaused(msg::kStatusIdle);
                    // Sleep holds back only run results and dispatch; the agent-document and event
                    // queues above are still processed.
                    if (b.period != kPeriodSleep) {
                        StatusUnlessPaused(msg::kStatusScanning);
                        ProcessRunResults();
                        DispatchEligibleTasks();
                        StatusUnlessPaused(msg::kStatusIdle);
                    }
                    if (attached && RunInProcessExecutive() != 0) break;
                }
            }
        }
    }
    // Every way out ends here, including a failed InitManager, so ManagerShutdown can meet a state
    // that is only partly set up, even with a null block.
    CoreSetStatusText(msg::kStatusTerminating);
    if (attached) DetachExecutive();
    ManagerShutdown();
    if (start_status != CORE_NOERROR)
        CoreLogMessage(msg::kUnableToInitialize, start_status);
    else
        CoreLogMessage(msg::kShutdownComplete, 0);
}

}  // namespace skdr
