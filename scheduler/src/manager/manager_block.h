// The Manager block (shared block 13069): the Manager's parameters, periods and statistics.
// Only the Manager uses it; its existence marks a running Manager on the machine. Fixed-width
// fields only (it is shared memory: handles, never addresses).
#pragma once

#include <cstdint>
#include <type_traits>

#include "vlcore/types.h"

namespace skdr {

enum Period : int32_t {
    kPeriodSleep = 0,
    kPeriodDaytime = 1,
    kPeriodNighttime = 2,
    kPeriodUnset = 3
};

struct ControlParameters {
    int32_t concurrency;
    int32_t max_minutes;
    int32_t max_percent;
};

struct RunStatistics {
    TIMEDATE start;
    uint32_t scheduled_runs;
    uint32_t triggered_runs;
    uint32_t access_denials;
    uint32_t unsuccessful_runs;
    uint32_t used_time;  // hundredths of a second
};

enum ManagerQueue { kQueueConsole = 0, kQueueAgentDoc, kQueueDocUpdate, kQueueInput, kQueueOutput };

struct ManagerBlock {
    TIMEDATE start_time;
    TIMEDATE reload_time_of_day;
    TIMEDATE next_reload;
    TIMEDATE directory_stamp;
    int32_t period;
    ControlParameters in_force;
    TIMEDATE day_window[2];
    ControlParameters daytime;
    TIMEDATE night_window[2];
    ControlParameters nighttime;
    int32_t interval;  // minutes
    uint16_t weekend_days;
    uint16_t reserved;
    int32_t new_mail_delay;
    int32_t doc_update_delay;
    int32_t new_mail_min_interval;
    int32_t doc_update_min_interval;
    int32_t running_executives;
    int32_t eligible_limit;
    char server_name[257];
    uint8_t reserved2[3];
    int32_t in_process;
    RunStatistics hourly;
    RunStatistics daily;
    uint32_t queues[5];  // core queue handles, by ManagerQueue
    int32_t billing;
};
static_assert(std::is_trivially_copyable_v<ManagerBlock>);

constexpr int32_t kEligibleLimit = 100;

}  // namespace skdr
