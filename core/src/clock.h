// The core clock: the system's, or the namespace's fake clock of VLCORE_CLOCK.
#pragma once

#include <cstdint>

namespace vlcore {

constexpr int64_t kLatest = INT64_MAX;
constexpr int64_t kTimeOfDayBit = int64_t{1} << 62;
constexpr int64_t kTicksPerDay = 8640000;

// Now, in hundredths of a second since 1970 UTC.
int64_t NowTicks();
// How fast the clock runs against the system's (1 without a fake clock).
double ClockSpeed();
// The real milliseconds that ms of the core clock take (at least 1 for a nonzero ms).
int64_t RealMilliseconds(int64_t core_ms);
// Sets the clock up from VLCORE_CLOCK (CoreInit; the first use otherwise).
void SetUpClock();

// Local calendar helpers (TZ): the start of the local day of ticks, and of a day number.
int64_t LocalDayStart(int64_t ticks);
// Days since 1970-01-01 on the local calendar.
int32_t LocalDayNumber(int64_t ticks);
int64_t DayNumberStart(int32_t day);
// Ticks for a local date and time (hundredths); -1 when out of range.
int64_t LocalTicks(int year, int month, int day, int hour, int minute, int second, int hundredths);
struct LocalParts {
    int year, month, day, weekday;  // weekday 1 Sunday .. 7
    int hour, minute, second, hundredths;
};
LocalParts ToLocal(int64_t ticks);
// The civil date of a day number (days since 1970-01-01) and back.
void CivilFromDays(int64_t days, int* year, int* month, int* day);
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace vlcore
