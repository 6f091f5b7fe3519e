/*
 * Returns a calendar date and time of day, split into 16-bit fields.
 */
#pragma once

#include <cstdint>

namespace plat {

struct LocalTime {
    uint16_t year;
    // One higher than tm_mon in struct tm, which counts from 0.
    uint16_t month;        // 1-12
    uint16_t day_of_week;  // 0 Sunday
    uint16_t day;          // 1-31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

LocalTime GetLocalTime();

}  // namespace plat
