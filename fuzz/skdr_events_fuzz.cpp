// Random console lines, agent-document messages, new-mail and document-update events and
// formula calls through the agent scheduler's Manager (in the process, as with "-w").
//
// Input: records of [kind byte] [u16 length] [bytes], as many as fit. Kind % 5: 0 a console
// line on "MQ$SKDR", 1 a message on "SKAgentDocQueue", 2 an event on "SKNewMailEventQueue",
// 3 an event on "SKDocUpdateQueue", 4 a formula call ([u16 function] then arguments of
// [u16 type] [u16 length] [bytes]) on the run data of db1.vdb. A Manager is set up once in a
// namespace and data directory of the process's own, with a database of agents and tasks
// waiting in both event queues for each input.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - every queue the Manager drains is empty afterwards;
// - every task sits in exactly one place, whole (its path one of the data directory's);
// - the eligible limit is 0 or 100, whatever the console said.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "executive/agent_classes.h"
#include "executive/run_data.h"
#include "manager/event_queues.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "skdr_core.h"
#include "vlcore/vlcore.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// Note ids of the scheduled agent (0) and the new-mail agent (1), filled once by SetUp and put
// into fresh tasks for every input.
CoreNoteId g_agents[2];
// Kept here because this queue is opened by the target itself and has no slot in the Manager's
// block.
CoreHandle g_new_mail = 0;
// Stays open from SetUp until exit, since every formula call prepares its run data on it.
CoreDb g_db = 0;

// Stores an enabled agent note whose trigger is the caller's, and leaves its id in g_agents[index]
// so that tasks can name a note that exists.
void MakeAgent(CoreDb db, const char* name, int index, double trigger) {
    CoreNote note = 0;
    if (CoreNoteCreate(db, &note) != 0) std::abort();
    uint16_t cls = CORE_NOTE_AGENT;
    CoreNoteWriteInfo(note, CORE_NOTE_INFO_CLASS, &cls);
    CoreNoteWriteText(note, "$TITLE", name, CORE_WHOLE);
    CoreNoteWriteText(note, "$Flags", "BS", CORE_WHOLE);
    CoreNoteWriteText(note, "$AssistOwner", "CN=Ann Lee/O=Acme", CORE_WHOLE);
    CoreNoteWriteText(note, "$AssistServer", "CN=Srv1/O=Acme", CORE_WHOLE);
    CoreNoteWriteText(note, "$AssistAction", "print x", CORE_WHOLE);
    NUMBER kind = 1, interval = 5;
    CoreNoteWriteNumber(note, "$AssistTrigger", &trigger);
    CoreNoteWriteNumber(note, "$AssistKind", &kind);
    CoreNoteWriteNumber(note, "$AssistInterval", &interval);
    NUMBER enabled = 1;
    CoreNoteWriteNumber(note, "$AssistEnabled", &enabled);
    if (CoreNoteUpdate(note, 0) != 0) std::abort();
    CoreNoteInfo(note, CORE_NOTE_INFO_ID, &g_agents[index]);
    CoreNoteClose(note);
}

void SetUp() {
    const std::string& dir = skdrfuzz::StartCore(
        "vorlin-skdr-events-fuzz", "skdrev",
        "ServerName=CN=Srv1/O=Acme\nMailServer=CN=Mail1/O=Acme\n", {"db1.vdb", "web.vdx"});
    if (CoreDbOpen("db1.vdb", &g_db) != 0) std::abort();
    MakeAgent(g_db, "One", 0, 1);
    MakeAgent(g_db, "Mail", 1, 2);
    ::mkdir((dir + "/web").c_str(), 0700);
    ::mkdir((dir + "/web/h").c_str(), 0700);
    FILE* page = std::fopen((dir + "/web/h/p").c_str(), "w");
    std::fputs("line one\nline two\n", page);
    std::fclose(page);
    skdr::Program().in_process = true;
    if (skdr::InitManager() != 0) std::abort();
    // The console queue a Manager outside the process would have, and the router's queue.
    CoreQueueCreate(skdr::kConsoleQueue, 0, 0);
    // The handle goes into the Manager's own slot, where the fuzz loop later finds it beside the
    // other queues.
    CoreQueueOpen(skdr::kConsoleQueue, 0, &skdr::Manager().block->queues[skdr::kQueueConsole]);
    CoreQueueCreate(skdr::kNewMailEventQueue, 0, 0);
    CoreQueueOpen(skdr::kNewMailEventQueue, 0, &g_new_mail);
    TIMEDATE tomorrow;
    CoreTimeNow(&tomorrow);
    CoreTimeAdjust(&tomorrow, 0, 0, 0, 1, 0, 0);
    skdr::Manager().block->next_reload = tomorrow;
    // Exit handlers run in reverse order of registration. StartCore has already registered the
    // removal of the scratch directory, so this one closes the Manager, the queue, the database
    // and the core while their files still exist.
    std::atexit([] {
        skdr::ManagerShutdown();
        CoreQueueClose(g_new_mail, 1);
        CoreDbClose(g_db);
        CoreNamespaceClean(std::getenv("VLCORE_NS"), nullptr);
        CoreTerm();
    });
}

