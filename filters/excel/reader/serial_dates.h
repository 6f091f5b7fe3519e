// Dates and times from the serial numbers a workbook stores: whole days since the start of
// 1900 (serial 1 is 1 January 1900), the fraction the time of day.
#pragma once

#include <cstdint>

namespace pvx::excel {

// Serial 2958465 is 31 December 9999, the last day a serial shows as a date.
inline constexpr int64_t kLastDateSerial = 2958465;
// Days from the 1904 system's day 0 (1 January 1904) to the same day in the 1900 system.
inline constexpr int64_t kDays1904 = 1462;

struct DateParts {
    int year = 1900;
    int month = 1;    // 1-12
    int day = 0;      // 0-31: serial 0 is "January 0, 1900"
    int weekday = 0;  // 0 Sunday - 6 Saturday
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The date of a serial of the 1900 system, as the workbook's author saw it: serial 60 is 29
// February 1900, a day the calendar does not have. False for a serial outside 0-2958465.
bool SerialToDate(int64_t serial, DateParts& date);
// The time of day of a serial's fraction, to the second.
void SerialToTime(double value, TimeParts& time);

// "Jan" ... "Dec" or "January" ... "December" (month 1-12).
const char* MonthName(int month, bool full);
// "Sunday" ... "Saturday".
const char* DayName(int weekday);

}  // namespace pvx::excel
