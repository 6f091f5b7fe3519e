// The start-up report and the reports of the control parameters and access lists.
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint32_t kDaytimePeriod = 13097;
constexpr uint32_t kNighttimePeriod = 13098;
constexpr uint32_t kCurrentParameters = 13122;
constexpr uint32_t kReloadAt = 13123;
constexpr uint32_t kInDaytime = 13154;
constexpr uint32_t kInNighttime = 13155;
constexpr uint32_t kConcurrency = 13171;
constexpr uint32_t kMaxMinutes = 13172;
constexpr uint32_t kMaxPercent = 13173;
constexpr uint32_t kPrivateAll = 13165;
constexpr uint32_t kPrivateSome = 13166;
constexpr uint32_t kRestrictedNone = 13167;
constexpr uint32_t kRestrictedSome = 13168;
constexpr uint32_t kUnrestrictedNone = 13169;
constexpr uint32_t kUnrestrictedSome = 13170;

// A time of day as text; midnight for the earliest or latest value, "**" when it has none.
void TimeText(const TIMEDATE& t, char out[81]) {
    const TIMEDATE latest = Latest();
    TIMEDATE shown = IsEarliest(t) || CoreTimeCompare(&t, &latest) == 0 ? TimeOfDay(0) : t;
    uint16_t length = 0;
    if (CoreTimeToText(nullptr, nullptr, &shown, out, 80, &length) != 0) CoreStrCopy(out, "**");
}

}  // namespace

void LogStartup() {
    CoreLogMessage(msg::kSkedrinStarted, 0);
    if (!DebugOn(kDebugPeriods)) return;
    const ManagerBlock& b = *Manager().block;
    char start[81], end[81];
    TimeText(b.day_window[0], start);
    TimeText(b.day_window[1], end);
    CoreLogMessage(kDaytimePeriod, 0, start, end);
    if (!IsEarliest(b.night_window[0]) && !IsEarliest(b.night_window[1])) {
        TimeText(b.night_window[0], start);
        TimeText(b.night_window[1], end);
        CoreLogMessage(kNighttimePeriod, 0, start, end);
    }
    ReportControlParameters();
    ReportAccessLists();
}

void ReportControlParameters() {
    const ManagerBlock& b = *Manager().block;
    CoreLogMessage(kCurrentParameters, 0);
    char reload[81];
    TimeText(b.reload_time_of_day, reload);
    CoreLogMessage(kReloadAt, 0, reload);
    if (b.period == kPeriodSleep) {
        CoreLogMessage(msg::kSleepMode, 0);
        return;
    }
    if (b.period == kPeriodDaytime) CoreLogMessage(kInDaytime, 0);
    if (b.period == kPeriodNighttime) CoreLogMessage(kInNighttime, 0);
    CoreLogMessage(kConcurrency, 0, static_cast<int>(b.in_force.concurrency));
    CoreLogMessage(kMaxMinutes, 0, static_cast<int>(b.in_force.max_minutes));
    CoreLogMessage(kMaxPercent, 0, static_cast<int>(b.in_force.max_percent));
}

void ReportAccessLists() {
    ManagerState& m = Manager();
    bool private_list, restricted, unrestricted;
    {
        SharedLock lock(InfoLock(m.info), false);
        private_list = InfoListText(m.info, kPrivateList)[0] != '\0';
        restricted = InfoListText(m.info, kRestrictedList)[0] != '\0';
        unrestricted = InfoListText(m.info, kUnrestrictedList)[0] != '\0';
    }
    CoreLogMessage(private_list ? kPrivateSome : kPrivateAll, 0);
    CoreLogMessage(restricted ? kRestrictedSome : kRestrictedNone, 0);
    CoreLogMessage(unrestricted ? kUnrestrictedSome : kUnrestrictedNone, 0);
}

}  // namespace skdr
