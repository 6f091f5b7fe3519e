// TIMEDATE values on the local calendar (Berlin: daylight saving from 2026-03-29 02:00 to
// 03:00), windows and the next time of each kind of schedule.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core_env.h"
#include "vlcore/vlcore.h"

namespace {

// Every TEST_F below gets a new fixture, so the zone is set again before each test and the literal
// hours in the tables do not depend on the machine's own zone.
class CoreTime : public ::testing::Test {
  protected:
    // Setting the variable alone is not enough: tzset makes the C library take the new zone into
    // its local time state. The zone is not put back afterwards, so it stays for whatever runs
    // later in the same process.
    void SetUp() override {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
};

// A refused date counts as a failure but does not stop the test: the ASSERT macros cannot be used
// in a function that returns a value.
TIMEDATE At(int y, int mo, int d, int h, int mi, int s = 0) {
    CoreTimeParts p{};
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    // The braces above left 0 in both fields, so -1 has to be set by hand; the same pair serves
    // winter and summer dates alike.
    p.zone = -1;
    p.dst = -1;
    EXPECT_EQ(CoreTimeFromParts(&p), 0);
    return p.time;
}

// The time of day is in hundredths of a second, 6000 to the minute: 07:05 is 425 minutes, or
// 2550000. Without a date, Text writes only the clock part.
TIMEDATE Tod(int h, int mi) {
    TIMEDATE t;
    EXPECT_EQ(CoreTimeFromTimeOfDay(CORE_ANY_DATE, static_cast<uint32_t>((h * 60 + mi) * 6000), &t),
              0);
    return t;
}

// The string is built from the returned length, not from a terminator, so a value with no text
// gives an empty string.
std::string Text(const TIMEDATE& t) {
    char text[80];
    uint16_t length = 0;
    EXPECT_EQ(CoreTimeToText(nullptr, nullptr, &t, text, sizeof text, &length), 0);
    return std::string(text, length);
}

TIMEDATE Constant(uint16_t which) {
    TIMEDATE t;
    CoreTimeConstant(which, &t);
    return t;
}

TEST_F(CoreTime, ComparesAndWritesValues) {
    TIMEDATE now;
    CoreTimeNow(&now);
    TIMEDATE earliest = Constant(CORE_TIME_EARLIEST), latest = Constant(CORE_TIME_LATEST);
    EXPECT_LT(CoreTimeCompare(&earliest, &now), 0);  // a before b gives less than 0
    EXPECT_GT(CoreTimeCompare(&latest, &now), 0);
    EXPECT_EQ(CoreTimeCompare(&now, &now), 0);
    // The length is given because the literal is made of zero bytes, which would end a string
    // comparison at once.
    EXPECT_EQ(std::memcmp(earliest.bytes, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(Text(earliest), "");
    EXPECT_EQ(Text(latest), "latest");
    EXPECT_EQ(Text(At(1996, 3, 15, 12, 30)), "1996-03-15 12:30:00");
    EXPECT_EQ(Text(Tod(7, 5)), "07:05:00");
    TIMEDATE later = At(2026, 3, 2, 9, 0), earlier = At(2026, 3, 2, 8, 0);
    // The result is the first argument minus the second, so the later time goes first to get a
    // positive number.
    EXPECT_EQ(CoreTimeDiffSeconds(&later, &earlier), 3600);
    CoreTimeParts bad{};
    bad.year = 2026;
    bad.month = 2;
    bad.day = 29;  // not a leap year: refused, never moved to March
    bad.zone = bad.dst = -1;
    EXPECT_EQ(CoreTimeFromParts(&bad), CORE_ERR_BAD_TIME);
    // A stored value at the low end of the 64-bit range (bytes from a damaged record) is
    // written as some date and never overflows on the way to seconds.
    TIMEDATE lowest;
    std::memcpy(lowest.bytes, "\x5a\x00\x00\x00\x00\x00\x00\x80", 8);
    // Text also expects status 0, so this value must be converted and not refused.
    EXPECT_FALSE(Text(lowest).empty());
}

TEST_F(CoreTime, AdjustsOnTheLocalCalendar) {
    // Amounts run from the smallest unit to the largest. Days, months and years keep the clock
    // reading; smaller units count elapsed time, so across the 23-hour day a day from noon ends at
    // noon but 24 hours end at 13:00.
    struct Case {
        TIMEDATE from;
        int seconds, minutes, hours, days, months, years;
        std::string want;
    } cases[] = {
        {At(2026, 1, 31, 10, 0), 0, 0, 0, 0, 1, 0, "2026-02-28 10:00:00"},   // month end clamps
        {At(2026, 3, 28, 12, 0), 0, 0, 0, 1, 0, 0, "2026-03-29 12:00:00"},   // over the DST start
        {At(2026, 3, 28, 12, 0), 0, 0, 24, 0, 0, 0, "2026-03-29 13:00:00"},  // 24 elapsed hours
        {At(2026, 3, 2, 23, 30), 0, 90, 0, 0, 0, 0, "2026-03-03 01:00:00"},
        {At(2024, 2, 29, 8, 0), 0, 0, 0, 0, 0, 1, "2025-02-28 08:00:00"},
        {At(2026, 3, 2, 8, 0), 30, 0, 0, -2, 0, 0, "2026-02-28 08:00:30"},
        {Tod(23, 0), 0, 0, 2, 0, 0, 0, "01:00:00"},                // round the clock
        {Constant(CORE_TIME_LATEST), 0, 5, 0, 1, 0, 0, "latest"},  // constants stay
        {Constant(CORE_TIME_EARLIEST), 0, 5, 0, 1, 0, 0, ""},
    };
    // The reference is not const because CoreTimeAdjust changes the value in place; the text is
    // then taken from the same object.
    for (Case& c : cases) {
        EXPECT_EQ(CoreTimeAdjust(&c.from, c.seconds, c.minutes, c.hours, c.days, c.months, c.years),
                  0);
        EXPECT_EQ(Text(c.from), c.want);
    }
    // Combining takes only the day from the first value and keeps the clock time already in the
    // second: the 23:00 of date is dropped and 06:15 stays.
    TIMEDATE target = Tod(6, 15);
    TIMEDATE date = At(2026, 3, 29, 23, 0);
    CoreTimeCombine(&date, &target);
    EXPECT_EQ(Text(target), "2026-03-29 06:15:00");
    TIMEDATE day;
    // Midnight is found on the calendar. Going back 23 elapsed hours from 23:00 on this short day
    // would end at 23:00 on the 28th.
    CoreTimeDatePart(&date, 0, &day);
    EXPECT_EQ(Text(day), "2026-03-29 00:00:00");
    // This is the clock reading in hundredths, 23 hours, although only 22 hours have passed since
    // midnight on this day.
    EXPECT_EQ(CoreTimeOfDayValue(&date), 23u * 360000u);
}

TEST_F(CoreTime, WindowsIncludeTheirStartAndWrapPastMidnight) {
    TIMEDATE day[2] = {Tod(8, 0), Tod(18, 0)};
    // A start later than the end makes the window run over midnight: 23:00 and 05:59 are inside,
    // 06:00 and noon are not.
    TIMEDATE night[2] = {Tod(22, 0), Tod(6, 0)};
    // Three ways to leave the end open: earliest, latest and 00:00 all reach to the end of the
    // day, so 23:59 is inside each.
    TIMEDATE open_end[2] = {Tod(8, 0), Constant(CORE_TIME_EARLIEST)};
    TIMEDATE latest_end[2] = {Tod(8, 0), Constant(CORE_TIME_LATEST)};
    TIMEDATE midnight_end[2] = {Tod(8, 0), Tod(0, 0)};
    // With earliest at both ends nothing is inside, while earliest to latest takes in the whole
    // day.
    TIMEDATE none[2] = {Constant(CORE_TIME_EARLIEST), Constant(CORE_TIME_EARLIEST)};
    TIMEDATE whole[2] = {Constant(CORE_TIME_EARLIEST), Constant(CORE_TIME_LATEST)};
    // Windows go by the clock reading: 03:30 on the day of the change is inside, though only two
    // and a half hours have passed since midnight.
    TIMEDATE dst[2] = {Tod(3, 0), Tod(4, 0)};
    struct Case {
        TIMEDATE time;
        const TIMEDATE* window;
        bool inside;
    } cases[] = {
        {At(2026, 3, 2, 7, 59), day, false},          {At(2026, 3, 2, 8, 0), day, true},
        {At(2026, 3, 2, 17, 59), day, true},          {At(2026, 3, 2, 18, 0), day, false},
        {At(2026, 3, 2, 23, 0), night, true},         {At(2026, 3, 2, 5, 59), night, true},
        {At(2026, 3, 2, 6, 0), night, false},         {At(2026, 3, 2, 12, 0), night, false},
        {At(2026, 3, 2, 23, 59), open_end, true},     {At(2026, 3, 2, 23, 59), latest_end, true},
        {At(2026, 3, 2, 23, 59), midnight_end, true}, {At(2026, 3, 2, 7, 0), midnight_end, false},
        {At(2026, 3, 2, 12, 0), none, false},         {At(2026, 3, 2, 0, 0), whole, true},
        {At(2026, 3, 29, 3, 30), dst, true},          {At(2026, 3, 29, 1, 30), dst, false},
        {At(2026, 10, 25, 2, 30), night, true},  // the hour that comes twice
    };
    // Status 0 means inside, hence the comparison before it is matched with the expected flag.
    for (const Case& c : cases)
        EXPECT_EQ(CoreTimeInInterval(&c.time, c.window) == 0, c.inside) << Text(c.time);
}

// Hours become hundredths of a second, so 8 gives 2880000. The interval is in minutes. Other
// fields stay zero until a test sets them.
ASSISTSCHEDULESTRUCT Schedule(uint32_t kind, int start_h, int end_h, uint32_t interval = 0) {
    ASSISTSCHEDULESTRUCT s{};
    s.trigger = CORE_TRIGGER_SCHEDULED;
    s.kind = kind;
    s.interval = interval;
    s.window_start = static_cast<uint32_t>(start_h * 360000);
    s.window_end = static_cast<uint32_t>(end_h * 360000);
    return s;
}

TEST_F(CoreTime, NextScheduleTimeForEachKind) {
    // Steps count from the window's start: 08:30 gives 09:00. After 17:30 the next step would be
    // 18:00, the excluded end, so the search moves to 08:00 the next day.
    ASSISTSCHEDULESTRUCT hourly = Schedule(CORE_SCHEDULE_INTERVAL, 8, 18, 60);
    // The steps are 22:00, 23:00, 00:00 and 01:00. From 01:30 the next is 22:00 on the same date,
    // not a day later.
    ASSISTSCHEDULESTRUCT wrap = Schedule(CORE_SCHEDULE_INTERVAL, 22, 2, 60);
    ASSISTSCHEDULESTRUCT daily = Schedule(CORE_SCHEDULE_DAILY, 6, 0);
    ASSISTSCHEDULESTRUCT weekly = Schedule(CORE_SCHEDULE_WEEKLY, 6, 0);
    weekly.weekday = 2;  // Monday
    ASSISTSCHEDULESTRUCT monthly = Schedule(CORE_SCHEDULE_MONTHLY, 6, 0);
    // A month without a 31st uses its last day, so February 2026 gives the 28th.
    monthly.month_day = 31;
    ASSISTSCHEDULESTRUCT workdays = daily;
    workdays.flags = CORE_SCHEDULE_SKIP_WEEKEND;
    ASSISTSCHEDULESTRUCT dated = daily;
    dated.first_date = At(2026, 4, 1, 0, 0);
    ASSISTSCHEDULESTRUCT ended = daily;
    // The last date lies before the base, so no run is left. That is status 1, distinct from the
    // error for a malformed schedule.
    ended.last_date = At(2026, 3, 1, 0, 0);
    struct Case {
        const ASSISTSCHEDULESTRUCT* schedule;
        TIMEDATE base;
        CoreStatus status;
        std::string next;
    } cases[] = {
        {&hourly, At(2026, 3, 2, 8, 30), 0, "2026-03-02 09:00:00"},
        {&hourly, At(2026, 3, 2, 7, 0), 0, "2026-03-02 08:00:00"},
        {&hourly, At(2026, 3, 2, 17, 30), 0, "2026-03-03 08:00:00"},  // end exclusive
        {&wrap, At(2026, 3, 2, 23, 30), 0, "2026-03-03 00:00:00"},
        {&wrap, At(2026, 3, 3, 1, 30), 0, "2026-03-03 22:00:00"},
        {&daily, At(2026, 3, 2, 7, 0), 0, "2026-03-03 06:00:00"},
        {&daily, At(2026, 3, 28, 7, 0), 0, "2026-03-29 06:00:00"},  // over the DST start
        {&weekly, At(2026, 3, 2, 7, 0), 0, "2026-03-09 06:00:00"},
        {&monthly, At(2026, 2, 1, 0, 0), 0, "2026-02-28 06:00:00"},
        {&workdays, At(2026, 3, 6, 7, 0), 0, "2026-03-09 06:00:00"},  // Friday to Monday
        {&dated, At(2026, 3, 2, 7, 0), 0, "2026-04-01 06:00:00"},
        {&ended, At(2026, 3, 2, 7, 0), 1, ""},
    };
    // The time is compared only on status 0, since the other outcome has none to offer.
    for (const Case& c : cases) {
        TIMEDATE next{};
        EXPECT_EQ(CoreNextScheduleTime(c.schedule, &c.base, 0x41, &next), c.status) << Text(c.base);
        if (c.status == 0) {
            EXPECT_EQ(Text(next), c.next) << Text(c.base);
        }
    }
    // A schedule of no kind and an interval of zero minutes are both refused with an error, not
    // reported as finished.
    ASSISTSCHEDULESTRUCT none = Schedule(CORE_SCHEDULE_NONE, 0, 0);
    ASSISTSCHEDULESTRUCT no_interval = Schedule(CORE_SCHEDULE_INTERVAL, 8, 18, 0);
    TIMEDATE base = At(2026, 3, 2, 7, 0), next;
    EXPECT_EQ(CoreNextScheduleTime(&none, &base, 0x41, &next), CORE_ERR_BAD_SCHEDULE);
    EXPECT_EQ(CoreNextScheduleTime(&no_interval, &base, 0x41, &next), CORE_ERR_BAD_SCHEDULE);
}

TEST_F(CoreTime, TheFakeClockRunsFasterForTimeSleepsAndTimers) {
    coretest::CoreEnv env("fake:2026-03-02T08:00:00x600");
    TIMEDATE now;
    CoreTimeNow(&now);
    // Fifteen characters leave out the last digit of the minutes and the seconds. That allows ten
    // minutes of the fake clock, one real second, for reaching this line.
    EXPECT_EQ(Text(now).substr(0, 15), "2026-03-02 08:0");
    EXPECT_EQ(CoreSecondsElapsed(60), 0);  // starts the timer
    // The steady clock measures real time, so the two second limit shows that the sleep was
    // shortened and did not last 90 real seconds.
    auto real = std::chrono::steady_clock::now();
    CoreSleep(90000);  // 90 s of the clock: 150 ms
    auto took = std::chrono::steady_clock::now() - real;
    EXPECT_LT(took, std::chrono::seconds(2));
    // Once each time: asked again at once, it says no. At 600 times real time the next 60 s
    // pass in 100 ms, which a busy machine can take between two calls: then it may say yes.
    TIMEDATE before_firing, asked;
    // Read before the first call and again after the second, so the measured span covers both.
    // Under 59 seconds, the timer cannot have come due again, and only then is the second answer
    // checked.
    CoreTimeNow(&before_firing);
    EXPECT_EQ(CoreSecondsElapsed(60), 1);
    const int again = CoreSecondsElapsed(60);
    CoreTimeNow(&asked);
    if (CoreTimeDiffSeconds(&asked, &before_firing) < 59) {
        EXPECT_EQ(again, 0);
    }
    TIMEDATE after;
    CoreTimeNow(&after);
    // One second less than the 90 slept leaves room for rounding to whole seconds.
    EXPECT_GE(CoreTimeDiffSeconds(&after, &now), 89);
}

}  // namespace
