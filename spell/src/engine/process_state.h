// The library's per-process state: what the last OurInit chose, and the replacement OurVerify
// leaves for the next OurCorrect. One checker per process.
#pragma once

#include <cstdint>

namespace spell {

inline constexpr uint8_t kOptionExactUserCapitals = 0x01;
inline constexpr uint8_t kOptionNoUserDictionaries = 0x02;
inline constexpr uint8_t kOptionSeparatorResults = 0x04;

struct PendingReplacement {
    uint16_t flag = 0;
    char first[68] = {};
    char second[80] = {};
};

struct ProcessState {
    uint8_t options = 0;
    uint8_t engine_code = 0;
    const uint32_t* classes = nullptr;  // of the last dictionary opened
    PendingReplacement pending;
};

ProcessState& Process();

}  // namespace spell
