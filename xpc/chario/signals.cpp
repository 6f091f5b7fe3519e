// Signal messages: texts of modem and line events queued on the port in the daemon and posted
// to the client processes' signal routine by their next request or poll.
#include <cstdio>
#include <cstring>

#include "chario/chario.h"
#include "driver.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

#pragma pack(push, 1)
struct SignalMsg {
    PoolLinks links;
    uint32_t expiry;
    uint16_t length;  // with the NUL
    char text[1];
};
#pragma pack(pop)

constexpr uint32_t kLifetime = 6000;  // ticks
constexpr uint16_t kShown = 6;

}  // namespace

void Queue_SignalMsg(const char* text) {
    Port* port = Proc().port;
    Sds* sds = Proc().sds;
    if (port == nullptr || sds == nullptr || text == nullptr) return;
    // The segment's text buffer is shared by every process: it is written only here, under the
    // port lock that every entry point holds, and never beyond its 275 characters and NUL.
    const size_t n = strnlen(text, kSignalTextMost);
    if (text != sds->probe_text) std::memmove(sds->probe_text, text, n);
    sds->probe_text[n] = '\0';
    const auto length = static_cast<uint16_t>(n + 1);
    const uint32_t size = uint32_t{length} + 20;
    const uint32_t h = Proc().pool->Alloc(size);
    auto* m = reinterpret_cast<SignalMsg*>(Proc().pool->Ptr(h));
    if (m == nullptr) return;
    m->expiry = Now() + kLifetime;
    m->length = length;
    std::memcpy(m->text, sds->probe_text, length);
    CountBlock(kPoolSignal, 1, size);
    if (Flag(kSignalMsgs)) Trace("SIGNAL MSG QUEUED: %s", m->text);
    Proc().pool->ListAppend(&port->signal_msgs, h);
}

void Post_SignalMsgs() {
    Port* port = Proc().port;
    if (port == nullptr) return;
    auto routine = reinterpret_cast<CoreSignalRoutine>(CoreProgramText(3));
    if (routine == nullptr) return;
    char port_text[32] = {};
    CorePortName(port->core_port, port_text);
    Pool& pool = *Proc().pool;
    for (uint32_t h = port->signal_msgs.first; h != 0; h = port->signal_msgs.first) {
        auto* m = reinterpret_cast<SignalMsg*>(pool.Ptr(h));
        const uint32_t size = pool.Size(h);
        if (m == nullptr || size < 20 || m->length == 0 || m->length > size - 18) {
            pool.ListRemove(&port->signal_msgs, h);
            pool.Free(h);
            continue;
        }
        char text[kSignalTextMost + 1];
        const size_t n =
            strnlen(m->text, m->length - 1u < kSignalTextMost ? m->length - 1u : kSignalTextMost);
        std::memcpy(text, m->text, n);
        text[n] = '\0';
        LogLine("%s", text);
        char shown[kSignalTextMost + 40];
        std::snprintf(shown, sizeof shown, "%s: %s", port_text, text);
        if (!TickReached(Now(), m->expiry)) {
            routine(shown, kShown);
            if (Flag(kSignalMsgs)) Trace("SIGNAL MSG POSTED: %s", text);
        } else if (Flag(kSignalMsgs)) {
            Trace("SIGNAL MSG EXPIRD: %s", text);
        }
        CountBlock(kPoolSignal, -1, -static_cast<int64_t>(size));
        pool.ListRemove(&port->signal_msgs, h);
        pool.Free(h);
    }
}

void Free_SignalMsgs() {
    Port* port = Proc().port;
    if (port == nullptr) return;
    Pool& pool = *Proc().pool;
    for (uint32_t h = port->signal_msgs.first; h != 0; h = port->signal_msgs.first) {
        CountBlock(kPoolSignal, -1, -static_cast<int64_t>(pool.Size(h)));
        pool.ListRemove(&port->signal_msgs, h);
        pool.Free(h);
    }
}

}  // namespace xpc
