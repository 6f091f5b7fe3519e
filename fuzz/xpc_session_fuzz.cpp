// Random bytes on a connected channel through the session receive step: the bytes arrive as
// data frames of random size on the session's channel, receive buffers of random sizes are
// queued and the session is polled, in product mode (headers of length and type) or not. After
// each input the session is closed: every buffer must have completed, and the pool must be
// whole with every frame block back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "link/frame_fields.h"
#include "link/link.h"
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

// A data frame of the normal format on channel 1 with its sequence number.
void Arrive(const uint8_t* data, size_t n, uint8_t ns) {
    const uint32_t h = Get_Free_FRM();
    uint8_t* b = FrameBytes(h);
    if (b == nullptr || n == 0) {
        if (b != nullptr) Free_FRM(nullptr, h);
        return;
    }
    b[kFrameWire] = 2;
    b[frm::kNCode] = data[0];
    b[frm::kNLen] = static_cast<uint8_t>(n - 1);
    b[frm::kNKind] = 0x01;  // data, channel 1
    b[frm::kNSeq] = static_cast<uint8_t>(ns & 15);
    if (n > 1) std::memcpy(b + frm::kNData, data + 1, n - 1);
    ProcessIncomingFrame(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xpcfuzz::SetUpPort("xpcsfuzz", xpcfuzz::NoSettings);
    if (Enter_Port(g_port, false) != 0) std::abort();
    Proc().sds->daemon = static_cast<uint32_t>(::getpid());
    Proc().port->out_ring = MakeRing();
    Proc().port->in_ring = MakeRing();
    Leave_Port();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (Enter_Port(g_port, false) != 0) std::abort();
    Port* port = Proc().port;
    Line* l = Proc().line;
    const uint32_t frames_before = Proc().sds->frames_in_use;
    l->flags = 0;
    l->format = 0;
    Enter_PKT_mode();
    l->flags = 0;
    port->product_mode = (data[0] & 1) != 0 ? 1 : 0;
    port->modem_state |= 1;
    uint32_t record = 0;
    if (VC_CreateRecord(5, &record) != 0) std::abort();
    Session s(record);
    const uint32_t id = s.id();
    Channel* c = Init_LCI(1);
    if (c == nullptr) std::abort();
    c->state = 3;
    Bind_Channel(c, s.channel());
    l->user_state[s.channel()] = 3;
    s.Put<uint16_t>(sr::kState, 4);
    std::vector<uint32_t> buffers;
    size_t at = 1;
    uint8_t seq = 0;
    while (at + 2 <= size) {
        const uint8_t ctl = data[at++];
        if ((ctl & 0x80) != 0) {
            // A receive buffer of 1 to 256 bytes.
            uint32_t h = 0;
            const uint16_t room = static_cast<uint16_t>(data[at++] + 1);
            if (CoreNetbfrAlloc(port->core_port, room, room, &h) != 0) std::abort();
            XPC_AllocBuffer(h);
            Netbfr b(h);
            b.Put<uint16_t>(nb::kFunction, 7);
            b.Put<uint16_t>(nb::kLength, (ctl & 0x40) != 0 ? 0xFFFF : room);  // a lying length
            b.Put<uint32_t>(nb::kSession, id);
            buffers.push_back(h);
            Sess_Dispatch(5, id, h);
        } else {
            size_t n = (ctl & 0x3F) + 1;
            if (n > size - at) n = size - at;
            Arrive(data + at, n, seq++);
            at += n;
        }
        Proc().sds->tick += 5;
        if (CoreSessionBlock(record) != nullptr) Session_state(0, 0, record);
        xpcfuzz::DrainOutput();
    }
    // Close the session: every buffer ends.
    if (CoreSessionBlock(record) != nullptr) {
        Session(record).SetFlags(static_cast<uint16_t>(Session(record).flags() & ~sr::kUserOwned));
        Session_state(1, 0, record);
    }
    Close_AllSessions();
    for (uint32_t h : buffers) {
        Netbfr b(h);
        if ((b.flags() & nb::kCompleted) == 0) {
            std::fprintf(stderr, "a receive buffer never completed\n");
            std::abort();
        }
        if (b.status() == 0 && b.Get<uint16_t>(nb::kLength) > b.payload_size()) {
            std::fprintf(stderr, "a message longer than its buffer\n");
            std::abort();
        }
        XPC_FreeBuffer(h);
        CoreNetbfrFree(h);
    }
    l->flags = 0;
    Back_To_Command();
    if (!Proc().pool->Check() || Proc().sds->frames_in_use != frames_before) {
        std::fprintf(stderr, "pool damaged or frames left\n");
        std::abort();
    }
    Leave_Port();
    return 0;
}
