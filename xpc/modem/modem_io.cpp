// What the modem machine says to the modem and reads from it: the command buffer, sending,
// collecting and classifying response lines, the line speed and the machine's timers.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "modem/modem_files.h"
#include "modem/responses.h"
#include "requests/netbfr.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Moves commands out to the selected port's modem and turns the bytes that come back into response
// codes. A command text is placed in one process-wide buffer, ModemSend clears the old response
// and writes the text, and ModemRead is then called repeatedly until it returns 0 with a code. The
// partial response lives in a pool block whose handle, length and deadline sit in the port's
// ModemRun, so collecting resumes across calls. Device calls share the port's request block and
// Proc().request_data, so results must be used before the next call. A matched response can also
// change the line speed.
constexpr uint32_t kSpeeds[10] = {1200,  1200,  2400,  4800,   9600,
                                  19200, 38400, 57600, 115200, 230400};
constexpr uint16_t kLineMax = 40;
constexpr uint16_t kReadMax = 50;

char g_command[257];

ModemRun& M() {
    return Proc().port->modem;
}

// A copy of a text with every unprintable character shown as ".".
std::string Printable(const char* text, size_t length) {
    std::string out(text, length);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
    return out;
}

char* ResponseLine() {
    return M().resp_buffer != 0 ? reinterpret_cast<char*>(Proc().pool->Ptr(M().resp_buffer))
                                : nullptr;
}

}  // namespace

// Indexes past the table clamp to the last entry, so 12 gives 230400. Indexes 0 and 1 both give
// 1200.
uint32_t SpeedOf(uint16_t index) {
    return kSpeeds[index < 10 ? index : 9];
}

// The last byte is zeroed again on each call, so the text ends within the buffer whatever was
// written before.
char* CommandBuffer() {
    g_command[sizeof g_command - 1] = '\0';
    return g_command;
}

std::string MessageText(uint16_t id) {
    char text[256];
    if (CoreLoadString(nullptr, id, text, sizeof text) == 0)
        std::snprintf(text, sizeof text, "message 0x%X", id);
    return text;
}

void Signal_Text(const char* format, ...) {
    char text[300];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Queue_SignalMsg(text);
}

void SetCoreInUse(bool on) {
    uint8_t* core = CorePortBlock(Proc().port->core_port);
    if (core == nullptr) return;
    uint16_t word = 0;
    std::memcpy(&word, core + 104, 2);
    word = on ? static_cast<uint16_t>(word | 0x20) : static_cast<uint16_t>(word & ~0x20);
    std::memcpy(core + 104, &word, 2);
}

void Port_Event(uint16_t event) {
    CorePortEvent(Proc().port->core_port, event);
}

// From kPhPreSetup on the port's second file is preferred; ModemFileIndex falls back to the first
// when there is no second. The text overwrites the previous command.
bool Get_Command(uint16_t slot, uint16_t n) {
    char* b = CommandBuffer();
    const bool second = M().phase >= kPhPreSetup;
    return Get_ModemText(second, 0, slot, n, b, 257) != 0;
}

// A missing entry gives 0, which callers cannot tell from a stored 0.
int32_t Get_Attribute(uint16_t slot) {
    char text[257];
    if (Get_ModemText(M().phase >= kPhPreSetup, 1, slot, 0, text, sizeof text) == 0) return 0;
    return CoreTextToInt(text, 0xFFFF, 0);
}

// The timeout is stored as a length, not a tick, while timer_armed is 1. With poll_seconds 5, a
// timeout of 3000 becomes 3000 + 1 + 500 + 400 = 3901.
void Set_ModemTimer(uint32_t delay, uint32_t timeout) {
    ModemRun& m = M();
    m.suspend = Now() + delay;
    m.timeout = timeout + 1;
    if (Settings().poll_seconds != 0) m.timeout += uint32_t{Settings().poll_seconds} * 100 + 400;
    m.timer_armed = 1;
}

// The timeout must already be an absolute tick when timer_armed is cleared, because it is compared
// with Now() here.
bool TimeoutPassed() {
    return M().timer_armed == 0 && TickReached(Now(), M().timeout);
}

