// The site request of a port (request slot 3), its call script, and the run-down at the end
// of a call with its phone-call record.
#include <cstring>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "modem/modem.h"
#include "modem/modem_files.h"
#include "modem/responses.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/timedate.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// The smallest payload with room for all the result fields: the last one, the carrier speed, takes
// bytes 672 to 675.
constexpr uint32_t kDialPayload = 676;
constexpr uint16_t kMsgNoisyLine = 0x143C, kMsgManyRetransmits = 0x143D;

// A text of a payload (at most limit bytes, never past the payload).
std::string PayloadText(const Netbfr& b, uint32_t at, uint32_t limit) {
    const uint32_t room = b.payload_size();
    if (b.payload() == nullptr || at >= room) return {};
    // Cuts the limit to what the payload holds: for a text at 540 with limit 128, a payload of 676
    // bytes allows all 128, one of 600 only 60. A text without a terminator ends there.
    const uint32_t n = room - at < limit ? room - at : limit;
    const char* t = reinterpret_cast<const char*>(b.payload()) + at;
    return std::string(t, strnlen(t, n));
}

// Copies bytes because many offsets, such as 46 or 50, are not aligned. Callers name the type
// where the width of the field matters.
template <class T>
void Put(uint8_t* p, uint32_t at, T v) {
    std::memcpy(p + at, &v, sizeof v);
}

// The size includes the terminator: a field of 256 takes at most 255 characters, and a longer text
// is cut.
void PutText(uint8_t* p, uint32_t at, const char* text, uint32_t size) {
    const size_t n = strnlen(text, size - 1);
    std::memcpy(p + at, text, n);
    p[at + n] = '\0';
}

}  // namespace

// A view of the raw site bytes in the port block, not a copy, so changes last between runs.
// Proc().port must be set.
SiteBlock& Site() {
    return *reinterpret_cast<SiteBlock*>(Proc().port->site);
}

NegBlock& Neg() {
    return *reinterpret_cast<NegBlock*>(Proc().port->negotiation);
}

bool Dial_TextAllowed(uint32_t netbfr) {
    Netbfr b(netbfr);
    // Only function 1 with a full dial payload carries the two texts checked here.
    if (b.function() != 1 || b.payload_size() < kDialPayload) return true;
    const std::string number = PayloadText(b, 28, 127);
    const std::string appended = PayloadText(b, 412, 127);
    if (Check_DialText(number, appended)) return true;
    std::string shown = number;
    // Control and non-ASCII characters become dots, so the number cannot break up the log line.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
    LogLine("Dial refused: the number \"%s\" or its appended text holds what a modem does not dial",
            shown.c_str());
    Complete_Request(netbfr, kErrCallFailed);
    return false;
}

// Takes the buffer over into slot 3 and zeroes the caller's handle. Slot 3 must be free, as it is
// overwritten. What the last call left is cleared first and Load_CallRequest comes last, so that
// it works from the new request.
void Store_SiteRequest(uint32_t* slot) {
    Port* port = Proc().port;
    port->cause = 0;
    port->modem_options &= ~(kMoDial | kMoAnswer);
    port->dial_number[0] = port->dial_suffix[0] = port->remote_name[0] = '\0';
    port->requests[3] = *slot;
    *slot = 0;
    Load_CallRequest();
}

void Complete_SiteRequest() {
    Port* port = Proc().port;
    const uint32_t handle = port->requests[3];
    if (handle == 0) return;
    Netbfr b(handle);
    const uint16_t code = b.function();
    if ((code == 1 || code == 11 || code == 13) && b.payload_size() >= kDialPayload) {
        uint8_t* p = b.payload();
        // The call id is zeroed first, so a failed dial carries none; id and speeds are filled in
        // only when the cause is 0.
        Put<uint32_t>(p, 6, 0);
        if (port->cause == 0) {
            Put<uint32_t>(p, 668, port->line_speed);
            Put<uint32_t>(p, 672, port->carrier_speed);
            Put<uint32_t>(p, 6, port->call_id);
            Set_SessionCallId(handle);
        }
    }
    Complete_IO(&port->requests[3], port->cause);
}

uint16_t Load_CallScript(uint32_t netbfr) {
    NegBlock& n = Neg();
    // A loaded script is kept and counts as success, so Free_CallScript must run before another
    // call's script can be loaded.
    if (n.call_script != 0) return 0;
    Netbfr b(netbfr);
    std::string text = PayloadText(b, 540, 128);
    // No script name is not an error: the call simply goes without a script.
    if (text.empty() || text[0] == '\r') return 0;
    std::string arguments;
    // The first carriage return parts the name from the arguments: "LOGIN\rabc" loads LOGIN with
    // the arguments "abc".
    if (const size_t cr = text.find('\r'); cr != std::string::npos) {
        arguments = text.substr(cr + 1);
        text.resize(cr);
    }
    std::string path;
    if (!Make_DataPath(text, &path)) return CORE_ERR_NO_SUCH_FILE;
    char port_text[32] = {};
    CorePortName(Proc().port->core_port, port_text);
    uint32_t script = 0;
    const uint16_t status = CoreScriptLoad(path.c_str(), arguments.c_str(), &script, 1, port_text);
    if (status != 0) return status;
    n.call_script = script;
    return 0;
}

void Free_CallScript() {
    NegBlock& n = Neg();
    if (n.call_script != 0) CoreScriptFree(n.call_script);
    n.call_script = 0;
}

