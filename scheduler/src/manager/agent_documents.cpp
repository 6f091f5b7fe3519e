// The agent-document queue: after the scan, the Manager follows changes of agent notes. A
// message for one note replaces that agent's task; a message for the agent documents changed
// since a time reloads each of them. Before a scan the messages are set aside (the scan reads
// every agent anew).
#include <initializer_list>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "common/records.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kSearchShared = 0x40;
constexpr uint16_t kSearchPrivate = 0x280;
constexpr uint16_t kFlagsSize = 128;

// Kind 0 messages queued behind one for the same database are folded into it, which keeps the
// earliest time.
CoreStatus MergeSince(const void* message, uint16_t length, uint16_t put_class, void* context) {
    (void)put_class;
    // The context is the message under handling itself, changed in place, so the caller sees the
    // merged time in its own copy.
    auto* current = static_cast<AgentDocMessage*>(context);
    AgentDocMessage queued;
    // Returning 0 leaves a message in the queue: one that does not decode, or one for a single
    // note, is left for its own turn in ProcessAgentDocQueue.
    if (!DecodeAgentDocMessage(message, length, &queued) || queued.kind != kAgentDocSince) return 0;
    if (CoreStrEqual(queued.path, current->path, CORE_WHOLE, 1) == 0) return 0;
    // Taking the earlier time lets one reload cover both messages. With 10:00 in hand and 09:30
    // queued, the time becomes 09:30; dropping the queued message without this would lose the
    // notes changed between the two.
    if (Before(queued.since, current->since)) current->since = queued.since;
    return CORE_SCAN_REMOVE;
}

struct SinceSearch {
    CoreDb db;
    TIMEDATE since;
    CoreHandle table;
};

// Collects the ids of agents changed since the given time and reloads nothing itself, so no task
// is removed or made while the search is running.
CoreStatus OnChangedAgent(void* context, const void* summary, CoreNoteId note_id,
                          uint16_t note_class) {
    (void)note_class;
    if (CoreShouldStop() != 0) return CORE_ERR_WAIT_TIMEOUT;
    char flags[kFlagsSize + 1];
    // The summary answers this without opening the note, so notes without "$Flags" or without a
    // match for "+BS" cost no open.
    if (CoreNoteGetTextSummary(summary, "$Flags", flags, kFlagsSize) == 0 ||
        CoreFlagsMatch(flags, CoreStrLength(flags), "+BS") == 0)
        return CORE_NOERROR;
    CoreYield();
    auto* s = static_cast<SinceSearch*>(context);
    CoreNote note = 0;
    // The note is opened just for its modified time and closed before the status is looked at, so
    // a failed read leaves no note open.
    CoreStatus status = CoreNoteOpen(s->db, note_id, 1, &note);
    if (status != CORE_NOERROR) return status;
    TIMEDATE modified{};
    status = CoreNoteInfo(note, CORE_NOTE_INFO_MODIFIED, &modified);
    CoreNoteClose(note);
    // A note changed at exactly the given time counts as changed: for 10:00:00 a note of 10:00:00
    // goes in and one of 09:59:59 does not. When the time cannot be read, the note is passed over
    // and the search goes on.
    if (status == CORE_NOERROR && !Before(modified, s->since))
        CoreIdTableInsert(s->table, note_id, nullptr);
    return CORE_NOERROR;
}

// The old task must go first: loading first would put a second task of the same note in the queue,
// and the removal could then take the new one. When the note no longer yields a task (deleted,
// disabled, not a background agent), the removal alone is the result.
void ReloadAgent(const char* path, CoreNoteId note_id) {
    RemoveTaskEverywhere(path, note_id);
    LoadSingleAgent(path, note_id);
    if (DebugOn(kDebugEvents)) CoreLogMessage(msg::kAgentLoadedAfterUpdate, 0, path);
}