uint32_t Get_MaxSpeed() {
    return M().limit != 0 ? M().limit : SpeedOf(M().max_index);
}

// Caps the speed by the table ceiling and by port->speed when that is set, then steps the ceiling
// down after a refusal: 230400 refused at index 9 retries with 115200 at index 8. The lowered
// max_index persists, so later calls are capped by it too.
void Set_Speed(uint32_t speed) {
    Port* port = Proc().port;
    ModemRun& m = M();
    for (int round = 0; round < 10; ++round) {
        uint32_t limit = SpeedOf(m.max_index);
        if (port->speed != 0 && port->speed < limit) limit = port->speed;
        if (speed > limit) speed = limit;
        port->line_speed = speed;
        Do_DevFct(5);
        Line* l = Proc().line;
        if ((l->flags & kLnDcbRefused) == 0) return;
        // Clearing the flag lets the next round see its own refusal rather than this one.
        l->flags &= static_cast<uint16_t>(~kLnDcbRefused);
        Signal_Text("%s %ld", MessageText(kMsgSpeedRefused).c_str(), static_cast<long>(speed));
        // Stops before max_index drops below 0, which SpeedOf would clamp to the fastest speed.
        if (m.speed_index == 0 || m.max_index == 0) return;
        --m.max_index;
        m.speed_index = m.max_index;
        speed = SpeedOf(m.max_index);
    }
}

void Hold_DTR() {
    if ((Proc().port->modem_state & kMfFixedAnswer) != 0) return;
    Proc().port->modem_state |= kMfEscape;
    Proc().port->modem_options |= kMoKeepSpeed;
    Proc().line->modem_lines |= kModemHoldsDevice;
}

uint16_t Get_LineCounts() {
    DeviceRequest& r = Proc().port->request;
    r.user = 0;
    Do_DevFct(15);
    Proc().port->line_status[0] = r.param1;
    Proc().port->line_status[1] = r.count;
    return r.param1;
}

// Reuses the existing block. If allocation fails the handle stays 0 and ModemRead keeps returning
// 1. Clearing kMoSettling makes the next ModemRead collect bytes again.
void New_ResponseBuffer() {
    ModemRun& m = M();
    m.resp_length = 0;
    m.last_code = 0;
    if (m.resp_buffer == 0) {
        m.resp_buffer = Proc().pool->Alloc(kLineMax + 1);
        if (m.resp_buffer != 0) CountBlock(kPoolResponse, 1, kLineMax + 1);
    }
    if (char* line = ResponseLine(); line != nullptr) line[0] = '\0';
    Proc().port->modem_options &= ~kMoSettling;
}

void Free_ResponseBuffer() {
    ModemRun& m = M();
    if (m.resp_buffer == 0) return;
    Proc().pool->Free(m.resp_buffer);
    CountBlock(kPoolResponse, -1, -(kLineMax + 1));
    m.resp_buffer = 0;
    m.resp_length = 0;
}

void Flush_ModemInput() {
    DeviceRequest& r = Proc().port->request;
    uint8_t byte = 0;
    // The bound ends the loop even if the modem never stops sending.
    for (int i = 0; i < 8192; ++i) {
        r.user = 0;
        r.length = 1;
        Proc().request_data = &byte;
        if (Do_DevFct(16) != 0 || r.count == 0) break;
    }
    Proc().request_data = nullptr;
    New_ResponseBuffer();
}

