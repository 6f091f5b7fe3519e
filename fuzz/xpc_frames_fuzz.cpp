// Random line input through the X.PC frame reader and the link: the bytes arrive in pieces of
// random size, the frame format switches in the middle of the stream, and every frame that is
// read goes through ProcessIncomingFrame. After each input the pool must be whole (no block
// overran another) and every frame block must be back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "link/crc.h"
#include "link/link.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "xpc_port.h"

namespace {

using namespace xpc;

using xpcfuzz::g_port;

// Frame descriptors made into frames with good checks, so that the link sees valid frames of
// every kind: a kind or type, the channel, N(R), N(S), the code, a length and the data.
std::vector<uint8_t> Frames(const uint8_t* data, size_t size, bool enhanced) {
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at + 6 <= size) {
        const uint8_t kind = data[at], lci = data[at + 1], nr = data[at + 2], ns = data[at + 3],
                      code = data[at + 4];
        size_t n = data[at + 5];
        at += 6;
        if (n > size - at) n = size - at;
        const uint8_t* d = data + at;
        at += n;
        std::vector<uint8_t> f;
        if (enhanced) {
            f = {2,
                 kind,
                 static_cast<uint8_t>(n),
                 static_cast<uint8_t>(n >> 8),
                 lci,
                 static_cast<uint8_t>(lci & 3),
                 nr,
                 0,
                 ns,
                 0};
            const uint16_t h = Crc16X25(f.data() + 1, 9);
            f.push_back(static_cast<uint8_t>(h));
            f.push_back(static_cast<uint8_t>(h >> 8));
            if (n > 0) {
                f.insert(f.end(), d, d + n);
                const uint32_t c = Crc32(d, static_cast<uint32_t>(n));
                for (int i = 0; i < 4; ++i)
                    f.push_back(static_cast<uint8_t>(c >> (8 * i)));
            }
        } else {
            f = {2, static_cast<uint8_t>(n), static_cast<uint8_t>(kind << 4 | (lci & 15)),
                 static_cast<uint8_t>(nr << 4 | (ns & 15)), code};
            const uint16_t h = Crc16X25(f.data() + 1, 4);
            f.push_back(static_cast<uint8_t>(h));
            f.push_back(static_cast<uint8_t>(h >> 8));
            if (n > 0) {
                f.insert(f.end(), d, d + n);
                const uint16_t c = Crc16X25(d, static_cast<uint32_t>(n));
                f.push_back(static_cast<uint8_t>(c));
                f.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xpcfuzz::SetUpPort("xpcfuzz", xpcfuzz::NoSettings);
    if (Enter_Port(g_port, false) != 0) std::abort();
    // The rings, without a device or a write thread: this process reads and writes them.
    Proc().sds->daemon = static_cast<uint32_t>(::getpid());
    Proc().port->out_ring = MakeRing();
    Proc().port->in_ring = MakeRing();
    Leave_Port();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (Enter_Port(g_port, false) != 0) std::abort();
    Line* l = Proc().line;
    Proc().port->calling_end = (data[0] & 0x80) != 0;
    l->flags = 0;
    Enter_PKT_mode();
    l->flags = (data[0] & 0x40) != 0 ? kLnWaitPeerStart : 0;
    l->format = data[0] & 0x03;
    Init_FrameSizes();
    // Channel 1 connected, as after a call.
    if (Channel* c = Init_LCI(1); c != nullptr) {
        c->state = 3;
        Bind_Channel(c, 1);
        l->user_state[1] = 3;
        c->max_data = 255;
    }
    // Bit 0x20: the rest describes frames, which go on the line with good checks.
    std::vector<uint8_t> made;
    if ((data[0] & 0x20) != 0) {
        made = Frames(data + 1, size - 1, Enhanced());
        data = made.data();
        size = made.size();
    }
    const bool described = (data == made.data());
    size_t at = described ? 0 : 1;
    Ring* in = InRing();
    while (at < size) {
        // A control byte: piece length in the low 6 bits, format switch in the high two.
        size_t n = 64;
        if (!described) {
            const uint8_t ctl = data[at++];
            if ((ctl & 0xC0) == 0xC0) l->format ^= kFmtEnhanced;
            n = (ctl & 0x3F) + 1;
        }
        if (n > size - at) n = size - at;
        for (size_t i = 0; i < n && in->free > 0; ++i) {
            in->data[in->put] = data[at + i];
            in->put = static_cast<uint16_t>((in->put + 1) % in->size);
            ++in->used;
            --in->free;
        }
        at += n;
        Proc().sds->tick += 7;
        FRM_Receive();
        uint8_t buf[512];
        DeviceRequest& r = Proc().port->request;
        r.user = 1;
        r.length = sizeof buf;
        Proc().request_data = buf;
        Do_DevFct(16);
        Proc().request_data = nullptr;
        xpcfuzz::DrainOutput();
    }
    // Everything goes back: channels, frames and the reader's block.
    l->flags = 0;
    Back_To_Command();
    in->used = in->take = in->put = 0;
    in->free = in->size;
    l->pre_count = l->pre_take = l->pre_put = 0;
    if (!Proc().pool->Check()) {
        std::fprintf(stderr, "pool damaged\n");
        std::abort();
    }
    if (Proc().sds->frames_in_use != 0) {
        std::fprintf(stderr, "%u frame blocks not given back\n", Proc().sds->frames_in_use);
        std::abort();
    }
    Leave_Port();
    return 0;
}
