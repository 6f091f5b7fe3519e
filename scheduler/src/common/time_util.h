// Small helpers over the core's time values.
#pragma once

#include "vlcore/memory.h"
#include "vlcore/timedate.h"

namespace skdr {

// True only when all eight stored bytes are zero; the test reads the bytes themselves instead of
// comparing with the core's constant.
inline bool IsEarliest(const TIMEDATE& t) {
    return CoreMemCompareFill(t.bytes, 8, 0) == 0;
}
inline TIMEDATE Earliest() {
    TIMEDATE t;
    CoreTimeConstant(CORE_TIME_EARLIEST, &t);
    return t;
}
inline TIMEDATE Latest() {
    TIMEDATE t;
    CoreTimeConstant(CORE_TIME_LATEST, &t);
    return t;
}
inline TIMEDATE Now() {
    TIMEDATE t;
    CoreTimeNow(&t);
    return t;
}
inline bool Before(const TIMEDATE& a, const TIMEDATE& b) {
    return CoreTimeCompare(&a, &b) < 0;
}
// The parameter is a copy, so the caller's value stays unchanged; minutes go in the third
// argument, seconds in the second.
inline TIMEDATE PlusMinutes(TIMEDATE t, int32_t minutes) {
    CoreTimeAdjust(&t, 0, minutes, 0, 0, 0, 0);
    return t;
}
inline TIMEDATE PlusSeconds(TIMEDATE t, int32_t seconds) {
    CoreTimeAdjust(&t, seconds, 0, 0, 0, 0, 0);
    return t;
}
// Pairs the time with CORE_ANY_DATE, so no day is set; 08:30 is 3060000 hundredths.
inline TIMEDATE TimeOfDay(uint32_t hundredths) {
    TIMEDATE t{};
    CoreTimeFromTimeOfDay(CORE_ANY_DATE, hundredths, &t);
    return t;
}

}  // namespace skdr
