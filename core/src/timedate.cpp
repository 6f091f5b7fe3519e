// TIMEDATE values: now, constants, comparison, adjustment, times of day, windows, text and
// parts, on the core clock and the local calendar.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "clock.h"
#include "platform/process.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/status.h"
#include "vlcore/timedate.h"

namespace vlcore {

// Gives hundredths of a second since local midnight, and 0 for constants. For 13:05:09.50 that is
// ((13 * 60 + 5) * 60 + 9) * 100 + 50 = 4710950.
int64_t WallTimeOfDay(int64_t v) {
    if (IsConstant(v)) return 0;
    // A value without a date carries its ticks beside the marker bit, so it needs no calendar
    // conversion.
    if (IsTimeOfDay(v)) return (v & ~kTimeOfDayBit) % kTicksPerDay;
    LocalParts p = ToLocal(v);
    return ((int64_t{p.hour} * 60 + p.minute) * 60 + p.second) * 100 + p.hundredths;
}

// Hundredths are dropped, and dates are shown in local time. The zero value gives an empty text,
// so callers must not take empty for failure.
std::string TimeText(int64_t v) {
    if (v == 0) return "";
    if (v == kLatest) return "latest";
    char text[40];
    if (IsTimeOfDay(v)) {
        int64_t tod = WallTimeOfDay(v) / 100;
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(tod / 3600),
                      static_cast<int>(tod / 60 % 60), static_cast<int>(tod % 60));
        return text;
    }
    LocalParts p = ToLocal(v);
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API void CoreTimeNow(TIMEDATE* now) {
    TdSet(now, NowTicks());
}

VLCORE_API void CoreTimeConstant(uint16_t which, TIMEDATE* value) {
    TdSet(value, which == CORE_TIME_LATEST ? kLatest : 0);
}

// Compares the raw values. A time of day carries kTimeOfDayBit and so sorts after the dates that
// CoreTimeAdjust can produce, which stay below that bit.
VLCORE_API int CoreTimeCompare(const TIMEDATE* a, const TIMEDATE* b) {
    int64_t x = TdValue(a), y = TdValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Constants are left unchanged with success, and a time of day moves only by hours, minutes and
// seconds, ignoring the calendar arguments. For a date, months and years come first, then days,
// then the elapsed part. The value is stored last, so an error leaves *time as it was.
VLCORE_API CoreStatus CoreTimeAdjust(TIMEDATE* time, int32_t seconds, int32_t minutes,
                                     int32_t hours, int32_t days, int32_t months, int32_t years) {
    if (time == nullptr) return CORE_ERR_BAD_ARGUMENT;
    int64_t v = TdValue(time);
    if (IsConstant(v)) return CORE_NOERROR;
    const int64_t elapsed =
        (int64_t{seconds} + int64_t{minutes} * 60 + int64_t{hours} * 3600) * 100;
    if (IsTimeOfDay(v)) {
        // The second modulo keeps the result positive when going back past midnight: 00:30 less
        // one hour is 180000 - 360000 = -180000, which becomes 8460000, or 23:30.
        int64_t tod = ((WallTimeOfDay(v) + elapsed) % kTicksPerDay + kTicksPerDay) % kTicksPerDay;
        TdSet(time, kTimeOfDayBit | tod);
        return CORE_NOERROR;
    }
    if (days != 0 || months != 0 || years != 0) {
        LocalParts p = ToLocal(v);
        // Counts months from year 0, so carrying into the year is a plain division. November 2024
        // plus 3 months gives 2024 * 12 + 10 + 3 = 24301, which is year 2025, remainder 1, so
        // February.
        int64_t month_index = int64_t{p.year} * 12 + (p.month - 1) + months + int64_t{years} * 12;
        int year = static_cast<int>(month_index / 12);
        int month = static_cast<int>(month_index % 12) + 1;
        // Must come before the table lookup, because a negative month index would leave a negative
        // remainder and so a bad position in kDays.
        if (year < 1900 || year > 9999) return CORE_ERR_BAD_TIME;
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
        // A day that the new month lacks becomes its last day. Days are added after that: 31
        // January 2023 plus one month and one day goes to 28 February and then to 1 March.
        int day = p.day > last ? last : p.day;
        int64_t day_number = DaysFromCivil(year, month, day) + days;
        int y, m, d;
        CivilFromDays(day_number, &y, &m, &d);
        if (y < 1900 || y > 9999) return CORE_ERR_BAD_TIME;
        // Rebuilding from local parts keeps the clock time, so one day across a daylight saving
        // change need not be 24 hours, while 24 hours passed as hours are added as exact ticks.
        v = LocalTicks(y, m, d, p.hour, p.minute, p.second, p.hundredths);
        if (v < 0) return CORE_ERR_BAD_TIME;
    }
    v += elapsed;
    // 0 is a constant and kTimeOfDayBit marks times of day, so a date must stay strictly between
    // them.
    if (v <= 0 || v >= kTimeOfDayBit) return CORE_ERR_BAD_TIME;
    TdSet(time, v);
    return CORE_NOERROR;
}

// Takes the date from date_source and keeps the time of day already in target. A source without a
// date leaves target alone; a constant in target counts as midnight.
VLCORE_API void CoreTimeCombine(const TIMEDATE* date_source, TIMEDATE* target) {
    if (target == nullptr) return;
    int64_t source = TdValue(date_source);
    if (IsConstant(source) || IsTimeOfDay(source)) return;
    int64_t tod = WallTimeOfDay(TdValue(target)) / 100;
    LocalParts p = ToLocal(source);
    int64_t v = LocalTicks(p.year, p.month, p.day, static_cast<int>(tod / 3600),
                           static_cast<int>(tod / 60 % 60), static_cast<int>(tod % 60),
                           static_cast<int>(WallTimeOfDay(TdValue(target)) % 100));
    if (v > 0) TdSet(target, v);
}

VLCORE_API int CoreTimeInInterval(const TIMEDATE* time, const TIMEDATE window[2]) {
    if (window == nullptr) return 1;
    const int64_t start = TdValue(&window[0]);
    const int64_t end = TdValue(&window[1]);
    if (start == 0 && end == 0) return 1;
    // Only times of day matter from here on; the dates of the moment and of the window's ends play
    // no part.
    const int64_t t = WallTimeOfDay(TdValue(time));
    const int64_t s = WallTimeOfDay(start);
    int64_t e = WallTimeOfDay(end);
    // An end at midnight means the end of the day, so 18:00 to 00:00 has s = 6480000 and e =
    // 8640000. A start still above the end is a window running over midnight, as with 22:00 to
    // 06:00, where s = 7920000 and e = 2160000.
    if (end == 0 || end == kLatest || e == 0) e = kTicksPerDay;
    if (s < e) return (t >= s && t < e) ? 0 : 1;
    if (s > e) return (t >= s || t < e) ? 0 : 1;
    return 1;
}

VLCORE_API CoreStatus CoreTimeFromTimeOfDay(int32_t day, uint32_t time_of_day, TIMEDATE* result) {
    if (result == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The time is in hundredths and must be less than one full day. This is checked for both
    // forms, with and without a date.
    if (time_of_day >= CORE_TICKS_PER_DAY) return CORE_ERR_BAD_TIME;
    if (day == CORE_ANY_DATE) {
        TdSet(result, kTimeOfDayBit | time_of_day);
        return CORE_NOERROR;
    }
    int y, m, d;
    CivilFromDays(day, &y, &m, &d);
    // For 4710950 the whole seconds are 47109, which split into 13:05:09, and the remaining 50 are
    // hundredths.
    uint32_t s = time_of_day / 100;
    int64_t v = LocalTicks(y, m, d, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                           static_cast<int>(s % 60), static_cast<int>(time_of_day % 100));
    if (v <= 0) return CORE_ERR_BAD_TIME;
    TdSet(result, v);
    return CORE_NOERROR;
}

// Constants give 0, so the result alone does not tell them from midnight.
VLCORE_API uint32_t CoreTimeOfDayValue(const TIMEDATE* time) {
    return static_cast<uint32_t>(WallTimeOfDay(TdValue(time)));
}

VLCORE_API CoreStatus CoreTimeDatePart(const TIMEDATE* time, uint16_t flags, TIMEDATE* result) {
    (void)flags;
    if (result == nullptr) return CORE_ERR_BAD_ARGUMENT;
    int64_t v = TdValue(time);
    // A value without a date has no date part and gives 0. The latest constant is kept as it is,
    // since it has no local day to round down to.
    if (IsTimeOfDay(v) || v == 0) {
        TdSet(result, 0);
        return CORE_NOERROR;
    }
    if (v == kLatest) {
        TdSet(result, kLatest);
        return CORE_NOERROR;
    }
    TdSet(result, LocalDayStart(v));
    return CORE_NOERROR;
}

VLCORE_API int32_t CoreTimeDiffSeconds(const TIMEDATE* later, const TIMEDATE* earlier) {
    int64_t a = TdValue(later), b = TdValue(earlier);
    // The difference of two 64-bit values can overflow, so the range is tested in floating point
    // first. The integer subtraction below then runs only when the result fits, and it drops
    // fractions: 150 ticks give 1 second.
    long double diff = (static_cast<long double>(a) - static_cast<long double>(b)) / 100;
    if (diff > INT32_MAX) return INT32_MAX;
    if (diff < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>((a - b) / 100);
}

VLCORE_API CoreStatus CoreTimeToText(const void* reserved1, const void* reserved2,
                                     const TIMEDATE* time, char* buffer, uint16_t size,
                                     uint16_t* length) {
    (void)reserved1;
    (void)reserved2;
    if (time == nullptr || buffer == nullptr || size == 0) return CORE_ERR_BAD_ARGUMENT;
    std::string text = TimeText(TdValue(time));
    // A text that does not fit is refused, not shortened. A full date and time has 19 characters
    // and needs a size of at least 20.
    if (text.size() + 1 > size) {
        buffer[0] = '\0';
        if (length != nullptr) *length = 0;
        return CORE_ERR_BAD_ARGUMENT;
    }
    size_t n = CopyCut(buffer, size, text);
    if (length != nullptr) *length = static_cast<uint16_t>(n);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreTimeFromParts(CoreTimeParts* parts) {
    if (parts == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const CoreTimeParts& p = *parts;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (p.year < 1900 || p.year > 9999 || p.month < 1 || p.month > 12) return CORE_ERR_BAD_TIME;
    bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    int last = kDays[p.month - 1] + (p.month == 2 && leap ? 1 : 0);
    // A day missing from the month is an error here, not moved to the last day as in
    // CoreTimeAdjust. The weekday is checked for range but has no effect on the value.
    if (p.day < 1 || p.day > last || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.hundredths < 0 || p.hundredths > 99 || p.weekday < 0 ||
        p.weekday > 7)
        return CORE_ERR_BAD_TIME;
    int64_t v;
    // A zone and dst of -1 mean local time, and two zeros skip the local conversion. Other
    // combinations are refused.
    if (p.zone == -1 && p.dst == -1) {
        v = LocalTicks(p.year, p.month, p.day, p.hour, p.minute, p.second, p.hundredths);
    } else if (p.zone == 0 && p.dst == 0) {
        // Counts ticks directly from the day number: day 1 at 01:00 is (24 + 1) * 3600 * 100 =
        // 9000000.
        v = ((DaysFromCivil(p.year, p.month, p.day) * 24 + p.hour) * 3600 + p.minute * 60 +
             p.second) *
                100 +
            p.hundredths;
    } else {
        return CORE_ERR_BAD_TIME;
    }
    if (v <= 0) return CORE_ERR_BAD_TIME;
    TdSet(&parts->time, v);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreTimeToParts(CoreTimeParts* parts) {
    if (parts == nullptr) return CORE_ERR_BAD_ARGUMENT;
    int64_t v = TdValue(&parts->time);
    // Constants and bare times of day have no calendar date, so they fail before any field is
    // changed.
    if (IsConstant(v) || IsTimeOfDay(v)) return CORE_ERR_BAD_TIME;
    LocalParts l = ToLocal(v);
    parts->year = l.year;
    parts->month = l.month;
    parts->day = l.day;
    parts->weekday = l.weekday;
    parts->hour = l.hour;
    parts->minute = l.minute;
    parts->second = l.second;
    parts->hundredths = l.hundredths;
    // Marks the parts as local time, so CoreTimeFromParts can read the same structure back.
    parts->zone = -1;
    parts->dst = -1;
    return CORE_NOERROR;
}

namespace {
std::mutex g_timers_mutex;
// Holds the tick at which each interval last started, keyed by its length in seconds. Callers must
// hold g_timers_mutex while they use the map.
std::map<uint32_t, int64_t>& Timers() {
    static std::map<uint32_t, int64_t> timers;
    return timers;
}
}  // namespace

// Callers in the process that pass the same number of seconds share one timer. The first call only
// starts it and returns 0: with 60 seconds started at tick 1000, the first call at tick 7000 or
// later returns 1.
VLCORE_API int CoreSecondsElapsed(uint32_t seconds) {
    const int64_t now = NowTicks();
    std::lock_guard<std::mutex> lock(g_timers_mutex);
    auto [it, fresh] = Timers().emplace(seconds, now);
    if (fresh) return 0;
    if (now - it->second >= int64_t{seconds} * 100) {
        // Restarts from now, not from the moment it was due, so several missed intervals are
        // reported once.
        it->second = now;
        return 1;
    }
    return 0;
}

VLCORE_API void CoreSleep(uint32_t milliseconds) {
    // The converted time is capped before the cast, so a long wait cannot turn into a negative
    // number.
    plat::SleepMilliseconds(
        static_cast<int32_t>(std::min<int64_t>(RealMilliseconds(milliseconds), INT32_MAX)));
}
