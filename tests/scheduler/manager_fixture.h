// A Manager inside the test process: its block, shared blocks and queues made by InitManager in
// the test's own namespace, for the tests of its parts one by one.
#pragma once

#include <memory>
#include <string>

#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task.h"
#include "skdr_harness.h"

namespace skdrtest {

class ManagerFixture {
  public:
    // clock: VLCORE_CLOCK; ini: more lines of vorlin.ini after the server name.
    explicit ManagerFixture(const std::string& clock, const std::string& ini = "",
                            const std::vector<std::string>& record = {});
    ~ManagerFixture();

    CoreEnv& env() { return *env_; }
    skdr::ManagerBlock& block() { return *skdr::Manager().block; }
    CoreStatus init_status() const { return init_status_; }

  private:
    std::unique_ptr<CoreEnv> env_;
    CoreStatus init_status_ = 0;
};

// A task of the Manager (not in any queue) with the trigger, kind and next run.
skdr::SkdrAgentTask* MakeTask(const std::string& path, unsigned note_id, uint32_t trigger,
                              uint32_t kind, const TIMEDATE& next_run, uint32_t flags = 0);
// A local time of the core's calendar on the fake clock's day ("HH:MM" or "YYYY-MM-DD HH:MM").
TIMEDATE At(const std::string& text);

}  // namespace skdrtest
