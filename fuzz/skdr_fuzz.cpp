// Random run requests and run results through the agent scheduler: put on "SKExecInputQ" for
// an Executive's scan and dispatch (in the Manager's process, as with "-w"), and on
// "SKExecOutputQ" for the Manager's results against tasks of its Eligible Queue.
//
// Input: messages of [queue byte: bit 0 = the result queue] [put class byte] [u16 length]
// [bytes], as many as fit. A Manager and Executive 1 are set up once in a namespace and data
// directory of the process's own, with a database of agents the requests may name.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - after the Executive's turn the input queue holds no message it could have taken;
// - every task of the Eligible Queue is still a whole task, and results never add to it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "executive/executive.h"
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

CoreNoteId g_agents[2];

void MakeAgent(CoreDb db, const char* name, int index) {
    CoreNote note = 0;
    if (CoreNoteCreate(db, &note) != 0) std::abort();
    uint16_t cls = CORE_NOTE_AGENT;
    CoreNoteWriteInfo(note, CORE_NOTE_INFO_CLASS, &cls);
    CoreNoteWriteText(note, "$TITLE", name, CORE_WHOLE);
    CoreNoteWriteText(note, "$Flags", "BS", CORE_WHOLE);
    CoreNoteWriteText(note, "$AssistOwner", "CN=Ann Lee/O=Acme", CORE_WHOLE);
    CoreNoteWriteText(note, "$AssistAction", index == 0 ? "print x" : "status 3", CORE_WHOLE);
    NUMBER trigger = 1, kind = 1, interval = 5;
    CoreNoteWriteNumber(note, "$AssistTrigger", &trigger);
    CoreNoteWriteNumber(note, "$AssistKind", &kind);
    CoreNoteWriteNumber(note, "$AssistInterval", &interval);
    if (CoreNoteUpdate(note, 0) != 0) std::abort();
    CoreNoteInfo(note, CORE_NOTE_INFO_ID, &g_agents[index]);
    CoreNoteClose(note);
}

void SetUp() {
    skdrfuzz::StartCore("vorlin-skdr-fuzz", "skdrfz", "ServerName=CN=Srv1/O=Acme\n", {"db1.vdb"});
    CoreDb db = 0;
    if (CoreDbOpen("db1.vdb", &db) != 0) std::abort();
    MakeAgent(db, "One", 0);
    MakeAgent(db, "Two", 1);
    CoreDbClose(db);
    skdr::Program().in_process = true;
    if (skdr::InitManager() != 0) std::abort();
    if (skdr::AttachExecutive(1) != 0) std::abort();
    TIMEDATE tomorrow;
    CoreTimeNow(&tomorrow);
    CoreTimeAdjust(&tomorrow, 0, 0, 0, 1, 0, 0);
    skdr::Manager().block->next_reload = tomorrow;
    // Registered after the core's own tables exist, so that it runs before they go at exit.
    std::atexit([] {
        skdr::DetachExecutive();
        skdr::ManagerShutdown();
        CoreNamespaceClean(std::getenv("VLCORE_NS"), nullptr);
        CoreTerm();
    });
}

void FreshTasks() {
    skdr::ManagerState& m = skdr::Manager();
    skdr::ReleaseAllTasks();
    m.eligible->Clear();
    for (int i = 0; i < 3; ++i) {
        auto* t = new skdr::SkdrAgentTask;
        t->path.Set("db1.vdb");
        t->name.Set("task");
        t->owner.Set("CN=Ann Lee/O=Acme");
        t->owner_stats = skdr::GetOwnerStats(t->owner.get());
        t->note_id = i < 2 ? g_agents[i] : 77;
        t->schedule.trigger = i == 2 ? CORE_TRIGGER_NEW_MAIL : CORE_TRIGGER_SCHEDULED;
        t->schedule.kind = 1;
        t->schedule.interval = 5;
        CoreTimeNow(&t->queued);
        t->flags = skdr::kTaskEnabled | (i == 1 ? skdr::kTaskDeleted : 0);
        m.eligible->Append(t);
    }
}

void Drain(CoreHandle queue) {
    uint8_t buffer[512];
    uint16_t length = 0;
    while (CoreQueueGet(queue, buffer, sizeof buffer, 0, 0, &length) == 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (SetUp(), true);
    (void)ready;
    skdr::ManagerState& m = skdr::Manager();
    const CoreHandle in = m.block->queues[skdr::kQueueInput];
    const CoreHandle out = m.block->queues[skdr::kQueueOutput];
    FreshTasks();
    size_t at = 0;
    int messages = 0;
    while (at + 4 <= size && messages < 64) {
        const uint8_t target = data[at];
        const uint8_t put_class = data[at + 1];
        size_t length = data[at + 2] | (data[at + 3] << 8);
        at += 4;
        if (length > size - at) length = size - at;
        if (length > 600) length = 600;
        CoreQueuePut((target & 1) != 0 ? out : in, put_class, data + at,
                     static_cast<uint16_t>(length), 0);
        at += length;
        ++messages;
    }
    const uint32_t eligible_before = m.eligible->count();
    // The Executive's turn: requests until none is left for it (or a stop).
    while (skdr::RunInProcessExecutive() != 0) {
    }
    skdr::ReleaseDatabase();
    // Nothing it could take stays: what is left is addressed to other Executives.
    struct Left {
        int takeable = 0;
    } left;
    uint8_t buffer[skdr::kRunRequestSize];
    uint16_t length = 0;
    CoreQueueScan(
        in, buffer, sizeof buffer, 0,
        [](const void* message, uint16_t len, uint16_t put_class, void* context) -> CoreStatus {
            skdr::RunRequest r;
            const bool whole = skdr::DecodeRunRequest(message, len, &r);
            const bool other = whole && put_class == skdr::kClassControl && r.executive != 1;
            if (!other) ++static_cast<Left*>(context)->takeable;
            return 0;
        },
        &left, &length);
    Require(left.takeable == 0, "the Executive takes or removes every message it may");
    skdr::ProcessRunResults();
    Require(m.eligible->count() <= eligible_before, "results never add eligible tasks");
    for (skdr::SkdrAgentTask* t = m.eligible->FirstTask(); t != nullptr; t = t->NextTask())
        Require(std::strcmp(t->path.get(), "db1.vdb") == 0, "eligible tasks stay whole");
    Drain(in);
    Drain(out);
    skdr::Debug() = skdr::DebugControl{};
    return 0;
}
