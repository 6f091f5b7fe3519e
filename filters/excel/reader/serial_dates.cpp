/*
 * Turns serials into calendar dates and times of day and supplies the names of months and
 * weekdays. A serial becomes a day count from a fixed base, the count becomes year, month and day,
 * and the weekday is then worked out from those parts. The calendar arithmetic uses no loops, and
 * the range check in SerialToDate keeps its results within int.
 */
#include "reader/serial_dates.h"

#include <cmath>

namespace pvx::excel {
namespace {

constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// Days between 1 March of year 0 and the given day of the Gregorian calendar, and back; so
// that a date far into the serials costs no loop over the years.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // The year is taken to begin in March, so a leap day falls at its end and the month lengths
    // follow one formula. January and February therefore belong to the year before. An era is 400
    // years, or 146097 days.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void CivilFromDays(int64_t z, DateParts& date) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
}

int Weekday(const DateParts& d) {
    int m = d.month >= 3 ? d.month - 2 : d.month + 10;
    int y = d.month >= 3 ? d.year : d.year - 1;
    int c = y / 100;
    int rest = y % 100;
    // 77 is a multiple of 7 and does not alter the weekday. 1 March 1900 gives 2 + 0 + 4 + 0 + 1 -
    // 38 + 77 = 46, and 46 % 7 is 4, Thursday. In late centuries the sum is negative, hence the
    // second remainder below.
    int w = (13 * m - 1) / 5 + rest / 4 + c / 4 + rest + d.day - 2 * c + 77;
    return ((w % 7) + 7) % 7;
}

}  // namespace

bool SerialToDate(int64_t serial, DateParts& date) {
    if (serial < 0 || serial > kLastDateSerial) return false;
    // Serial 60 has no calendar day, so it is set by hand and the base moves by one day around it:
    // 59 is 28 February and 61 is 1 March.
    if (serial == 60) {
        date.year = 1900;
        date.month = 2;
        date.day = 29;
    } else if (serial < 60) {
        // Day `serial` of January 1900 and on: serial 0 is the day before the first.
        date.year = 1900;
        date.month = 1;
        date.day = 0;
        // Serial 0 keeps day 0 of January; the conversion would make it 31 December 1899.
        if (serial > 0) CivilFromDays(DaysFromCivil(1899, 12, 31) + serial, date);
    } else {
        // From 1 March 1900 on, the serials count the days from 30 December 1899.
        CivilFromDays(DaysFromCivil(1899, 12, 30) + serial, date);
    }
    date.weekday = Weekday(date);
    return true;
}

void SerialToTime(double value, TimeParts& time) {
    // floor, unlike truncation, also suits values below zero: -0.25 gives 0.75.
    double fraction = value - std::floor(value);
    auto seconds = static_cast<int64_t>(fraction * 86400.5);
    time.second = static_cast<int>(seconds % 60);
    time.minute = static_cast<int>((seconds / 60) % 60);
    time.hour = static_cast<int>(seconds / 3600);
}

const char* MonthName(int month, bool full) {
    if (month < 1 || month > 12) return "";
    return full ? kMonths[month - 1] : kShortMonths[month - 1];
}

const char* DayName(int weekday) {
    if (weekday < 0 || weekday > 6) return "";
    return kDays[weekday];
}

}  // namespace pvx::excel
