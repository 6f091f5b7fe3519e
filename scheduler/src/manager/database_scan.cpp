// The scan of the server's databases, or of the one database of "-f", for agent notes: each
// agent that may run here becomes a task of the Scheduled Task Queue.
#include <cstring>
#include <initializer_list>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/time_util.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kSearchShared = 0x40;
constexpr uint16_t kSearchPrivate = 0x280;
constexpr uint16_t kFirstVersionWithOption = 19;

// One object serves a whole scan. The path, the handle and the two counts belong to the database
// being checked and are set anew for each; the list belongs to the scan.
struct ScanContext {
    char path[257] = {};
    CoreDb db = 0;
    CoreHandle list = 0;
    int tasks_found = 0;
    int task_count = 0;
};

CoreStatus OnAgentNoteFound(void* context, const void* summary, CoreNoteId note_id,
                            uint16_t note_class) {
    (void)summary;
    (void)note_class;
    if (CoreShouldStop() != 0) return CORE_ERR_WAIT_TIMEOUT;
    CoreYield();
    auto* c = static_cast<ScanContext*>(context);
    // Counted before CreateTask decides, so these are agent notes found, not tasks queued. A
    // database with two agents that are both disabled ends with a count of 2 and no task, and
    // still passes as one with agents when its option is set below.
    ++c->task_count;
    c->tasks_found = 1;
    // CreateTask reports just a lack of memory as an error, so an agent that cannot be loaded or
    // does not run here does not end the search.
    return CreateTask(c->path, c->db, note_id);
}

// Checks one database from open to close. Trouble with the database itself is logged and answered
// with CORE_NOERROR, so that one bad database does not end the walk through the list; a stop
// request or a path that cannot be made relative is returned as an error.
CoreStatus CheckDbForTask(ScanContext* c, const char* entry_path) {
    if (CoreShouldStop() != 0) return CORE_ERR_WAIT_TIMEOUT;
    CoreYield();
    char path[257];
    CopyField(path, entry_path, sizeof path);
    if (CorePathOutsideData(path) != 0) {
        CoreStatus status = CorePathMakeRelative(path, 0);
        if (status != CORE_NOERROR) return status;
    }
    // This form of the path goes into the tasks. Events and agent-document messages are brought to
    // a relative path as well before they are compared, so a change of form here would keep them
    // from finding their tasks.
    CopyField(c->path, path, sizeof c->path);
    CoreStatus status = CoreDbOpen(c->path, &c->db);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kUnableToOpenDb, status, c->path);
        c->db = 0;
        return CORE_NOERROR;
    }
    // Holds a reference to the handle in the context, so each return from here on closes the
    // database and zeroes the handle before the next one is checked.
    struct Closer {
        CoreDb& db;
        ~Closer() {
            CoreDbClose(db);
            db = 0;
        }
    } closer{c->db};
    if (CoreDbQueryState(c->db, 13, nullptr, nullptr) != 0) {
        CoreLogDbMessage(msg::kDbReadOnly, 0, c->path);
        return CORE_NOERROR;
    }
    CoreDbQueryState(c->db, 12, nullptr, nullptr);
    CoreDbInfoRecord info{};
    status = CoreDbInfo(c->db, &info);
    if (status != CORE_NOERROR) {
        CoreLogDbMessage(msg::kUnableToOpenDb, status, c->path);
        return CORE_NOERROR;
    }
    c->tasks_found = 0;
    c->task_count = 0;
    bool searched_whole = true;
    if ((info.flags1 & CORE_DBFLAG1_NO_AGENTS) != 0) {
        if (DebugOn(kDebugLoading | kDebugQueues))
            CoreLogDbMessage(msg::kAgentsDisabledInDb, 0, c->path);
    } else {
        if (DebugOn(kDebugLoading | kDebugQueues)) CoreLogMessage(msg::kSearchingDb, 0, c->path);
        CoreSetStatusText(msg::kStatusSearching, c->path);
        // An error in the first search is logged and the second still runs, so the agents it can
        // reach are loaded all the same.
        for (uint16_t flags : {kSearchShared, kSearchPrivate}) {
            status = CoreDbSearch(c->db, CORE_NOTE_AGENT, "+BS", flags, OnAgentNoteFound, c);
            searched_whole = status == CORE_NOERROR;
            if (status != CORE_NOERROR) CoreLogDbMessage(msg::kErrorSearchingDb, status, c->path);
        }
    }
    if (DebugOn(kDebugLoading)) {
        if (c->tasks_found != 0)
            CoreDebugPrint("SkdrDbg: CheckDbForTask - Found %d task(s) in database %s\n",
                           c->task_count, c->path);
        else
            CoreDebugPrint("SkdrDbg: CheckDbForTask - No task found in database %s\n", c->path);
    }
    uint16_t version = 0;
    uint32_t options = 0;
    if (searched_whole && CoreDbVersion(c->db, &version) == CORE_NOERROR &&
        version >= kFirstVersionWithOption && CoreDbGetOptions(c->db, &options) == CORE_NOERROR) {
        // The option records whether agents were found, and is written only where it differs from
        // that: set and agents found, it is cleared; clear and none found, it is set. A database
        // with agents disabled was not searched, so its count is 0 and it is treated like one
        // without agents.
        const bool no_background = (options & CORE_DBOPTION_NO_BGAGENT) != 0;
        if (no_background && c->tasks_found != 0) {
            if (DebugOn(kDebugLoading))
                CoreDebugPrint(
                    "SkdrDbg: CheckDbForTask - Clearing DBOPTION_NO_BGAGENT for "
                    "database %s\n",
                    c->path);
            // The last argument names the bits to change and the one before it their new value: 0
            // here clears the option, while the other branch passes the bit twice to set it.
            CoreDbSetOptions(c->db, 0, CORE_DBOPTION_NO_BGAGENT);
        } else if (!no_background && c->tasks_found == 0) {
            if (DebugOn(kDebugLoading))
                CoreDebugPrint(
                    "SkdrDbg: CheckDbForTask - Setting DBOPTION_NO_BGAGENT for "
                    "database %s\n",
                    c->path);
            CoreDbSetOptions(c->db, CORE_DBOPTION_NO_BGAGENT, CORE_DBOPTION_NO_BGAGENT);
        }
    }
    return CORE_NOERROR;
}

