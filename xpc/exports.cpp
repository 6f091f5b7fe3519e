// The exports of vlxpc.so.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "vlcore/task.h"

namespace xpc {
// Gives the driver's functions their plain C names. The calls that take a port handle pass
// straight on to the functions of the same purpose in the namespace, which do their own locking
// and return the status unchanged. The two statistics calls work here instead: they find the port
// by its number, without taking the port lock or changing the selected port, and touch its
// counters directly. The two printf-style calls format into a local buffer and hand the finished
// text to the trace or the log.
uint16_t Init(uint16_t a, uint16_t b, const char* name, uint32_t table_value, uint32_t handle,
              const char* driver_path, uint16_t count, const char* const* params, uint32_t* out);
uint16_t Terminate(uint32_t handle);
uint16_t ProcessInit(uint32_t handle, uint16_t init);
uint16_t Poll(uint32_t handle);
uint16_t StatUpdate(uint32_t handle);
uint16_t Probe(uint32_t handle, uint16_t index, const uint32_t* targets);
}  // namespace xpc

using namespace xpc;

uint16_t XPC_Init(uint16_t a, uint16_t b, const char* portName, uint32_t tableValue,
                  uint32_t portHandle, const char* driverPath, uint16_t paramCount,
                  const char* const* params, uint32_t* portHandleOut) {
    return Init(a, b, portName, tableValue, portHandle, driverPath, paramCount, params,
                portHandleOut);
}

uint16_t XPC_Terminate(uint32_t portHandle) {
    return Terminate(portHandle);
}

uint16_t XPC_ProcessInit(uint32_t portHandle, uint16_t init) {
    return ProcessInit(portHandle, init);
}

uint16_t XPC_Version(uint16_t* major, uint16_t* minor, uint16_t* a, uint16_t* b) {
    // A caller may pass null for any number it does not want.
    if (major != nullptr) *major = 1;
    if (minor != nullptr) *minor = 0;
    if (a != nullptr) *a = 1;
    if (b != nullptr) *b = 0;
    return 0;
}

uint16_t XPC_GetPoolLock(void** out) {
    if (out != nullptr) *out = Proc().pool.get();
    return 0;
}

uint16_t XPC_GetDebugVariables(uint16_t onlyIfChanged) {
    GetDebugVariables(onlyIfChanged != 0);
    return 0;
}

uint16_t XPC_Poll(uint32_t portHandle) {
    return Poll(portHandle);
}

// The counters are read without the port lock, so values in one record may come from slightly
// different moments while the port is being polled.
uint16_t XPC_GetStatus(uint16_t portNumber, uint8_t* record) {
    Port* port = Find_PortByNumber(portNumber);
    if (port == nullptr) return kErrNoSuchPort;
    if (record == nullptr) return kErrNoRecord;
    // Clearing first matters because bytes 16 to 19 and 30 to 31 are not filled below and must
    // read as zero. The last field, two bytes at 52, ends the record exactly at 54.
    std::memset(record, 0, 54);
    auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(record + at, &v, 4); };
    auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(record + at, &v, 2); };
    put32(0, port->msgs_sent);
    put32(4, port->msgs_rcvd);
    put32(8, port->bytes_sent);
    put32(12, port->bytes_rcvd);
    put32(20, port->device_read);
    put16(24, port->port_errors);
    put16(26, port->crc_errors);
    put16(28, port->retransmissions);
    put32(32, Proc().pool->size());
    put32(36, Proc().pool->in_use());
    put32(40, port->line_speed);
    put32(44, port->carrier_speed);
    put16(48, port->active_sessions);
    put16(50, port->line.cur_xmt);
    put16(52, port->line.retransmissions);
    return 0;
}

uint16_t XPC_ClearStats(uint16_t portNumber) {
    Port* port = Find_PortByNumber(portNumber);
    if (port == nullptr) return kErrNoSuchPort;
    // Only running totals go back to zero. Speeds, the session count and the line's own cur_xmt
    // and retransmissions stay, so a status record read right after this can still show nonzero
    // words at 48 to 52.
    port->msgs_sent = port->msgs_rcvd = 0;
    port->bytes_sent = port->bytes_rcvd = 0;
    port->device_read = port->device_written = port->line_counter2 = port->line_counter3 = 0;
    port->port_errors = port->crc_errors = port->retransmissions = 0;
    return 0;
}

uint16_t XPC_StatUpdate(uint32_t portHandle) {
    return StatUpdate(portHandle);
}

uint16_t XPC_Probe(uint32_t portHandle, uint16_t index, const uint32_t* targets) {
    return Probe(portHandle, index, targets);
}

void XPC_HexDump(const void* address, uint32_t length) {
    HexDump(address, length);
}

void xprintf(const char* format, ...) {
    char text[277];
    va_list ap;
    va_start(ap, format);
    // Longer output is cut to 276 characters and the closing null, never written past the buffer.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Trace("%s", text);
}

void XPC_LogPrintf(const char* format, ...) {
    char text[276];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The text goes through "%s" so that a percent sign in it is not taken as a format again.
    LogLine("%s", text);
}
