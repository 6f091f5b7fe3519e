// The debug control of the process: the debug bits (one per letter of "DEBUG_SKDR") and the
// log level ("Log_Skedrin").
#pragma once

#include <cstdint>

namespace skdr {

constexpr uint32_t kDebugEvents = 0x01;     // e: agent documents and event messages
constexpr uint32_t kDebugStartup = 0x02;    // m: existing shared blocks, a second Manager
constexpr uint32_t kDebugPeriods = 0x04;    // c: periods and control parameters
constexpr uint32_t kDebugQueues = 0x08;     // v: queue decisions
constexpr uint32_t kDebugRuns = 0x10;       // r: run starts and results, access
constexpr uint32_t kDebugSchedule = 0x20;   // s: scheduling lines
constexpr uint32_t kDebugLoadTime = 0x40;   // p: the elapsed time of a full load
constexpr uint32_t kDebugLoading = 0x80;    // l: database loading lines
constexpr uint32_t kDebugLetters = 0xFF;    // every letter
constexpr uint32_t kDebugFullScan = 0x100;  // the full database list instead of the fast one

struct DebugControl {
    uint32_t bits = 0;
    uint32_t log_level = 0;
};

DebugControl& Debug();

// Nonzero when every bit of bits is set.
inline bool DebugOn(uint32_t bits) {
    return (Debug().bits & bits) == bits;
}

// Sets the letters' bits from text: '*' sets them all (and the full scan from
// "DEBUG_SKDR_DISABLE_FAST_LOADING"); otherwise each of m e c v r s p l, in either case, sets
// its bit when present and clears it when absent. The full-scan bit and the log level stay.
void ParseDebugLetters(const char* text);
// The letters of the set bits in the order m e c v r s p l (at most 9 bytes with the NUL).
void FormatDebugLetters(char* buffer);
// The settings read at start: "DEBUG_SKDR", "DEBUG_SKDR_DISABLE_FAST_LOADING", "Log_Skedrin".
void ReadStartDebugSettings();

}  // namespace skdr
