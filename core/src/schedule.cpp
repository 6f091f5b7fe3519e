// The next run time of an agent's schedule.
#include <cstddef>

#include "clock.h"
#include "timedate_value.h"
#include "vlcore/status.h"
#include "vlcore/timedate.h"

// ASSISTSCHEDULESTRUCT comes in through the exported call, so these checks stop the build when a
// field moves or the size changes, instead of letting callers' bytes be misread.
static_assert(offsetof(ASSISTSCHEDULESTRUCT, first_date) == 24);
static_assert(offsetof(ASSISTSCHEDULESTRUCT, last_date) == 32);
static_assert(offsetof(ASSISTSCHEDULESTRUCT, server) == 52);
static_assert(offsetof(ASSISTSCHEDULESTRUCT, weekday) == 312);
static_assert(offsetof(ASSISTSCHEDULESTRUCT, flags) == 320);
static_assert(sizeof(ASSISTSCHEDULESTRUCT) == CORE_SCHEDULE_SIZE);

namespace vlcore {
namespace {

// Bounds the day search in CoreNextScheduleTime. It ends schedules that can match no day, such as
// a weekly one whose weekday is also a skipped weekend day.
constexpr int kDaysAhead = 800;

// The ticks of a wall-clock offset (hundredths, may pass midnight) from the start of day.
int64_t SlotTicks(int64_t day, int64_t offset) {
    // Carries whole days over before the offset is split into a clock time: 22:00 (7,920,000) plus
    // three hours is 9,000,000, which becomes the next day at 360,000, or 01:00.
    day += offset / kTicksPerDay;
    offset %= kTicksPerDay;
    int y, m, d;
    CivilFromDays(day, &y, &m, &d);
    int64_t s = offset / 100;
    return LocalTicks(y, m, d, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                      static_cast<int>(s % 60), static_cast<int>(offset % 100));
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int Weekday(int64_t day) {  // 1 Sunday .. 7; day 0 (1970-01-01) was a Thursday
    // The added 7 keeps the sum positive for days before 1970, where % gives a negative remainder.
    // Day 0 gives 4 + 1 = 5, Thursday; day -1 gives 3 + 1 = 4, Wednesday.
    return static_cast<int>(((day % 7) + 7 + 4) % 7) + 1;
}

bool RunsOnDay(const ASSISTSCHEDULESTRUCT& s, int64_t day, uint16_t weekend_days) {
    const int wd = Weekday(day);
    // Bit 0 of weekend_days is Sunday and bit 6 Saturday, so 0x41 skips both.
    if ((s.flags & CORE_SCHEDULE_SKIP_WEEKEND) != 0 && (weekend_days & (1u << (wd - 1))) != 0)
        return false;
    if (s.kind == CORE_SCHEDULE_WEEKLY) return static_cast<uint32_t>(wd) == s.weekday;
    if (s.kind == CORE_SCHEDULE_MONTHLY) {
        int y, m, d;
        CivilFromDays(day, &y, &m, &d);
        int want = static_cast<int>(s.month_day);
        // A day the month lacks falls on its last day, so 31 runs on 30 April and on 28 or 29
        // February instead of skipping the month.
        if (want > DaysInMonth(y, m)) want = DaysInMonth(y, m);
        return d == want;
    }
    return true;
}

bool Valid(const ASSISTSCHEDULESTRUCT& s) {
    if (s.window_start >= CORE_TICKS_PER_DAY || s.window_end >= CORE_TICKS_PER_DAY) return false;
    switch (s.kind) {
        case CORE_SCHEDULE_INTERVAL:
            // The interval is in minutes, at most one day. Zero must be refused, because it would
            // be the step of the loop in FirstSlotAfter.
            return s.interval > 0 && s.interval <= 24 * 60;
        case CORE_SCHEDULE_DAILY:
            return true;
        case CORE_SCHEDULE_WEEKLY:
            return s.weekday >= 1 && s.weekday <= 7;
        case CORE_SCHEDULE_MONTHLY:
            return s.month_day >= 1 && s.month_day <= 31;
        default:
            return false;
    }
}

// The first slot of day's window after after (0 when none).
int64_t FirstSlotAfter(const ASSISTSCHEDULESTRUCT& s, int64_t day, int64_t after) {
    const int64_t start = s.window_start;
    // The other kinds have a single slot a day, at the start of the window; the window's end plays
    // no part for them.
    if (s.kind != CORE_SCHEDULE_INTERVAL) {
        int64_t t = SlotTicks(day, start);
        return t > after ? t : 0;
    }
    // An end of 0 means midnight at the close of the day, so a window with both ends 0 covers the
    // whole day and passes the equality test below.
    const int64_t end = s.window_end == 0 ? kTicksPerDay : s.window_end;
    // A window from 22:00 to 02:00 passes midnight: 8,640,000 - 7,920,000 + 720,000 = 1,440,000
    // ticks, four hours.
    const int64_t span = start < end ? end - start : kTicksPerDay - start + end;
    if (start == end) return 0;
    const int64_t step = int64_t{s.interval} * 6000;
    // The end itself is no slot: 09:00 to 10:00 every 30 minutes gives 09:00 and 09:30.
    for (int64_t offset = 0; offset < span; offset += step) {
        int64_t t = SlotTicks(day, start + offset);
        if (t > after) return t;
    }
    return 0;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreNextScheduleTime(const ASSISTSCHEDULESTRUCT* schedule,
                                           const TIMEDATE* base, uint16_t weekend_days,
                                           TIMEDATE* result) {
    if (schedule == nullptr || result == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const ASSISTSCHEDULESTRUCT& s = *schedule;
    if (!Valid(s)) return CORE_ERR_BAD_SCHEDULE;
    int64_t after = TdValue(base);
    // A base without a date names no day to search from, so the search starts from now.
    if (after == 0 || IsTimeOfDay(after)) after = NowTicks();
    // The status 1, here and in the loop, means that the schedule has no further run; result is
    // left untouched.
    if (after == kLatest) return 1;
    const int64_t first = TdValue(&s.first_date);
    const int64_t last = TdValue(&s.last_date);
    const int64_t first_day =
        (first == 0 || IsTimeOfDay(first)) ? INT64_MIN : LocalDayNumber(first);
    const int64_t last_day = (last == 0 || IsTimeOfDay(last)) ? INT64_MAX
                             : last == kLatest                ? INT64_MAX
                                                              : LocalDayNumber(last);
    // Windows that pass midnight begin the day before.
    int64_t day = LocalDayNumber(after) - 1;
    if (first_day != INT64_MIN && first_day > day) day = first_day;
    for (int i = 0; i < kDaysAhead; ++i, ++day) {
        // The limit is on the day a window opens, so one that opens on the last day can still give
        // a slot after midnight.
        if (day > last_day) return 1;
        if (!RunsOnDay(s, day, weekend_days)) continue;
        int64_t t = FirstSlotAfter(s, day, after);
        if (t > 0) {
            TdSet(result, t);
            return CORE_NOERROR;
        }
    }
    return CORE_ERR_BAD_SCHEDULE;
}
