/*
 * Supplies the core's time in ticks of a hundredth of a second since the Unix epoch, either from
 * the system clock or from a simulated clock that starts at a configured moment and runs at a
 * chosen speed. State() reads the setting on first use and keeps it in g_clock under g_mutex;
 * NowTicks, ClockSpeed and RealMilliseconds work from it until SetUpClock has it read again. The
 * calendar functions do not use that state: they convert between ticks, local date parts and day
 * numbers counted from 1 January 1970.
 */
#include "clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "environment.h"
#include "registry.h"

namespace vlcore {
namespace {

struct ClockState {
    bool set_up = false;
    bool fake = false;
    int64_t base = 0;       // ticks at the origin
    int64_t origin_ns = 0;  // monotonic ns
    double speed = 1.0;
};

std::mutex g_mutex;
ClockState g_clock;

// The simulated clock measures progress with this one, so a change to the system time does not
// make it jump.
int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

int64_t RealtimeTicks() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t{ts.tv_sec} * 100 + ts.tv_nsec / 10000000;
}

// "fake:YYYY-MM-DDTHH:MM:SS" with an optional "xN" (N may have a fraction).
bool ParseFake(const std::string& text, int64_t* base, double* speed) {
    int y, mo, d, h, mi, s;
    int consumed = 0;
    // %n records where the parse stopped but does not count as a field, hence the comparison with
    // 6. Whatever follows must be the speed suffix.
    if (std::sscanf(text.c_str(), "fake:%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s,
                    &consumed) != 6)
        return false;
    *speed = 1.0;
    std::string rest = text.substr(static_cast<size_t>(consumed));
    if (!rest.empty()) {
        if (rest[0] != 'x') return false;
        char* end = nullptr;
        double v = std::strtod(rest.c_str() + 1, &end);
        if (end == rest.c_str() + 1 || *end != '\0' || !(v > 0) || v > 100000) return false;
        *speed = v;
    }
    *base = LocalTicks(y, mo, d, h, mi, s, 0);
    return *base >= 0;
}

const ClockState& State() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_clock.set_up) {
        ClockState c;
        c.set_up = true;
        const std::string& text = Env().clock;
        if (!text.empty() && ParseFake(text, &c.base, &c.speed)) {
            c.fake = true;
            c.origin_ns = SharedClockOrigin(std::hash<std::string>{}(text), MonotonicNs());
        }
        g_clock = c;
    }
    return g_clock;
}

}  // namespace

// The inner block releases the mutex before State() takes it again; std::mutex is not recursive,
// so holding it would deadlock.
void SetUpClock() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_clock.set_up = false;
    }
    State();
}

int64_t NowTicks() {
    const ClockState& c = State();
    if (!c.fake) return RealtimeTicks();
    // A tick is 1e7 ns. At speed 60, one real second becomes 60e9 ns, or 6000 ticks: one simulated
    // minute.
    double elapsed_ns = static_cast<double>(MonotonicNs() - c.origin_ns) * c.speed;
    return c.base + static_cast<int64_t>(elapsed_ns / 1e7);
}

double ClockSpeed() {
    return State().speed;
}

// Rounds up so that a wait does not end early: 1000 ms at speed 60 is 16.7 and becomes 17. A
// positive wait never shrinks to 0.
int64_t RealMilliseconds(int64_t core_ms) {
    if (core_ms <= 0) return 0;
    auto real = static_cast<int64_t>(std::ceil(static_cast<double>(core_ms) / ClockSpeed()));
    return real < 1 ? 1 : real;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
    // Shifts the origin to 1 March of year 0, which puts the leap day at the end of the counted
    // year. Day 0 gives era 4, year 1969, day 306 of that year, and so 1 January 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(y + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

int64_t DaysFromCivil(int y, int m, int d) {
    // January and February count with the year before, matching CivilFromDays, of which this is
    // the inverse.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t LocalTicks(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    time_t s = ::mktime(&t);
    // mktime returns -1 on failure but also for the second just before the epoch, so that date is
    // exempt from the error test.
    if (s == static_cast<time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) return -1;
    return int64_t{s} * 100 + hundredths;
}

LocalParts ToLocal(int64_t ticks) {
    // Floor division by hand: ticks - 99 overflows near the lowest value a stored time can hold.
    int64_t seconds = ticks / 100;
    int64_t rest = ticks % 100;
    // C++ division truncates toward zero. Tick -1 gives 0 and -1, corrected here to second -1 and
    // 99 hundredths.
    if (rest < 0) {
        seconds -= 1;
        rest += 100;
    }
    time_t s = static_cast<time_t>(seconds);
    tm t{};
    ::localtime_r(&s, &t);
    LocalParts p{};
    p.year = t.tm_year + 1900;
    p.month = t.tm_mon + 1;
    p.day = t.tm_mday;
    p.weekday = t.tm_wday + 1;
    p.hour = t.tm_hour;
    p.minute = t.tm_min;
    p.second = t.tm_sec;
    p.hundredths = static_cast<int>(rest);
    return p;
}

int32_t LocalDayNumber(int64_t ticks) {
    LocalParts p = ToLocal(ticks);
    return static_cast<int32_t>(DaysFromCivil(p.year, p.month, p.day));
}

// Asks for local midnight by date instead of multiplying by 24 hours, because a day with a
// daylight saving change is longer or shorter.
int64_t DayNumberStart(int32_t day) {
    int y, m, d;
    CivilFromDays(day, &y, &m, &d);
    return LocalTicks(y, m, d, 0, 0, 0, 0);
}

int64_t LocalDayStart(int64_t ticks) {
    return DayNumberStart(LocalDayNumber(ticks));
}

}  // namespace vlcore
