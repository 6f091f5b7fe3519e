// The driver's per-process state and the helpers every part of it shares: the selected port,
// the shared segment and pool of this process, ticks, settings access and traces.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

#include "blocks.h"
#include "platform/shared_block.h"
#include "pool.h"

namespace xpc {

// Status codes of the driver (texts in the core's string table).
constexpr uint16_t kErrBufferClosed = 0xA08;  // buffer completed because the port closes
constexpr uint16_t kErrNoDevice = 0xA1E;      // no such device
constexpr uint16_t kErrPortInUse = 0xA1F;     // port set up already, or device busy
constexpr uint16_t kErrDeviceOpen = 0xA24;    // any other device failure
constexpr uint16_t kErrNoSuchPort = 0xA25;
constexpr uint16_t kErrFewParams = 0xA2B;
constexpr uint16_t kErrPortChanged = 0xA45;
constexpr uint16_t kErrNoEntry = 0xA5A;
constexpr uint16_t kErrPortRange = 0x1444;
constexpr uint16_t kErrNoRecord = 0x1446;
constexpr uint16_t kErrTerminating = 0x1433;
constexpr uint16_t kErrNoSds = 0xA26;   // the shared segment cannot be made or mapped
constexpr uint16_t kErrNoPool = 0xA27;  // the shared pool cannot be made or mapped

// What this process knows of the driver.
struct Process {
    std::unique_ptr<plat::SharedBlock> sds_block;
    Sds* sds = nullptr;
    std::unique_ptr<Pool> pool;
    uint16_t init_count = 0;
    bool created_sds = false;
    // The selected port.
    uint32_t port_handle = 0;
    Port* port = nullptr;
    Line* line = nullptr;
    // The data address of the device request (an address of this process).
    uint8_t* request_data = nullptr;
    // Control-frame templates (normal and enhanced, length 0).
    uint8_t normal_template[kFrameWire + 7] = {};
    uint8_t enhanced_template[kFrameWire + 12] = {};
    uint16_t noisy_output_count = 30;
    uint16_t noisy_input_count = 30;
    uint16_t slow_receiver_polls = 0;
    // Set by tests: overrides the settings file's XPC_ values (see settings.cpp).
    int32_t (*ini_number)(const char* name) = nullptr;
    // Set by tests: receives every trace line instead of the debug output.
    void (*trace_sink)(const char* line) = nullptr;
};
Process& Proc();
// Forgets the segment and pool of this process (its mappings go; what other processes share
// stays): the next XPC_Init attaches afresh, under the namespace VLCORE_NS names then.
void ResetProcess();
// Ends this process's use of the driver: the last process of the machine to leave removes
// the segment's and the pool's names, so that nothing is left behind.
void DetachProcess();

// The current tick (10 ms): the segment's tick, refreshed from the clock on every poll.
uint32_t Now();
uint32_t RefreshTick();
// Whether tick a lies at or after tick b (ticks wrap).
inline bool TickReached(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) >= 0;
}

// The calling process's id as the segment records processes.
uint32_t CurrentProcess();
bool IsDeviceOwner();

// Settings (from the segment).
inline const Sds& Settings() {
    return *Proc().sds;
}
inline bool Flag(uint32_t bit) {
    return Proc().sds != nullptr && (Proc().sds->flags & bit) != 0;
}
int32_t IniNumber(const char* name);
void GetDebugVariables(bool only_if_changed);

// Traces and log lines.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void HexDump(const void* address, uint32_t length);

// Statistics of pool blocks.
void CountBlock(PoolKind kind, int32_t blocks, int64_t bytes);

// Port lock and selection.
uint16_t Enter_Port(uint32_t core_port, bool need_entry);
void Leave_Port();
// Sleeps with the port lock given up (every level this thread holds), then takes it again
// and selects the same port: a long wait under the one lock would stop every port.
void Pause_OutsidePort(uint32_t milliseconds);
// Selects the port in its slot (no lock); false when the slot is free.
bool Select_Port(uint16_t number);
// The port block of a port number (no lock, no selection); null when there is none.
Port* Find_PortByNumber(uint16_t number);

// Ring semaphores and the process-entry semaphore (robust mutexes in the segment).
void LockOutRing();
void UnlockOutRing();
void LockInRing();
void UnlockInRing();
void LockEntries();
void UnlockEntries();
void LockGlobal();
void UnlockGlobal();

}  // namespace xpc
