// The site and modem parts as far as the link needs them until those parts are built (see
// xpc_internal.h).
#include "driver.h"
#include "line/line.h"
#include "xpc_internal.h"

namespace xpc {

void Site_st(uint16_t, uint32_t netbfr) {
    if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
}

uint16_t Site_state_init() {
    GetDebugVariables(true);
    Reset_XPC("Initializing site state machine", 0);
    Site_st(0);
    return 0;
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
