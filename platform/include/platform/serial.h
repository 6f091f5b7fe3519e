// Serial ports as the dial-up transport drives them: opened by the name "COMn", read and
// written without waiting, configured with a line speed and a character format, and with the
// modem lines (DTR, RTS, carrier, ...) read and set.
//
// "COMn" (or "\\.\COMn") opens $VLCORE_COMDIR/COMn, which is a terminal device or a link to
// one: a real tty, the slave of a pseudo-terminal pair, a socat pty. The device is opened
// without becoming the controlling terminal, without waiting, and exclusively (a second open
// fails with kErrorSharingViolation), and it is set to raw bytes. Its modem lines are the
// tty's own (TIOCM*); a pseudo-terminal has none, so a program simulating the line's far end
// publishes them in a side-band block beside the link ("PATH.lines", see serial_lines.h); a
// pseudo-terminal without one is a null-modem cable: carrier, DSR and CTS are always up.
//
// Failures are reported with the numbers the transport already knows (those of the Win32
// serial calls), through LastError() of the calling thread.
#pragma once

#include <cstdint>
#include <string>

namespace plat::serial {

// A port of this process; kInvalidPort is none.
using PortHandle = uint32_t;
constexpr PortHandle kInvalidPort = 0xFFFFFFFFu;

// Error numbers.
constexpr uint32_t kErrorFileNotFound = 2;       // no such device (ENOENT)
constexpr uint32_t kErrorAccessDenied = 5;       // EACCES, EPERM
constexpr uint32_t kErrorInvalidHandle = 6;      // no such port handle
constexpr uint32_t kErrorGenFailure = 31;        // any other failure of the device
constexpr uint32_t kErrorSharingViolation = 32;  // opened by someone else already (EBUSY)
constexpr uint32_t kErrorInvalidParameter = 87;  // a speed or format the device cannot take

// Escape functions.
constexpr uint32_t kSetRts = 3;
constexpr uint32_t kClearRts = 4;
constexpr uint32_t kSetDtr = 5;
constexpr uint32_t kClearDtr = 6;
constexpr uint32_t kSetBreak = 8;
constexpr uint32_t kClearBreak = 9;

// Modem status bits.
constexpr uint32_t kCtsOn = 0x10;
constexpr uint32_t kDsrOn = 0x20;
constexpr uint32_t kRingOn = 0x40;
constexpr uint32_t kCarrierOn = 0x80;  // receive-line-signal detect

// Line error bits reported by ClearError.
constexpr uint32_t kErrorOverrun = 0x2;
constexpr uint32_t kErrorParity = 0x4;
constexpr uint32_t kErrorFrame = 0x8;
constexpr uint32_t kErrorBreak = 0x10;

// Purge flags.
constexpr uint32_t kPurgeTransmit = 0x4;
constexpr uint32_t kPurgeReceive = 0x8;

// Event mask bit: carrier changes.
constexpr uint32_t kEventCarrier = 0x20;

// How long reads and writes may take. A read interval of 0xFFFFFFFF with both read values 0
// returns at once with what is there (the only read mode used); a write may take
// write_multiplier ms per byte plus write_constant ms (both 0: without limit).
struct Timeouts {
    uint32_t read_interval = 0xFFFFFFFFu;
    uint32_t read_multiplier = 0;
    uint32_t read_constant = 0;
    uint32_t write_multiplier = 0;
    uint32_t write_constant = 0;
};

// The line's settings. Parity 0 none, 1 odd, 2 even; stop bits 0 one, 2 two. DTR control 0
// off, 1 on; RTS control 0 off, 1 on, 2 handshake (with cts_flow, hardware flow control).
struct LineSettings {
    uint32_t speed = 0;  // bit/s: 1200 to 230400
    uint8_t data_bits = 8;
    uint8_t parity = 0;
    uint8_t stop_bits = 0;
    bool cts_flow = false;
    uint8_t dtr_control = 1;
    uint8_t rts_control = 1;
};

// The failure of the calling thread's last call.
uint32_t LastError();

// Opens "COMn" or "\\.\COMn" (n from 1 to 65535); kInvalidPort on failure.
PortHandle Open(const std::string& name);
// The file the name opens ($VLCORE_COMDIR/COMn); empty for a name of another form.
std::string DevicePath(const std::string& name);
bool Close(PortHandle port);

bool SetQueueSizes(PortHandle port, uint32_t input, uint32_t output);
bool SetTimeouts(PortHandle port, const Timeouts& timeouts);
bool GetSettings(PortHandle port, LineSettings* settings);
bool SetSettings(PortHandle port, const LineSettings& settings);
bool Purge(PortHandle port, uint32_t flags);
// The line errors since the last call (cleared by it) and the bytes waiting each way.
bool ClearError(PortHandle port, uint32_t* errors, uint32_t* input_count, uint32_t* output_count);
bool Escape(PortHandle port, uint32_t function);
bool GetModemStatus(PortHandle port, uint32_t* status);
bool SetEventMask(PortHandle port, uint32_t mask);
// Reads what is there, at most count bytes (0 when nothing is).
bool Read(PortHandle port, void* buffer, uint32_t count, uint32_t* got);
// Writes within the write time-outs; fewer bytes than asked when they ran out.
bool Write(PortHandle port, const void* buffer, uint32_t count, uint32_t* written);

}  // namespace plat::serial
