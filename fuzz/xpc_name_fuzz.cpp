// Random name messages through Name_IODone: completed listens, calls, sends and receives of
// the name circuit with random statuses, lengths (some beyond the buffer) and contents, the
// name machine running on what they tell. After each input the NAME table's texts must be
// bounded and terminated, every buffer the exchange sent must come back, and the pool be whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "names/name_table.h"
#include "names/names.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"
#include "xpc_port.h"

namespace {

using namespace xpc;

using xpcfuzz::g_port;

int32_t Settings_(const char* name) {
    return std::strcmp(name, "XPC_HELLO_HUGE") == 0 ? 300 : 0;
}

// Frees what came back on the name queue (the sends and receives the exchange queued).
void DrainNameQueue() {
    for (uint32_t b = 0; CoreNetbfrDequeue(g_port, 652, &b) == 0 && b != 0;)
        CoreNetbfrFree(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xpcfuzz::SetUpPort("xpcnfuzz", Settings_);
    if (Enter_Port(g_port, false) != 0) std::abort();
    Proc().sds->daemon = static_cast<uint32_t>(::getpid());
    Leave_Port();
    if (XPC_ProcessInit(g_port, 1) != 0) std::abort();
    // Leaving stops the port's write thread before the shared objects go.
    std::atexit([] { XPC_ProcessInit(g_port, 0); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Enter_Port(g_port, true) != 0) std::abort();
    const uint32_t in_use = CorePoolInUse([] {
        CorePool* p = nullptr;
        CoreNetbfrPool(&p);
        return p;
    }());
    Proc().line->io_mode = 5;
    NameBlock& n = Names();
    std::memset(&n, 0, sizeof n);
    n.state = 2;
    n.flags = nf::kAtCircuitUp;
    n.session = 0x00017777;  // no such session: what the exchange sends comes straight back
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t ctl = data[at];
        static const uint16_t kFunctions[] = {2, 3, 6, 7, 7, 7, 7, 9};
        const uint16_t function = kFunctions[ctl & 7];
        const uint16_t status = (ctl & 0x08) != 0 ? 0xA02 : 0;
        uint16_t length = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
        const bool lying = (ctl & 0x10) != 0;
        at += 3;
        size_t body = size - at;
        if (!lying && length < body) body = length;
        if (body > 512) body = 512;
        if (!lying) length = static_cast<uint16_t>(body);
        uint32_t b = 0;
        uint8_t* payload = nullptr;
        if (IntAllocBuf(652, 512, function, &b, &payload) != 0) std::abort();
        std::memcpy(payload, data + at, body);
        at += body;
        Netbfr(b).Put<uint16_t>(nb::kLength, length);
        Netbfr(b).Put<uint16_t>(nb::kStatus, status);
        if ((ctl & 0x20) != 0) Proc().sds->tick += 3100;
        Name_IODone(b);
        DrainNameQueue();
        char name[300], second[80];
        NameTable_Texts(name, sizeof name, second, sizeof second);
        if (std::strlen(name) > kNameMost || std::strlen(second) > kSecondMost) std::abort();
        const char* remote =
            reinterpret_cast<const char*>(CorePortBlock(g_port)) + CORE_PORT_REMOTE;
        if (strnlen(remote, CORE_PORT_REMOTE_SIZE) >= CORE_PORT_REMOTE_SIZE) std::abort();
    }
    NameTable_Clear();
    Close_AllSessions();
    DrainNameQueue();
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    if (CorePoolDamaged(pool) != 0 || CorePoolInUse(pool) != in_use) {
        std::fprintf(stderr, "net pool damaged or buffers left\n");
        std::abort();
    }
    Leave_Port();
    return 0;
}
