// What a process leaves behind on a port when it takes itself off: its listens are ended and
// their slots freed, and the sessions it holds are closed, so that another process can listen
// on those services again and the peers see the circuits go.
#include <cstddef>

#include "driver.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {

void Release_ProcessRequests(uint32_t process) {
    Port* port = Proc().port;
    if (port == nullptr || process == 0) return;
    // The port block is packed: its slots are read and written by index, never bound.
    for (size_t svc = 0; svc < sizeof port->listens / sizeof port->listens[0]; ++svc) {
        const uint32_t handle = port->listens[svc];
        const Netbfr listen(handle);
        if (!listen.valid() || CoreNetbfrProcess(handle) != process) continue;
        const uint32_t session = listen.session();
        port->listens[svc] = 0;
        if (port->pending_listens > 0) --port->pending_listens;
        Complete_Request(handle, kErrBufferClosed);
        if (session != 0) Close_Session(session, false);
    }
    // The next record is taken before the current one is closed (closing may free it). The
    // port's own circuits (its listen for any service, the name circuit) stay whoever made
    // them.
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;) {
        const uint32_t next = CoreSessionNext(port->core_port, r);
        const Session s(r);
        if (CoreSessionProcess(r) == process && s.service() != sr::kAnyService &&
            s.id() != Names().session)
            Close_Session(s.id(), false);
        r = next;
    }
}

}  // namespace xpc
