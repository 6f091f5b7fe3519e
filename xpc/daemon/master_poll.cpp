// The master poll of a port in the daemon: the packet layer's receive step, the carrier
// check, the sessions' part (session/dispatch.cpp: completed name and listen buffers, the
// port's own listen, the poll of every session), the hang-up timer (between its checks, a
// second sessions' part while the name exchange runs) and the site machine's tick.
#include <cstring>

#include "daemon/daemon.h"
#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "names/names.h"
#include "session/session.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint16_t kModemCarrierUp = 0x01, kModemFixedAnswer = 0x200;
constexpr uint16_t kSitePoll = 3, kSiteCarrierLost = 4, kSiteStop = 5;
constexpr uint16_t kNameCheck = 3, kNameHangUp = 4;
constexpr uint8_t kNameIdle = 0;  // name state I: no exchange
constexpr uint32_t kPktTicks = 16;

bool PacketMode() {
    return Proc().line->io_mode == 5;
}

void DeviceFunction(uint16_t function) {
    DeviceRequest& r = Proc().port->request;
    r.user = 0;
    r.length = 0;
    r.param1 = 0;
    Proc().request_data = nullptr;
    Do_DevFct(function);
}

void CarrierDropped() {
    Port* port = Proc().port;
    port->modem_state &= static_cast<uint16_t>(~kModemCarrierUp);
    ++port->call_id;
    char text[256] = {};
    if ((port->modem_options & 0x02) != 0) {
        if (Settings().log_hangup != 0 && CoreLoadString(nullptr, 0x141C, text, sizeof text) != 0)
            LogLine("%s", text);
    } else {
        CoreErrorText(0xA43, text, sizeof text);
        LogLine("%s", text);
    }
    Reset_XPC("Carrier dropped", 0);
    Site_st(kSiteCarrierLost);
}

}  // namespace

void MasterPoll() {
    Port* port = Proc().port;
    const uint32_t now = Now();
    if (TickReached(now, port->pkt_due)) {
        port->pkt_due = now + kPktTicks;
        if (PacketMode() && Settings().frame_io != 0 && Settings().show_flags > 1)
            Trace("Poll pkt layer");
        if (PacketMode()) FRM_Receive();
    }
    if ((port->modem_state & kModemCarrierUp) != 0 &&
        (port->modem_state & kModemFixedAnswer) == 0) {
        DeviceFunction(13);
        if (port->request.param1 == 0) CarrierDropped();
    }
    DeviceFunction(4);
    Session_MasterPoll();
    if (PacketMode() || (port->modem_state & kModemCarrierUp) != 0) {
        if (TickReached(now, port->hangup_due)) {
            if (Settings().display_site != 0 || Flag(kDisplayHangup))
                Trace("MasterPoll: DueTicks=%lx, HangupDue=%lx", static_cast<unsigned long>(now),
                      static_cast<unsigned long>(port->hangup_due));
            port->hangup_due = now + 100;
            if (Name_st(kNameCheck) == kNameHangUp || !PacketMode()) Site_st(kSiteStop);
        } else if (Names().state != kNameIdle) {
            // While the names are being traded, what the session poll above completed on
            // the name queue (a reply, the peer's next message) is served in this poll, not
            // one poll interval later.
            Session_MasterPoll();
        }
    }
    Site_st(kSitePoll);
}

}  // namespace xpc
