// Random network control blocks through NCC_req_ACCESS: random payload sizes, data lengths,
// capacities, commands, call ids and sessions (none, a character-mode one, a product one, a
// stray id). Every request must end (completed, or parked in the dial slot); the last one is
// left held and must end when the process leaves the port; once the input's sessions are
// closed, the network-buffer pool must be whole and hold what it held.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "names/names.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "site/site.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"
#include "xpc_port.h"

namespace {

using namespace xpc;

using xpcfuzz::g_port;

CorePool* NetPool() {
    CorePool* p = nullptr;
    CoreNetbfrPool(&p);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xpcfuzz::SetUpPort("xpccfuzz", xpcfuzz::NoSettings);
    // As the device owner this process runs the site machine itself, so requests it is
    // handed are not left queued for a daemon; its first run takes the port's phone-call
    // record from the network pool, which stays with the port.
    if (Enter_Port(g_port, false) != 0) std::abort();
    Proc().sds->daemon = static_cast<uint32_t>(::getpid());
    Site_st(kSitePoll, 0);
    Leave_Port();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Enter_Port(g_port, false) != 0) std::abort();
    Port* port = Proc().port;
    const uint32_t in_use = CorePoolInUse(NetPool());
    port->call_id = 5;
    uint32_t char_id = 0, product_id = 0;
    uint32_t record = 0;
    if (CoreSessionAlloc(g_port, sr::kCharSession, &record) == 0) char_id = Session(record).id();
    if (VC_Create(5, &product_id) != 0) std::abort();
    std::vector<uint32_t> buffers;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t ctl = data[at];
        const uint16_t room = static_cast<uint16_t>(data[at + 1] % 80);
        const uint16_t length = (ctl & 0x80) != 0 ? static_cast<uint16_t>(data[at + 2] * 3) : room;
        at += 3;
        const uint32_t sessions[] = {0, char_id, product_id, 0x00019999};
        uint32_t h = 0;
        if (CoreNetbfrAlloc(g_port, room, room, &h) != 0) std::abort();
        XPC_AllocBuffer(h);
        buffers.push_back(h);
        Netbfr b(h);
        b.Put<uint16_t>(nb::kFunction, 21);
        b.Put<uint16_t>(nb::kLength, length);
        b.Put<uint32_t>(nb::kSession, sessions[ctl & 3]);
        if ((ctl & 0x04) != 0) b.Put<uint16_t>(nb::kFlags, nb::kMadeByDriver);
        size_t n = room < size - at ? room : size - at;
        if (b.payload() != nullptr) std::memcpy(b.payload(), data + at, n);
        at += n;
        if ((ctl & 0x08) != 0 && room >= 8) {
            const uint32_t call = (ctl & 0x10) != 0 ? port->call_id : 0;
            std::memcpy(b.payload() + 4, &call, 4);
        }
        NCC_req_ACCESS(h);
        // A dial parks in slot 1; a mode command the site machine takes waits in slot 2
        // (deferred) or 3 (the running site request).
        const bool held =
            port->requests[1] == h || port->requests[2] == h || port->requests[3] == h;
        if ((b.flags() & nb::kCompleted) == 0 && !held) {
            std::fprintf(stderr, "a control request neither ended nor parked\n");
            std::abort();
        }
        // The last request is left where it is: the process leaves the port with it below.
        if (at + 4 <= size)
            for (int slot = 1; slot <= 3; ++slot)
                Complete_IO(&port->requests[slot], 0xA08);
    }
    // The process leaves as a client does: a request it still holds in a slot ends.
    Release_ProcessRequests(CurrentProcess());
    for (int slot = 1; slot <= 3; ++slot) {
        const Netbfr held(port->requests[slot]);
        if (held.valid() && (held.flags() & nb::kMadeByDriver) == 0) {
            std::fprintf(stderr, "a leaving process's request was kept in slot %d\n", slot);
            std::abort();
        }
    }
    Close_AllSessions();
    for (uint32_t h : buffers) {
        XPC_FreeBuffer(h);
        CoreNetbfrFree(h);
    }
    if (CorePoolDamaged(NetPool()) != 0 || CorePoolInUse(NetPool()) != in_use) {
        std::fprintf(stderr, "net pool damaged or blocks left\n");
        std::abort();
    }
    Leave_Port();
    return 0;
}
