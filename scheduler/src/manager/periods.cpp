// The daytime, nighttime and sleep periods and the control parameters they bring.
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// Only the minutes limit is also published in the info block, under its exclusive lock; the other
// parameters stay in the Manager block.
void TakeParameters(const ControlParameters& p) {
    ManagerState& m = Manager();
    m.block->in_force = p;
    SharedLock lock(InfoLock(m.info), true);
    SetInfoMaxMinutes(m.info, static_cast<uint32_t>(p.max_minutes));
}

}  // namespace

// A result of 0 from CoreTimeInInterval means inside the window. Daytime is tested first and wins
// where the windows overlap; outside both it is sleep.
int UpdatePeriod() {
    ManagerBlock& b = *Manager().block;
    const int32_t old = b.period;
    const TIMEDATE now = Now();
    int32_t period = kPeriodSleep;
    if (CoreTimeInInterval(&now, b.day_window) == 0)
        period = kPeriodDaytime;
    else if (CoreTimeInInterval(&now, b.night_window) == 0)
        period = kPeriodNighttime;
    if (period == old) return 0;
    b.period = period;
    const bool report = DebugOn(kDebugPeriods) && old != kPeriodUnset;
    if (period == kPeriodSleep) {
        // Sleep changes concurrency alone; the other limits keep the last period's values.
        b.in_force.concurrency = 1;
        if (report) CoreLogMessage(msg::kSleepMode, 0);
        return 1;
    }
    TakeParameters(period == kPeriodDaytime ? b.daytime : b.nighttime);
    if (report) {
        CoreLogMessage(period == kPeriodDaytime ? msg::kEnteredDaytime : msg::kEnteredNighttime, 0);
        ReportControlParameters();
    }
    return 1;
}

// Sleep is left out on purpose, so its concurrency of 1 survives a changed server record.
void ApplyPeriodParameters() {
    ManagerBlock& b = *Manager().block;
    if (b.period == kPeriodDaytime)
        TakeParameters(b.daytime);
    else if (b.period == kPeriodNighttime)
        TakeParameters(b.nighttime);
}

}  // namespace skdr