// The task is a bare allocation that nothing here deletes: the caller must hand it to a queue or
// list at once, as FreshTasks does.
skdr::SkdrAgentTask* NewTask(const char* path, CoreNoteId id, uint32_t trigger) {
    auto* t = new skdr::SkdrAgentTask;
    t->path.Set(path);
    t->name.Set("task");
    t->owner.Set("CN=Ann Lee/O=Acme");
    // Looked up by the owner's name, so the owner has to be set first.
    t->owner_stats = skdr::GetOwnerStats(t->owner.get());
    t->note_id = id;
    t->schedule.trigger = trigger;
    t->schedule.kind = 1;
    t->schedule.interval = 5;
    t->flags = skdr::kTaskEnabled | skdr::kTaskShared;
    CoreTimeNow(&t->last_start);
    t->last_run = t->last_start;
    return t;
}

// Gives each input the same start: whatever the last input left is dropped, then two tasks wait
// for new mail, one for a document update, one is scheduled and one eligible. SetUp creates no
// db2.vdb, and ids 9 and 11 don't come from g_agents, so events also meet tasks without a prepared
// agent behind them.
void FreshTasks() {
    skdr::ManagerState& m = skdr::Manager();
    skdr::ReleaseAllTasks();
    m.eligible->Clear();
    m.new_mail->AddTask(NewTask("db1.vdb", g_agents[1], CORE_TRIGGER_NEW_MAIL));
    m.new_mail->AddTask(NewTask("db2.vdb", 9, CORE_TRIGGER_NEW_MAIL));
    m.doc_update->AddTask(NewTask("db1.vdb", 11, CORE_TRIGGER_DOC_UPDATE));
    m.scheduled->Append(NewTask("db1.vdb", g_agents[0], CORE_TRIGGER_SCHEDULED));
    m.eligible->Append(NewTask("db1.vdb", g_agents[0], CORE_TRIGGER_SCHEDULED));
}

// The cast loses nothing, because a length starts as a 16-bit field and is only ever lowered. The
// status is ignored: a message the queue refuses is simply missing from the run.
void Put(CoreHandle queue, const uint8_t* bytes, size_t length) {
    CoreQueuePut(queue, 0, bytes, static_cast<uint16_t>(length), 0);
}

void FormulaCall(const uint8_t* bytes, size_t length) {
    if (length < 2) return;
    static const uint16_t kCodes[] = {131, 170, 185, 176, 215, 216, 217, 218, 224, 231, 242, 999};
    // The remainder maps any two bytes to one of the twelve listed codes: bytes 13 and 0 give 13 %
    // 12 = 1, hence 170.
    const uint16_t function = kCodes[(bytes[0] | (bytes[1] << 8)) % std::size(kCodes)];
    std::vector<uint16_t> types;
    std::vector<CoreValueRef> values;
    size_t at = 2;
    while (at + 4 <= length && types.size() < 8) {
        const uint16_t type = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        size_t n = bytes[at + 2] | (bytes[at + 3] << 8);
        at += 4;
        // An argument that claims too much is cut to what is left. With 10 bytes in all, the first
        // argument's data starts at 6, so a claimed 300 becomes 4 and the loop ends.
        if (n > length - at) n = length - at;
        types.push_back(type);
        // Refers to the fuzzer's input without copying it, so the values hold only while that
        // input does, which covers the call below.
        values.push_back(CoreValueRef{bytes + at, static_cast<uint32_t>(n)});
        at += n;
    }
    skdr::RunData* data = skdr::ProcessRunData();
    if (skdr::PrepareRunData(data, "db1.vdb", g_db, nullptr) != 0) return;
    CoreHandle result = 0;
    uint32_t result_length = 0;
    skdr::FormulaCallback(nullptr, data, function, 0, static_cast<uint16_t>(types.size()),
                          types.data(), values.data(), &result, &result_length);
    // A zero handle means there is no result block. Otherwise the block is ours to free, and its
    // stated length must not run past its real size.
    if (result != 0) {
        Require(result_length <= CoreHandleSize(result), "a result is as long as its block");
        CoreHandleFree(result);
    }
    skdr::FreeRunData(data);
}