// Returns 0 when a line has been classified, 1 while still waiting, or a device status on failure.
// One call finishes collecting a line; a later one, after the settle time, matches it.
uint16_t ModemRead(uint16_t* code) {
    Port* port = Proc().port;
    ModemRun& m = M();
    *code = kRcUnmatched;
    if (m.resp_buffer == 0) New_ResponseBuffer();
    char* line = ResponseLine();
    if (line == nullptr) return 1;
    if ((port->modem_options & kMoSettling) == 0) {
        uint16_t want = Get_LineCounts();
        // At least one read is tried even with a count of 0, and at most 50 per call: with 120
        // waiting, 70 are left for later calls.
        if (want == 0) want = 1;
        if (want > kReadMax) want = kReadMax;
        DeviceRequest& r = port->request;
        bool complete = false;
        for (uint16_t i = 0; i < want && !complete; ++i) {
            uint8_t byte = 0;
            r.user = 0;
            r.length = 1;
            Proc().request_data = &byte;
            const uint16_t status = Do_DevFct(16);
            Proc().request_data = nullptr;
            if (status == kDfNothing || (status == 0 && r.count == 0)) break;
            if (status != 0) {
                LogLine("ModemRead error=0x%X", status);
                return status;
            }
            if (byte == '\n') continue;
            // In "\r\nOK\r\n" the first return is ignored because the line is empty, and the
            // second completes "OK". The last newline is skipped by a later read.
            if (byte == '\r') {
                complete = m.resp_length != 0;
                continue;
            }
            // Characters past 40 are dropped, leaving index 40 for the terminating zero.
            if (m.resp_length < kLineMax) line[m.resp_length++] = static_cast<char>(byte);
        }
        if (!complete) return 1;
        line[m.resp_length] = '\0';
        if ((port->modem_options & kMoTraceIo) != 0)
            LogLine("%s  %s", MessageText(port->msg_ids[0]).c_str(),
                    Printable(line, m.resp_length).c_str());
        // While this flag is set no bytes are read, so the finished line stays intact until
        // m.decision.
        port->modem_options |= kMoSettling;
        m.decision = Now() + m.settle;
        return 1;
    }
    if (!TickReached(Now(), m.decision)) return 1;
    const std::string text(line, strnlen(line, kLineMax));
    const uint16_t file = ModemFileIndex(m.phase >= kPhPreSetup);
    if (m.phase == kPhIdentify) {
        const ResponseMatch match = Match_Identity(file, text);
        *code = match.code;
        if (match.code == 0) m.ident_index = match.index;
    } else {
        const ResponseMatch match = Match_Response(file, text);
        *code = match.code;
        if (match.code != kRcUnmatched) {
            // Set_Speed runs first because it may cap the value: a 115200 response with
            // port->speed at 57600 records a connect_speed of 57600, if the device accepts it.
            if (match.speed != 0) Set_Speed(match.speed);
            if (match.speed != 0 || (port->modem_state & kMfFixedAnswer) != 0)
                port->connect_speed = port->line_speed;
            if (match.carrier != 0) port->carrier_speed = match.carrier;
        }
    }
    // This resets last_code, so the new code is stored afterwards.
    New_ResponseBuffer();
    m.last_code = *code;
    return 0;
}

uint16_t ModemSend(bool add_cr, bool trace) {
    Port* port = Proc().port;
    if (port->requests[3] != 0) {
        Netbfr b(port->requests[3]);
        b.Put<uint16_t>(nb::kFlags, static_cast<uint16_t>(b.flags() | 0x80));
    }
    New_ResponseBuffer();
    Get_LineCounts();
    char* c = CommandBuffer();
    size_t length = strnlen(c, 256);
    // Room for 256 characters plus the carriage return, which is added to the copy so the command
    // buffer stays unchanged for the trace.
    uint8_t out[258];
    std::memcpy(out, c, length);
    if (add_cr) out[length++] = '\r';
    DeviceRequest& r = port->request;
    r.user = 0;
    r.length = static_cast<uint16_t>(length);
    Proc().request_data = out;
    uint16_t status = Do_DevFct(17);
    Proc().request_data = nullptr;
    // A short write is reported as kDfNothing rather than success.
    if (status == 0 && r.count != length) status = kDfNothing;
    M().last_send = Now();
    if (trace && (port->modem_options & kMoTraceIo) != 0)
        LogLine("%s  %s (%lu %s)", MessageText(port->msg_ids[1]).c_str(),
                Printable(c, strnlen(c, 256)).c_str(), static_cast<unsigned long>(port->line_speed),
                MessageText(kMsgSpeedText).c_str());
    return status;
}

}  // namespace xpc
