// The new-mail events the Manager takes in one scheduling interval: the router fills
// "SKNewMailEventQueue" with events for 100 databases (each with an agent waiting), and one
// drain releases them. Counters: events taken per second of draining, and events lost (puts
// the full queue refused) when an interval brings more than the queue holds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/ids.h"
#include "common/program.h"
#include "manager/event_queues.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "test_files.h"
#include "vlcore/vlcore.h"

namespace {

// Measures one call of ProcessEventQueues, which turns queued mail events into scheduled agent
// tasks. A static Manager prepares the environment, starts the core and the manager in this
// process and opens the event queue for posting. Each iteration clears the tasks, files one
// waiting agent per database and posts the events with the timer paused; only the drain is timed,
// and its outcome is checked with the timer paused again.
constexpr int kDatabases = 100;

struct Manager {
    testfiles::TempDir dir;
    CoreHandle router = 0;
    Manager() {
        const std::string ns = "skdrevbench" + std::to_string(::getpid());
        ::setenv("VLCORE_NS", ns.c_str(), 1);
        ::setenv("VLCORE_DATA", dir.path().c_str(), 1);
        ::setenv("VLCORE_LOG", dir.path().c_str(), 1);
        ::setenv("VLCORE_HOME", dir.path().c_str(), 1);
        ::setenv("VORLIN_INI", dir.File("vorlin.ini").c_str(), 1);
        ::unsetenv("VLCORE_CLOCK");
        testfiles::WriteFile(dir.File("vorlin.ini"), "ServerName=CN=Srv1/O=Acme\n");
        if (CoreInit(0, nullptr) != 0) std::abort();
        skdr::Program().in_process = true;
        if (skdr::InitManager() != 0) std::abort();
        CoreQueueCreate(skdr::kNewMailEventQueue, 0, 0);
        CoreQueueOpen(skdr::kNewMailEventQueue, 0, &router);
    }
    ~Manager() {
        skdr::ManagerShutdown();
        CoreQueueClose(router, 1);
        CoreNamespaceClean(std::getenv("VLCORE_NS"), nullptr);
        CoreTerm();
    }
};

// Used for both the agent's path and the text of the event, so that an event names the database
// its waiting agent was filed under.
std::string Path(int d) {
    return "db" + std::to_string(d) + ".vdb";
}

void Waiting(int d) {
    auto* t = new skdr::SkdrAgentTask;
    t->path.Set(Path(d).c_str());
    t->name.Set("waiting");
    t->owner.Set("CN=Ann Lee/O=Acme");
    t->owner_stats = skdr::GetOwnerStats(t->owner.get());
    t->schedule.trigger = CORE_TRIGGER_NEW_MAIL;
    CoreTimeNow(&t->last_start);
    t->last_run = t->last_start;
    skdr::Manager().new_mail->AddTask(t);
}

void BM_NewMailEventsOfAnInterval(benchmark::State& state) {
    // The benchmark library calls this function anew for each argument and each trial run. Being
    // static, the manager is set up once, outside the timed loop, and torn down at exit.
    static Manager manager;
    const int events = static_cast<int>(state.range(0));
    int64_t taken = 0, lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops what the previous iteration scheduled, so that the count checked below belongs to
        // this drain alone.
        skdr::ReleaseAllTasks();
        for (int d = 0; d < kDatabases; ++d)
            Waiting(d);
        int refused = 0;
        for (int e = 0; e < events; ++e) {
            const std::string p = Path(e % kDatabases);
            if (CoreQueuePut(manager.router, 0, p.data(), static_cast<uint16_t>(p.size()), 0) != 0)
                ++refused;
        }
        lost += refused;
        state.ResumeTiming();
        skdr::ProcessEventQueues();
        state.PauseTiming();
        // The drain must empty the queue and leave one scheduled task per database, not per event:
        // 1000 events go round the 100 databases ten times, and the expected count is min(1000,
        // 100) = 100.
        if (CoreQueueCount(manager.router) != 0 ||
            skdr::Manager().scheduled->count() !=
                static_cast<uint32_t>(std::min(events, kDatabases)))
            state.SkipWithError("an event was not taken");
        taken += events - refused;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(taken);
    state.counters["lost_per_interval"] =
        benchmark::Counter(static_cast<double>(lost) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NewMailEventsOfAnInterval)->Arg(100)->Arg(1000)->Arg(4096)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