uint16_t Script_Step(uint32_t script, bool abort) {
    static const CoreScriptCallbacks kCallbacks = {1, XPC_Comm_Read, XPC_Comm_Write,
                                                   XPC_Comm_EscapeFunc, nullptr};
    const uint16_t option = (Proc().port->modem_options & kMoScriptOption) != 0 ? 1 : 0;
    const CoreStatus s = CoreScriptRun(script, abort ? 1 : 0, option, &kCallbacks);
    // All statuses but 0 and 1 become 2, which the callers take as a failure.
    return s == 0 ? 0 : (s == 1 ? 1 : 2);
}

namespace {

// Fills the port's phone-call record and hands it to the core port block's list (the poll
// logs it); the port gets a new record at its next site call.
void Record_PhoneCall() {
    Port* port = Proc().port;
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    auto* r = static_cast<uint8_t*>(CorePoolBlockPtr(pool, port->phone_record));
    uint8_t* core = CorePortBlock(port->core_port);
    if (r == nullptr || core == nullptr) return;
    // The first 12 bytes are left alone; the rest is zeroed, so the name and number of a call that
    // was not dialled stay empty.
    std::memset(r + 12, 0, CORE_PHONE_CALL_SIZE - 12);
    Put<uint32_t>(r, 12, port->core_port);
    Put<uint32_t>(r, 16, (port->modem_options & kMoAnswered) != 0 ? 1 : 0);
    // Once the names were exchanged the call counts as successful, whatever ended it later.
    Put<uint16_t>(r, 24, Site().names_done != 0 ? 0 : port->cause);
    std::memcpy(r + 26, port->call_start, 8);
    TIMEDATE now{};
    CoreTimeNow(&now);
    std::memcpy(r + 34, &now, 8);
    Put<uint16_t>(r, 42, port->out_sessions);
    Put<uint16_t>(r, 44, port->in_sessions);
    Put<uint32_t>(r, 46, port->cur_sent.bytes);
    Put<uint32_t>(r, 50, port->cur_rcvd.bytes);
    Put<uint32_t>(r, 54, port->kept_speed[0] != 0 ? port->kept_speed[0] : port->connect_speed);
    Put<uint32_t>(r, 58, port->kept_speed[1] != 0 ? port->kept_speed[1] : port->carrier_speed);
    Put<uint16_t>(r, 62, port->port_errors);
    Put<uint16_t>(r, 64, port->crc_errors);
    Put<uint16_t>(r, 66, port->retransmissions);
    const bool dialled = (port->modem_options & kMoDial) != 0;
    if (dialled) PutText(r, 68, port->remote_name, 256);
    PutText(r, 324, reinterpret_cast<const char*>(core) + CORE_PORT_REMOTE, 256);
    if (dialled) PutText(r, 580, port->dial_number, 128);
    CorePoolListAppend(pool, reinterpret_cast<CorePoolList*>(core + 616), port->phone_record);
    // The record now belongs to the core port block's list. The port must forget it, or the next
    // call would write over a record not yet logged.
    port->phone_record = 0;
}

}  // namespace

// Closes the books of a call. The order matters: the phone-call record and the last-call figures
// are taken from the current counters, speeds and remote name, which are cleared only afterwards.
void Run_Down() {
    Port* port = Proc().port;
    if (Settings().log_port > 1) Trace("Site_state (8): dropping DTR");
    Comm_Escape(9);
    port->modem_options &= ~kMoRaisedDtr;
    Free_CallScript();
    if ((port->modem_options & (kMoCall | kMoAnswered)) != 0) {
        Record_PhoneCall();
        port->modem_options &= ~(kMoCall | kMoAnswered);
    }
    port->last_sent = port->cur_sent;
    port->last_rcvd = port->cur_rcvd;
    port->last_connect_speed = port->connect_speed;
    port->last_carrier_speed = port->carrier_speed;
    port->last_errors[0] = port->port_errors;
    port->last_errors[1] = port->crc_errors;
    port->last_errors[2] = port->retransmissions;
    port->cur_sent = StatBlock{};
    port->cur_rcvd = StatBlock{};
    port->connect_speed = port->carrier_speed = 0;
    port->kept_speed[0] = port->kept_speed[1] = 0;
    // Must come before the counters are zeroed. 50 errors pass in silence and 51 give a message;
    // the noisy line takes precedence over the retransmissions.
    if (port->port_errors > 50 || port->crc_errors > 50)
        Queue_SignalMsg(MessageText(kMsgNoisyLine).c_str());
    else if (port->retransmissions > 50)
        Queue_SignalMsg(MessageText(kMsgManyRetransmits).c_str());
    port->port_errors = port->crc_errors = port->retransmissions = 0;
    ++port->call_id;
    // This also clears kLsSiteActive, without which RequestActive would refuse the next dial.
    port->line_state = 0;
    port->modem_state &= static_cast<uint16_t>(~kMfAnswering);
    for (size_t i = 0; i < sizeof port->listens / sizeof port->listens[0]; ++i) {
        uint32_t listen = port->listens[i];
        Netbfr b(listen);
        // Listens that no session has taken end with the call. The slot is emptied before
        // Complete_IO, which works on the local copy of the handle, and the count never drops
        // below 0.
        if (listen != 0 && b.valid() && b.session() == 0) {
            port->listens[i] = 0;
            Complete_IO(&listen, kErrListenEnded);
            if (port->pending_listens > 0) --port->pending_listens;
        }
    }
    if (uint8_t* core = CorePortBlock(port->core_port); core != nullptr)
        core[CORE_PORT_REMOTE] = '\0';
}

}  // namespace xpc
