#include "manager/statistics.h"

#include "common/lists.h"
#include "common/time_util.h"
#include "manager/manager_state.h"

namespace skdr {

void PostHourlyStatistics() {
    ManagerBlock& m = *Manager().block;
    m.daily.scheduled_runs += m.hourly.scheduled_runs;
    m.daily.triggered_runs += m.hourly.triggered_runs;
    m.daily.unsuccessful_runs += m.hourly.unsuccessful_runs;
    m.daily.access_denials += m.hourly.access_denials;
    m.daily.used_time += m.hourly.used_time;
    m.hourly = RunStatistics{};
    m.hourly.start = Now();
}

void LogDailyStatistics() {
    ManagerBlock& m = *Manager().block;
    m.daily = RunStatistics{};
    m.daily.start = Now();
}

void FreeOwnerStats() {
    if (Manager().owners != nullptr) Manager().owners->Clear();
}

void WriteBillingRecord(const SkdrAgentTask* task, const RunResult& result) {
    (void)task;
    (void)result;  // billing records are not written yet
}

}  // namespace skdr
