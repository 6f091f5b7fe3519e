// Random network control blocks through NCC_req_ACCESS: random payload sizes, data lengths,
// capacities, commands, call ids and sessions (none, a character-mode one, a product one, a
// stray id). Every request must end (completed, or parked in the dial slot) and, once the
// input's sessions are closed, the network-buffer pool must be whole and hold what it held.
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
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;

uint32_t g_port = 0;

int32_t NoSettings(const char*) {
    return 0;
}

void RemoveObjects() {
    plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
    CorePoolRemove(0x94011430u);
    CorePoolRemove(0x94000001u);
    plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
}

CorePool* NetPool() {
    CorePool* p = nullptr;
    CoreNetbfrPool(&p);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "xpccfuzz" + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    ::setenv("VLCORE_COMDIR", "/nonexistent", 1);
    Proc().ini_number = NoSettings;
    Proc().trace_sink = [](const char*) {};
    std::atexit(RemoveObjects);
    const char* params[] = {"COM1", "1", "0", "0", "0", "4096", "115200"};
    if (XPC_Init(0, 0, "COM1", 0, 0, "vlxpc.so", 7, params, &g_port) != 0) std::abort();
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
        if ((b.flags() & nb::kCompleted) == 0 && port->requests[1] != h) {
            std::fprintf(stderr, "a control request neither ended nor parked\n");
            std::abort();
        }
        Complete_IO(&port->requests[1], 0xA08);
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