CoreStatus CheckListedDb(void* context, const CoreDbListEntry* entry) {
    return CheckDbForTask(static_cast<ScanContext*>(context), entry->path);
}

}  // namespace

// Loads a note into a new task and passes it through the tests one by one; the first that fails
// deletes the task. Such a rejection is no error to the caller, which goes on with the next note.
// The order matters: the flags and the name used by the later tests and messages are there only
// after LoadTask.
CoreStatus CreateTask(const char* path, CoreDb db, CoreNoteId note_id) {
    ManagerState& m = Manager();
    auto* task = new SkdrAgentTask;
    if (task == nullptr) {
        CoreLogMessage(msg::kNoTaskMemory, CORE_ERR_NO_MEMORY);
        return CORE_ERR_NO_MEMORY;
    }
    CoreStatus status = LoadTask(task, path, db, note_id);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kTaskInitFailure, status, path, static_cast<int>(note_id));
        delete task;
        return CORE_NOERROR;
    }
    if ((task->flags & kTaskEnabled) == 0) {
        if (DebugOn(kDebugLoading | kDebugQueues))
            CoreLogMessage(msg::kAgentDisabled, 0, task->name.get(), path);
        delete task;
        return CORE_NOERROR;
    }
    if (!RunsOnThisServer(task)) {
        if (DebugOn(kDebugLoading))
            CoreLogMessage(msg::kNotOnThisServer, 0, task->name.get(), path);
        delete task;
        return CORE_NOERROR;
    }
    // A result other than 0 means that the task has no next run, so there is no place for it in a
    // queue ordered by that time. The second argument is 0 because no event has triggered the
    // task.
    if (ComputeNextRunTime(task, 0) != 0) {
        delete task;
        return CORE_NOERROR;
    }
    const bool report = DebugOn(kDebugSchedule);
    // A task not due before the reload is not kept waiting; a later scan that comes upon the note
    // makes it anew.
    if (!NextRunBeforeReload(task)) {
        if (report) {
            CoreLogMessage(msg::kNotBeforeReload, 0, task->name.get(), path);
            LogNextRun(task);
        }
        delete task;
        return CORE_NOERROR;
    }
    // From here the queue has the task, and the rest only reads it for the messages. Tasks that
    // wait for events enter this queue as well; SkdrEventQueue::AddTask takes a task out of its
    // present list when it is to wait.
    InsertByNextRun(m.scheduled, task);
    if (report) {
        const uint32_t id = task->Kind() == kKindNewMail     ? msg::kAddedNewMail
                            : task->Kind() == kKindDocUpdate ? msg::kAddedDocUpdate
                                                             : msg::kAddedScheduled;
        CoreLogMessage(id, 0, task->name.get(), path);
        LogNextRun(task);
    }
    return CORE_NOERROR;
}

// Builds a list of databases and runs CheckDbForTask on its entries. The debug setting for a full
// scan uses the plain list; otherwise the list is built with the option that CheckDbForTask keeps
// up to date.
void ScanAllDatabases() {
    const TIMEDATE start = Now();
    DrainAgentDocQueue();
    ScanContext context;
    CoreHandle option = 0;
    CoreStatus status;
    if (DebugOn(kDebugFullScan)) {
        status = CoreDbListBuild(0, 0, 1, 0, &context.list);
    } else {
        status = CoreHandleAlloc(0, 4, &option);
        if (status == CORE_NOERROR) {
            // The option word is written while the handle is locked and unlocked again before the
            // list call gets it.
            Put32(CoreHandleLock(option), CORE_DBOPTION_NO_BGAGENT);
            CoreHandleUnlock(option);
            status = CoreDbListBuildFast(0, 0, 0, 1, 0, &context.list, option, 0x20);
        }
    }
    // The status may come from either way of building the list or from the allocation; only on
    // success is there a list to walk and free. The walk may fail, but the list is freed first and
    // the error logged further down.
    if (status == CORE_NOERROR) {
        status = CoreDbListEnum(context.list, CheckListedDb, &context);
        CoreDbListFree(context.list);
    }
    // Freed whether or not the list could be built; it is 0 in a full scan or when the allocation
    // failed.
    if (option != 0) CoreHandleFree(option);
    CoreSetStatusText(msg::kStatusIdle);
    if (status != CORE_NOERROR) CoreLogMessage(msg::kDbListProblem, status);
    if (DebugOn(kDebugLoadTime)) {
        const TIMEDATE end = Now();
        const int32_t seconds = CoreTimeDiffSeconds(&end, &start);
        // The time is split for the message: 135 seconds are given as 2 and 15.
        CoreLogMessage(msg::kLoadElapsed, 0, static_cast<int>(seconds / 60),
                       static_cast<int>(seconds % 60));
    }
}

// Runs the same check on a single path without a list. Failing to open the database is logged
// inside the check and does not come back as an error here.
void ScanOneDatabase(const char* path) {
    DrainAgentDocQueue();
    ScanContext context;
    CoreStatus status = CheckDbForTask(&context, path);
    if (status != CORE_NOERROR) CoreLogDbMessage(msg::kDbCheckProblem, status, path);
}

}  // namespace skdr