// These are the only paths FreshTasks hands out, so any other text means that a task was damaged
// or came from elsewhere.
bool KnownPath(const char* path) {
    return std::strcmp(path, "db1.vdb") == 0 || std::strcmp(path, "db2.vdb") == 0;
}

uint32_t CheckTasks(const skdr::SkdrTaskList& list) {
    uint32_t n = 0;
    for (const skdr::SkdrAgentTask* t = list.FirstTask(); t != nullptr; t = t->NextTask()) {
        // A task points back to a single list. If it were linked into two, the walk over one of
        // them would fail here, which is how "exactly one place" is tested.
        Require(t->list() == &list, "a task's list is the one that holds it");
        Require(KnownPath(t->path.get()), "tasks stay whole");
        ++n;
    }
    Require(n == list.count(), "a list counts its tasks");
    return n;
}

// Tasks wait in one list per database, so each list is checked on its own and the sum compared
// with the queue's total. The two fresh new-mail tasks, under different databases, add up as 1 + 1
// = 2.
uint32_t CheckWaiting(const skdr::SkdrEventQueue& q) {
    uint32_t n = 0;
    for (const skdr::SkdrListNode* e = q.entries().first(); e != nullptr; e = e->next())
        n += CheckTasks(static_cast<const skdr::SkdrEventDb*>(e)->tasks);
    Require(n == q.TaskCount(), "an event queue counts its waiting tasks");
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initializer of a function-local static runs once, so SetUp happens on the first input
    // only and its state serves all later ones.
    static bool ready = (SetUp(), true);
    (void)ready;
    skdr::ManagerState& m = skdr::Manager();
    FreshTasks();
    const uint32_t* queues = m.block->queues;
    size_t at = 0;
    int records = 0;
    while (at + 3 <= size && records < 64) {
        // The bytes 7, 5, 0 give kind 7 % 5 = 2 and length 5: a new-mail event of five bytes.
        const uint8_t kind = data[at] % 5;
        size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        // A record that claims more than remains takes the rest of the input and is the last one.
        if (length > size - at) length = size - at;
        const uint8_t* bytes = data + at;
        at += length;
        ++records;
        switch (kind) {
            case 0:
                Put(queues[skdr::kQueueConsole], bytes, length);
                break;
            case 1:
                Put(queues[skdr::kQueueAgentDoc], bytes, length);
                break;
            case 2:
                Put(g_new_mail, bytes, length);
                break;
            case 3:
                Put(queues[skdr::kQueueDocUpdate], bytes, length);
                break;
            default:
                // Runs at once, whereas the other kinds only queue their bytes. Formula calls
                // therefore see the fresh tasks before any queued line or event is handled.
                FormulaCall(bytes, length);
                break;
        }
    }
    // Console lines go first, so a limit or debug setting they change already applies when the
    // messages and events are processed.
    Require(skdr::ProcessConsoleCommands() == 0, "no line asks the Manager to quit");
    skdr::ProcessAgentDocQueue();
    skdr::ProcessEventQueues();
    for (uint32_t q : {queues[skdr::kQueueConsole], queues[skdr::kQueueAgentDoc],
                       queues[skdr::kQueueDocUpdate], g_new_mail})
        Require(CoreQueueCount(q) == 0, "every queue is drained");
    const int32_t limit = m.block->eligible_limit;
    Require(limit == 0 || limit == skdr::kEligibleLimit, "the eligible limit is 0 or 100");
    // An event may have moved tasks between queues, so all four places that FreshTasks fills are
    // walked, after the draining is done.
    CheckTasks(*m.scheduled);
    CheckTasks(*m.eligible);
    CheckWaiting(*m.new_mail);
    CheckWaiting(*m.doc_update);
    // The block and the debug settings outlive this call. Without these resets, a console line
    // from one input would change how the next one runs, and a failure couldn't be repeated from
    // its input alone.
    m.block->eligible_limit = skdr::kEligibleLimit;
    skdr::Debug() = skdr::DebugControl{};
    return 0;
}
