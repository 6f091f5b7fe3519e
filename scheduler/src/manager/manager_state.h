// The Manager's state in its process: its block, the shared blocks it made, its queues and
// the process ids of the Executives it started.
#pragma once

#include <cstdint>

#include "common/ids.h"
#include "manager/manager_block.h"
#include "vlcore/timedate.h"

namespace skdr {

class SkdrScheduledQueue;
class SkdrEligibleQueue;
class SkdrEventQueue;
class SkdrList;

// A deadline of a step of the main loop: due once each time its seconds have passed, at
// whole multiples of them on the clock. Each step keeps its own.
struct StepTimer {
    int32_t seconds = 0;
    bool started = false;
    TIMEDATE next{};
    TIMEDATE fired{};  // the boundary of the last time it fell due (earliest before)
    // The first call starts the timer (not due).
    bool Due(const TIMEDATE& now);
};

struct ManagerState {
    ManagerBlock* block = nullptr;
    uint8_t* info = nullptr;    // 13070
    uint8_t* events = nullptr;  // 13068
    uint8_t* claims = nullptr;  // 13072
    uint8_t* lists = nullptr;   // 13074
    SkdrScheduledQueue* scheduled = nullptr;
    SkdrEligibleQueue* eligible = nullptr;
    SkdrEventQueue* new_mail = nullptr;
    SkdrEventQueue* doc_update = nullptr;
    SkdrList* owners = nullptr;
    uint32_t executive_pids[kMaxExecutives] = {};
    StepTimer pass{10}, quarter{900}, half_hour{1800}, hour{3600}, interval{60};
};

ManagerState& Manager();

// The Manager's task queues and owner list: made (263 when memory runs out) and deleted.
CoreStatus CreateTaskQueues();
void DeleteTaskQueues();

}  // namespace skdr
