// The TIMEDATE value as the core's 64-bit number.
#pragma once

#include <cstdint>
#include <string>

#include "bytes.h"
#include "clock.h"
#include "vlcore/types.h"

namespace vlcore {

inline int64_t TdValue(const TIMEDATE* t) {
    return t == nullptr ? 0 : static_cast<int64_t>(Get64(t->bytes));
}
inline void TdSet(TIMEDATE* t, int64_t v) {
    if (t != nullptr) Put64(t->bytes, static_cast<uint64_t>(v));
}
inline TIMEDATE TdMake(int64_t v) {
    TIMEDATE t;
    TdSet(&t, v);
    return t;
}
inline bool IsTimeOfDay(int64_t v) {
    return v != kLatest && (v & kTimeOfDayBit) != 0 && v > 0;
}
inline bool IsConstant(int64_t v) {
    return v == 0 || v == kLatest;
}
// The wall-clock time of day of a value in hundredths (0 for the constants).
int64_t WallTimeOfDay(int64_t v);
// The text CoreTimeToText gives.
std::string TimeText(int64_t v);

}  // namespace vlcore
