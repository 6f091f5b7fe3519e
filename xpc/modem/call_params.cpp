// The parameters of the call the modem machine makes or answers: the port's configured
// times, and what the core's call request (the current site request) asks for.
#include <cstring>
#include <string>

#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "modem/responses.h"
#include "requests/netbfr.h"
#include "vlcore/network.h"
#include "vlcore/timedate.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Copies a text of the payload (at most limit bytes, never past the payload) into out.
void CopyText(const Netbfr& b, uint32_t at, uint32_t limit, char* out, uint32_t size) {
    out[0] = '\0';
    const uint32_t room = b.payload_size();
    if (at >= room) return;
    uint32_t n = room - at < limit ? room - at : limit;
    if (n > size - 1) n = size - 1;
    const char* text = reinterpret_cast<const char*>(b.payload()) + at;
    n = static_cast<uint32_t>(strnlen(text, n));
    std::memcpy(out, text, n);
    out[n] = '\0';
}

uint16_t Word(const uint8_t* payload, uint32_t at) {
    uint16_t v = 0;
    std::memcpy(&v, payload + at, 2);
    return v;
}

}  // namespace

void Default_CallParams() {
    Port* port = Proc().port;
    port->data_bits = 8;
    port->parity = 1;
    port->stop_bits = 0;
    port->calling_end = 0;
    port->product_mode = 0;
    port->idle_hangup = port->idle_hangup_cfg;
    port->last_hangup = port->last_hangup_cfg;
    port->dial_wait = port->dial_wait_cfg;
}

void Load_CallRequest() {
    Port* port = Proc().port;
    if (port->requests[3] == 0) return;
    Netbfr b(port->requests[3]);
    if (!b.valid()) return;
    const uint16_t code = b.function();
    if (code == 1) port->modem_options |= kMoDial | kMoCall;
    if (code == 11) port->modem_options |= kMoAnswer | kMoCall;
    port->calling_end = 1;
    uint8_t* payload = b.payload();
    if (payload == nullptr || b.payload_size() < 676) return;
    std::memset(payload + 668, 0, 8);
    if (code == 1) {
        char number[128], appended[128];
        CopyText(b, 28, 127, number, sizeof number);
        CopyText(b, 412, 127, appended, sizeof appended);
        // The site refused what a modem does not dial; what reaches here is checked again, so
        // that no other text ever becomes a modem command.
        if (!Check_DialText(number, appended)) number[0] = appended[0] = '\0';
        std::memcpy(port->dial_number, number, sizeof number);
        std::memcpy(port->dial_suffix, appended, sizeof appended);
        CopyText(b, 156, 255, port->remote_name, sizeof port->remote_name);
    }
    const uint16_t wait = Word(payload, 20), idle = Word(payload, 22), last = Word(payload, 24);
    port->dial_wait = wait != 0 ? uint32_t{wait} * 100u : port->dial_wait_cfg;
    port->idle_hangup = idle != 0 ? uint32_t{idle} * 100u : port->idle_hangup_cfg;
    port->last_hangup = static_cast<int16_t>(last) < 0 ? port->idle_hangup : uint32_t{last} * 100u;
    port->data_bits = 8;
    if (port->parity != 2) port->parity = 0;
    if (port->stop_bits > 2) port->stop_bits = 0;
}

void Init_CallParams() {
    Port* port = Proc().port;
    if (uint8_t* core = CorePortBlock(port->core_port); core != nullptr) core[308] = 0;
    port->dial_number[0] = '\0';
    port->dial_suffix[0] = '\0';
    Default_CallParams();
    // Only the current site request asks to dial or answer: a call that ended asks nothing.
    port->modem_options &= ~(kMoDial | kMoAnswer);
    Load_CallRequest();
    Do_DevFct(5);
    Do_DevFct(4);
    CoreTimeNow(reinterpret_cast<TIMEDATE*>(port->call_start));
    port->line_state &= static_cast<uint16_t>(~kLsSiteActive);
    port->modem_state &= static_cast<uint16_t>(~kMfCarrier);
    port->hangup_due = Now() + port->idle_hangup;
}

}  // namespace xpc
