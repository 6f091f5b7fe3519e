#pragma once

#include <cstdint>

namespace pvx::detail {

struct ProgressState {
    int direction = 1;
    uint32_t step = 0;     // bytes per percent; 0 until ProgressInit
    uint32_t counter = 0;  // bytes since the last full step
    int percent = 0;       // counted, 0-100
    int reported = 0;      // last value given to the host
    int32_t total = 0;     // ProgressTotalAdd's running sum
};

extern ProgressState g_progress;

void ProgressReset();
bool ProgressOff();

}  // namespace pvx::detail
