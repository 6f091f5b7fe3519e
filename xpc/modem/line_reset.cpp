// Line reset: puts the selected port's line back to a known state (DTR dropped, flow control
// off, command mode, the normal frame format) and starts the DTR guard time.
#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "xpc_internal.h"

namespace xpc {

// Ends whatever call the port had and leaves it ready for the next. The state at entry decides
// what is told to the core and the log, so the connected and hangup-asked bits are read before
// they are cleared. A second reset of an idle port therefore sends no signal message and no port
// event. A nonzero keep_flow leaves RTS/CTS as it is.
void Reset_XPC(const char* cause, int keep_flow) {
    Port* port = Proc().port;
    Line* line = Proc().line;
    if (port == nullptr || line == nullptr) return;
    const bool connected = (port->line_state & kLsConnected) != 0;
    if (connected)
        Queue_SignalMsg(
            MessageText((port->modem_options & kMoHangupAsked) != 0 ? kMsgHungUp : kMsgCarrierLost)
                .c_str());
    if (Settings().show_flags != 0) Trace("Reset Cause:  %s", cause);
    // A hangup that was asked for is logged only with log_hangup set; a lost line passes this test
    // regardless.
    const bool logged = Settings().log_hangup != 0 || (port->modem_options & kMoHangupAsked) == 0;
    if (logged && (port->modem.call_word & 0x1) != 0 && (port->modem.call_word & 0x200) == 0)
        LogLine("%s", MessageText(kMsgHangup).c_str());
    if (keep_flow == 0) {
        if (Settings().show_script != 0) Trace("Disabling Rts/Cts");
        port->rts_cts = 0;
        Do_DevFct(5);
        if ((port->modem_options & kMoRaisedDtr) != 0) {
            port->modem_options &= ~kMoRaisedDtr;
            Do_DevFct(9);
        }
    }
    if (connected) {
        SetCoreInUse(false);
        Port_Event(4);
    }
    port->line_state &= static_cast<uint16_t>(~(kLsConnected | kLsKeepDevice));
    port->modem.call_word &= static_cast<uint16_t>(~0x1);
    port->modem_options &= ~(kMoConnected | kMoHangupAsked);
    line->format = 0;
    // A guard time already running is not extended, so repeated resets cannot put off DTR for
    // ever. A dtr_wait of 0 means 10 ticks.
    if (port->dtr_guard == 0) {
        const uint32_t wait = Settings().dtr_wait != 0 ? uint32_t{Settings().dtr_wait} : 10;
        port->dtr_guard = Now() + wait;
        if (Settings().show_flags != 0)
            Trace("Reset_XPC: Waiting %ld ticks before DTR set (%ld - %ld)",
                  static_cast<long>(wait), static_cast<long>(port->dtr_guard),
                  static_cast<long>(Now()));
    }
    Do_DevFct(0);
}

}  // namespace xpc
