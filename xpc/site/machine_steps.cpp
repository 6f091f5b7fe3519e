// What the site and negotiation machines share of their stepping: the log lines of a cell that
// should never be reached and of an action the machine does not know, and the runaway guard.
#include "driver.h"
#include "site/site.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr int kGuardSteps = 60;
constexpr uint32_t kGuardPauseMs = 2000;

}  // namespace

void Log_MachineBug(const char* machine, uint8_t state, uint16_t event) {
    LogLine("Bug in %s: State = %3d, Event = %3d", machine, state, event);
}

void Log_UnknownAction(const char* machine, uint8_t action, uint16_t event, uint8_t state) {
    LogLine("Bug in %s, action=%X, event=%X, state=%X\n", machine, action, event, state);
}

bool Guard_Runaway(const char* trace_name, int steps) {
    if (steps < kGuardSteps) return true;
    Trace("%s: runaway, step %d", trace_name, steps);
    // The pause gives the port lock up: a sleep under it would hold every port still.
    Pause_OutsidePort(kGuardPauseMs);
    return Proc().port != nullptr;
}

}  // namespace xpc
