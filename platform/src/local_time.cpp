/*
 * Reads the clock once and splits it into local calendar fields with milliseconds, so that all
 * fields describe the same instant.
 */
#include "platform/local_time.h"

#include <sys/time.h>
#include <ctime>

namespace plat {

LocalTime GetLocalTime() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    struct tm parts {};
    ::localtime_r(&secs, &parts);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return LocalTime{
        static_cast<uint16_t>(parts.tm_year + 1900), static_cast<uint16_t>(parts.tm_mon + 1),
        static_cast<uint16_t>(parts.tm_wday),        static_cast<uint16_t>(parts.tm_mday),
        static_cast<uint16_t>(parts.tm_hour),        static_cast<uint16_t>(parts.tm_min),
        static_cast<uint16_t>(parts.tm_sec),         static_cast<uint16_t>(tv.tv_usec / 1000)};
}

}  // namespace plat
