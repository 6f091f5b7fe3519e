// What a process leaves behind on a port when it takes itself off: its listens are ended and
// their slots freed, its requests waiting for the network-control, dial and site machines are
// ended (a dial under way is abandoned and the modem hangs up), and the sessions it holds are
// closed, so that another process can listen on those services again, nobody dials for a
// process that has gone, and the peers see the circuits go.
#include <cstddef>
#include <cstring>

#include "driver.h"
#include "modem/modem.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// A buffer the process made for a request of its own (the driver's own belong to the port,
// whichever process made them).
bool Its(uint32_t handle, uint32_t process) {
    const Netbfr b(handle);
    return b.valid() && CoreNetbfrProcess(handle) == process &&
           (b.flags() & nb::kMadeByDriver) == 0;
}

}  // namespace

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
    // Its dials not yet taken by the daemon's poll are taken back: nobody is left to wait for
    // them. A hang-up or abort it asked for is still carried out.
    for (uint32_t q = port->site_requests.first, steps = 0; q != 0 && steps < 65536; ++steps) {
        const uint32_t next = Proc().pool->ListNext(q);
        const uint8_t* block = Proc().pool->Ptr(q);
        uint16_t function = 0;
        uint32_t handle = 0;
        if (block != nullptr) {
            std::memcpy(&function, block + 12, 2);
            std::memcpy(&handle, block + 14, 4);
        }
        if (function == kSiteDial && Its(handle, process)) {
            Proc().pool->ListRemove(&port->site_requests, q);
            Proc().pool->Free(q);
            CountBlock(kPoolRequest, -1, -18);
            Complete_Request(handle, kErrAborted);
        }
        q = next;
    }
    // Request slots 1 to 3 end as a cancelled request does. The site request (slot 3) is the
    // dial or answer under way: the site machine abandons it, which hangs the modem up; as
    // for any abort, an abandoned dial leaves no phone-call record.
    for (size_t slot = 1; slot <= 3; ++slot) {
        if (!Its(port->requests[slot], process)) continue;
        if (slot == 3) port->modem_options &= ~kMoCall;
        Complete_IO(&port->requests[slot], kErrAborted);
        if (slot == 3) Site_st(kSiteAbort);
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