// Works in two steps: the searches fill a table of note ids, then the database is closed and each
// id is reloaded. LoadSingleAgent opens the database by path for itself, so the handle used here
// is not needed any longer.
void ReloadChangedSince(const char* path, const TIMEDATE& since) {
    CoreHandle table = 0;
    CoreStatus status = CoreIdTableCreate(4, &table);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kAgentDocUpdateError, status);
        return;
    }
    CoreDb db = 0;
    if (CoreDbOpen(path, &db) != CORE_NOERROR) {
        CoreLogMessage(msg::kDbOpenAfterUpdate, 0, path);
        // The table already exists here, so this early return has to free it.
        CoreIdTableFree(table);
        return;
    }
    SinceSearch search{db, since, table};
    // An error in one search is logged and does not end the work: the other search still runs, and
    // the ids gathered so far are reloaded.
    for (uint16_t flags : {kSearchShared, kSearchPrivate}) {
        status = CoreDbSearch(db, CORE_NOTE_AGENT, "+BS", flags, OnChangedAgent, &search);
        if (status != CORE_NOERROR) CoreLogDbMessage(msg::kErrorSearchingDb, status, path);
    }
    CoreDbClose(db);
    CoreNoteId id = 0;
    // The 1 starts the walk at the first id and the 0 goes on from the id last returned; an empty
    // table ends the loop before the first reload.
    for (int more = CoreIdTableNext(table, 1, &id); more != 0;
         more = CoreIdTableNext(table, 0, &id))
        ReloadAgent(path, id);
    CoreIdTableFree(table);
}

void HandleAgentDocMessage(AgentDocMessage& m) {
    // The path as the scan names it (relative, with no "." parts), or nothing of ours.
    if (CorePathMakeRelative(m.path, 0) != CORE_NOERROR || CorePathOutsideData(m.path) != 0) {
        if (DebugOn(kDebugEvents))
            CoreDebugPrint(
                "Skdr: Agent doc updated in %p is ignored because it is outside of Vorlin data "
                "directory\n",
                m.path);
        return;
    }
    const ProgramState& program = Program();
    // With a single database in force, notes of other databases must not become tasks, since the
    // scan did not load those databases either. CoreStrEqual gives 0 when the paths differ.
    if (program.single_db && CoreStrEqual(m.path, program.single_db_path, CORE_WHOLE, 1) == 0) {
        if (DebugOn(kDebugEvents))
            CoreLogMessage(msg::kOnlySingleDb, 0, m.path, program.single_db_path);
        return;
    }
    if (m.kind == kAgentDocOneNote)
        ReloadAgent(m.path, m.note_id);
    else if (m.kind == kAgentDocSince)
        ReloadChangedSince(m.path, m.since);
}

// Takes messages out and throws them away until the queue is empty. Any other error is logged and
// ends the loop too, so a queue that keeps failing cannot hold the Manager here.
void Drain(CoreHandle queue) {
    if (queue == 0) return;
    for (;;) {
        uint8_t message[kAgentDocSize];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, message, sizeof message, 0, 0, &length);
        if (status == CORE_NOERROR) continue;
        if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kMQGetError, 0);
        return;
    }
}

}  // namespace

// Both scans call this before they read the first database, not after the last: a change reported
// while the scan is running stays queued and is handled later, even if the scan had already passed
// that note.
void DrainAgentDocQueue() {
    Drain(Manager().block->queues[kQueueAgentDoc]);
}

// Handles one record taken from the queue; a record that does not decode is dropped. Messages of
// the "since" kind first absorb their likes from the queue, so a burst of them for one database
// leads to one search instead of many.
void HandleAgentDocRecord(const void* record, uint16_t length) {
    AgentDocMessage m;
    if (!DecodeAgentDocMessage(record, length, &m)) return;
    if (m.kind == kAgentDocSince) {
        const CoreHandle queue = Manager().block->queues[kQueueAgentDoc];
        uint8_t buffer[kAgentDocSize];
        uint16_t taken = 0;
        // MergeSince may move m.since back during this call, so the scan has to come before
        // HandleAgentDocMessage. An error here costs only the merging; the message in hand is
        // still carried out.
        CoreStatus status = CoreQueueScan(queue, buffer, sizeof buffer, 0, MergeSince, &m, &taken);
        if (status != CORE_NOERROR && status != CORE_ERR_QUEUE_EMPTY)
            CoreLogMessage(msg::kAgentDocScanError, 0);
    }
    HandleAgentDocMessage(m);
}

