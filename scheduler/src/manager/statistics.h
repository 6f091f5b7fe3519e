// The Manager's statistics: the hour's and the day's figures, and billing records.
#pragma once

#include "common/records.h"
#include "manager/task.h"

namespace skdr {

// Every hour outside the sleep period: the hour's figures go into the day's and the hour
// starts again.
void PostHourlyStatistics();
// At each daily reload: the day's figures start again.
void LogDailyStatistics();
// Deletes the owners' records.
void FreeOwnerStats();
// A run that ended with outcome 0 on a server that bills.
void WriteBillingRecord(const SkdrAgentTask* task, const RunResult& result);

}  // namespace skdr
