// The Manager's statistics: the hour's and the day's figures, and billing records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/records.h"
#include "manager/task.h"

namespace skdr {

// Every hour outside the sleep period: the hour's figures are posted, added to the day's
// (posted too), and the hour starts again.
void PostHourlyStatistics();
// At each daily reload: each owner's figures and the day's are logged, and the day starts
// again.
void LogDailyStatistics();
// Deletes the owners' records.
void FreeOwnerStats();
// A run that ended with outcome 0 on a server that bills.
void WriteBillingRecord(const SkdrAgentTask* task, const RunResult& result);
// The billing record of a run: its size, and its bytes (size of them, zeroed first).
size_t BillingRecordSize(const char* owner, const char* name, const char* path);
void FillBillingRecord(uint8_t* record, size_t size, const SkdrAgentTask* task,
                       const RunResult& result);

}  // namespace skdr