// Empties the queue one record at a time. Since handling a record can remove others behind it, the
// number of records is not fixed beforehand; the loop runs until the queue says it is empty or
// fails.
void ProcessAgentDocQueue() {
    const CoreHandle queue = Manager().block->queues[kQueueAgentDoc];
    if (queue == 0) return;
    for (;;) {
        uint8_t record[kAgentDocSize];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, record, sizeof record, 0, 0, &length);
        if (status == CORE_ERR_QUEUE_EMPTY) return;
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kMQGetError, status);
            return;
        }
        HandleAgentDocRecord(record, length);
    }
}

// Makes the task of one note as the scan would, with the same tests of the database first: it must
// open, be writable and have agents enabled. A failed test is the end of it, with no task made,
// and each branch after the open runs on to the one close at the bottom.
void LoadSingleAgent(const char* path, CoreNoteId note_id) {
    CoreDb db = 0;
    CoreStatus status = CoreDbOpen(path, &db);
    if (status != CORE_NOERROR) {
        CoreLogDbMessage(msg::kDbOpenAfterUpdate, status, path);
        return;
    }
    CoreDbInfoRecord info{};
    if (CoreDbQueryState(db, 13, nullptr, nullptr) != 0) {
        CoreLogDbMessage(msg::kDbReadOnlyAfterUpdate, 0, path);
    } else if ((status = CoreDbInfo(db, &info)) != CORE_NOERROR) {
        CoreLogDbMessage(msg::kDbOpenAfterUpdate, status, path);
    } else if ((info.flags1 & CORE_DBFLAG1_NO_AGENTS) != 0) {
        if (DebugOn(kDebugLoading | kDebugQueues))
            CoreLogDbMessage(msg::kAgentsDisabledAfterUpdate, 0, path);
    } else {
        CoreNote note = 0;
        status = CoreNoteOpen(db, note_id, 0, &note);
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kNoteOpenAfterUpdate, status, path, static_cast<int>(note_id));
        } else {
            char flags[kFlagsSize + 1];
            const bool background = CoreNoteGetText(note, "$Flags", flags, kFlagsSize) != 0 &&
                                    CoreFlagsMatch(flags, CoreStrLength(flags), "+BS") != 0;
            CoreNoteClose(note);
            // CreateTask gets the id and not the note, which is closed by now. Its status is not
            // needed, because it logs a failed load or lack of memory itself.
            if (background) CreateTask(path, db, note_id);
        }
    }
    CoreDbClose(db);
}

// Looks through the waiting queues in turn and stops at the first that has the task; only when
// none has it are the eligible tasks looked at. The caller need not know where the task is, and
// finding none is no error.
void RemoveTaskEverywhere(const char* path, CoreNoteId note_id) {
    ManagerState& m = Manager();
    uint32_t found;
    if (m.new_mail->RemoveTask(path, note_id)) {
        found = msg::kFoundInNewMail;
    } else if (m.doc_update->RemoveTask(path, note_id)) {
        found = msg::kFoundInDocUpdate;
    } else {
        SkdrAgentTask* scheduled = m.scheduled->FirstTask();
        while (scheduled != nullptr && !TaskMatches(scheduled, path, note_id))
            scheduled = scheduled->NextTask();
        if (scheduled != nullptr) {
            delete scheduled;
            found = msg::kFoundInScheduled;
        } else {
            // A task under way is dropped when its result comes back.
            for (SkdrAgentTask* t = m.eligible->FirstTask(); t != nullptr; t = t->NextTask()) {
                if (!TaskMatches(t, path, note_id)) continue;
                // An eligible task may be in the hands of an Executive, so it is marked and not
                // deleted. ReturnRunningTasks honours the same mark: if that Executive ends early,
                // the task is deleted instead of being scheduled again.
                t->flags |= kTaskDeleted;
                if (DebugOn(kDebugQueues)) CoreLogMessage(msg::kFoundInEligible, 0);
            }
            found = msg::kNotFoundInQueues;
        }
    }
    if (DebugOn(kDebugQueues)) CoreLogMessage(found, 0);
}

}  // namespace skdr
