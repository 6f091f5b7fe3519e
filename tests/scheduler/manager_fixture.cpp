/*
 * Sets up the surroundings in which tests call the Manager's own functions directly. The
 * constructor clears the process-wide state, prepares clock, settings and server record, and only
 * then runs InitManager; the destructor shuts down, clears the state again and drops the
 * environment last. MakeTask and At supply tasks and times. The short form of At takes its day
 * from the core's clock, so the fixture has to exist first.
 */
#include "manager_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/debug.h"
#include "common/program.h"
#include "manager/task_queues.h"
#include "vlcore/vlcore.h"

namespace skdrtest {

ManagerFixture::ManagerFixture(const std::string& clock, const std::string& ini,
                               const std::vector<std::string>& record) {
    skdr::Manager() = skdr::ManagerState{};
    skdr::Program() = skdr::ProgramState{};
    env_ = std::make_unique<CoreEnv>(clock, std::string("ServerName=") + kServer + "\n" + ini);
    ServerRecord(record);
    skdr::ReadStartDebugSettings();
    init_status_ = skdr::InitManager();
    EXPECT_EQ(init_status_, 0);
    // EXPECT_EQ does not leave the constructor, so a failed start can get here without a block.
    // Moving the reload a day ahead keeps it from falling due during a test.
    if (skdr::Manager().block != nullptr) {
        TIMEDATE tomorrow;
        CoreTimeNow(&tomorrow);
        CoreTimeAdjust(&tomorrow, 0, 0, 0, 1, 0, 0);
        skdr::Manager().block->next_reload = tomorrow;
    }
}

ManagerFixture::~ManagerFixture() {
    // No Executive runs here: nothing to wait for.
    if (skdr::Manager().block != nullptr) skdr::Manager().block->in_process = 1;
    skdr::ManagerShutdown();
    skdr::Manager() = skdr::ManagerState{};
    skdr::Program() = skdr::ProgramState{};
    env_.reset();
}

// The caller owns the new task until it hands it to a queue.
skdr::SkdrAgentTask* MakeTask(const std::string& path, unsigned note_id, uint32_t trigger,
                              uint32_t kind, const TIMEDATE& next_run, uint32_t flags) {
    auto* t = new skdr::SkdrAgentTask;
    t->path.Set(path.c_str());
    t->name.Set(("agent" + std::to_string(note_id)).c_str());
    t->owner.Set("CN=Ann Lee/O=Acme");
    t->owner_stats = skdr::GetOwnerStats(t->owner.get());
    t->note_id = note_id;
    t->schedule.trigger = trigger;
    t->schedule.kind = kind;
    t->schedule.interval = 5;
    t->next_run = next_run;
    t->flags = skdr::kTaskEnabled | skdr::kTaskShared | flags;
    return t;
}

TIMEDATE At(const std::string& text) {
    CoreTimeParts p{};
    p.zone = p.dst = -1;
    if (text.size() > 5) {
        std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &p.year, &p.month, &p.day, &p.hour, &p.minute);
    } else {
        TIMEDATE now;
        CoreTimeNow(&now);
        p.time = now;
        CoreTimeToParts(&p);
        p.weekday = 0;
        p.second = p.hundredths = 0;
        std::sscanf(text.c_str(), "%d:%d", &p.hour, &p.minute);
    }
    // The short form has passed p through CoreTimeToParts, so both fields are set to -1 again.
    p.zone = p.dst = -1;
    EXPECT_EQ(CoreTimeFromParts(&p), 0) << text;
    return p.time;
}

}  // namespace skdrtest
