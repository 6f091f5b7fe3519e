// The request, process, session, site, signal and modem parts as far as the link needs them
// until those parts are built (see xpc_internal.h).
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "requests/netbfr.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
uint16_t VC_Create(uint16_t, uint32_t* session) {
    *session = 0;
    return kErrNotYet;
}

void Sess_Dispatch(uint16_t, uint32_t, uint32_t netbfr) {
    if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
}

void Net_Control(uint32_t netbfr) {
    Complete_Request(netbfr, kErrNotYet);
}

void Site_st(uint16_t, uint32_t netbfr) {
    if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
}

uint16_t Site_state_init() {
    GetDebugVariables(true);
    Reset_XPC("Initializing site state machine", 0);
    Site_st(0);
    return 0;
}

uint16_t Name_st(uint16_t) {
    return 1;
}

void Name_IODone(uint32_t netbfr) {
    // Without the name machine a name message of the driver's own is only given back.
    Netbfr b(netbfr);
    if (b.valid() && (b.flags() & nb::kMadeByDriver) != 0) CoreNetbfrFree(netbfr);
}

void Name_CheckServices(uint32_t) {}

void Sess_Incoming(uint32_t*) {}

void Sess_PollPending() {}

void Queue_SignalMsg(const char* text) {
    if (Flag(kSignalMsgs)) Trace("Signal: %s", text);
    LogLine("%s", text);
}

void Reset_XPC(const char* cause, int keep_flow) {
    (void)keep_flow;
    Line* l = Proc().line;
    if (l == nullptr) return;
    if (Flag(kLogInitTerm)) Trace("Reset_XPC: %s", cause);
    if (l->io_mode == 5) Back_To_Command();
    l->format = 0;
}

}  // namespace xpc
