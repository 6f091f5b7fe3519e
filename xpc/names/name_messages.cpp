// The name messages on the service-4 circuit: identity (type 0), goodbye (1), type 2, hello
// (3) and name (4); what a received one tells, and the next one to send. Every field of a
// received message is read only where the message holds it.
#include <cstring>

#include "driver.h"
#include "include/vlxpc.h"
#include "names/name_table.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "vlcore/directory.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Builds, sends and reads the messages of the name circuit. Open_NameVC queues the listen or call,
// and Send_NameMsg picks the next message by the flags in the name block. Completed buffers come
// back through Name_IODone, which updates those flags and the NAME table, frees the buffer and
// then gives Name_st an event if one is due. kSendOut and kReceivePosted keep a second buffer of
// either kind from being queued meanwhile.
constexpr uint16_t kNameQueue = 652;
// 258 bytes hold the longest name message: two leading bytes, 255 characters and the NUL. Hello
// keeps to that size even in a buffer of 512.
constexpr uint16_t kSendSize = 258, kHugeSize = 512, kReceiveSize = 512;
constexpr uint16_t kIdentityLength = 185;

void Put16(uint8_t* p, uint32_t at, uint16_t v) {
    const auto w = static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, v));
    std::memcpy(p + at, &w, 2);
}
// Copied with memcpy because a field may lie at an odd offset, like the hello's mask at 1.
void Put32(uint8_t* p, uint32_t at, uint32_t v) {
    const uint32_t w = CoreHostToWire(CORE_WIRE_32, v);
    std::memcpy(p + at, &w, 4);
}
uint16_t Get16(const uint8_t* p, uint32_t at) {
    uint16_t w = 0;
    std::memcpy(&w, p + at, 2);
    return static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, w));
}
uint32_t Get32(const uint8_t* p, uint32_t at) {
    uint32_t w = 0;
    std::memcpy(&w, p + at, 4);
    return CoreWireToHost(CORE_WIRE_32, w);
}

uint32_t ServiceMask() {
    uint32_t mask = 0;
    if (const uint8_t* core = CorePortBlock(Proc().port->core_port); core != nullptr)
        std::memcpy(&mask, core + CORE_PORT_SERVICES, 4);
    return mask;
}

// The peer's name as the connected remote of the core port block.
void Set_Remote(const char* name, uint32_t room) {
    uint8_t* core = CorePortBlock(Proc().port->core_port);
    if (core == nullptr) return;
    const size_t n = strnlen(name, room < kNameMost ? room : kNameMost);
    std::memcpy(core + CORE_PORT_REMOTE, name, n);
    core[CORE_PORT_REMOTE + n] = 0;
}

// Exempts port 1 in loopback from the immediate repeats that hello_hog causes in Hello and
// Name_IODone.
bool HelloLoopback() {
    return Proc().port->port_number == 1 && Flag(kLoopback);
}

// A buffer of the driver's own for the name circuit; 0 when none can be had.
uint32_t NameBuffer(uint16_t size, uint16_t function, uint8_t** payload) {
    uint32_t b = 0;
    if (IntAllocBuf(kNameQueue, size, function, &b, payload) != 0) return 0;
    Netbfr n(b);
    n.Put<uint32_t>(nb::kSession, Names().session);
    n.Put<uint16_t>(nb::kLength, size);
    return b;
}

uint16_t Identity(uint8_t* m) {
    m[0] = 0;
    m[1] = 0;
    // The version, which Take_Identity at the other end reads as peer[1]. With 7 it looks for the
    // name at 104 and heeds the byte at 184.
    m[2] = 7;
    m[3] = 0;
    Put16(m, 4, 1);
    Put16(m, 6, 10);
    m[8] = 0;
    char name[257] = {};
    CoreServerName(name);
    // Fifteen characters at most, so the short name ends before the mask at 40.
    std::memcpy(m + 24, name, strnlen(name, 15));
    Put32(m, 40, ServiceMask());
    m[44] = 0;
    uint8_t record[CORE_NAME_RECORD_SIZE] = {};
    const char* full = name;
    if (CoreNameLookup(nullptr, nullptr, name, record, sizeof record) == 0)
        full = reinterpret_cast<const char*>(record + CORE_NAME_RECORD_TEXT);
    std::memcpy(m + 104, full, strnlen(full, 79));
    m[184] = Proc().port->pending_listens > 0 ? 1 : 0;
    Names().sequence = 0;
    return kIdentityLength;
}

uint16_t Hello(uint8_t* m, uint16_t size) {
    NameBlock& n = Names();
    Port* port = Proc().port;
    const uint32_t mask = ServiceMask();
    m[0] = 3;
    Put32(m, 1, mask);
    n.mask = mask;
    const uint32_t now = Now();
    uint32_t seconds = 0;
    // Ticks become whole seconds: 12345 ticks left give 123, and a due time already reached leaves
    // 0.
    if (!TickReached(now, port->hangup_due)) seconds = (port->hangup_due - now) / 100;
    Put16(m, 5, static_cast<uint16_t>(seconds > 0xFFFF ? 0xFFFF : seconds));
    uint32_t extra = 0;
    if (Settings().hello_hog != 0 || Settings().hello_huge != 0) extra = Settings().hello_huge;
    // With the 258 or 512 that Send_NameMsg passes, this is 247. A size below 11 would wrap the
    // unsigned subtraction.
    const uint32_t most = (size < kSendSize ? size : kSendSize) - 11u;
    if (extra > most) extra = most;
    ++n.sequence;
    // The calling end sets bit 0x10, the other end clears bit 0x80: sequence 5 goes out as 0x15 or
    // as 0x05.
    uint8_t seq = port->calling_end != 0 ? static_cast<uint8_t>(n.sequence | 0x10)
                                         : static_cast<uint8_t>(n.sequence & ~0x80);
    std::memset(m + 7, seq, extra + 4);
    // Overrides the time Schedule_Hello set, so the next tick in state R marks another hello.
    if (Settings().hello_hog == 1 && !HelloLoopback()) n.next_hello = now;
    return static_cast<uint16_t>(11 + extra);
}

uint16_t NameMessage(uint8_t* m, uint16_t size) {
    char name[257] = {};
    CoreServerName(name);
    m[0] = 4;
    m[1] = 0;
    const size_t most = size - 3u;
    const size_t n = strnlen(name, most < kNameMost ? most : kNameMost);
    std::memcpy(m + 2, name, n);
    m[2 + n] = 0;
    return static_cast<uint16_t>(n + 3);
}

// What a received identity tells.
void Take_Identity(const uint8_t* m, uint16_t n) {
    NameBlock& nb = Names();
    Port* port = Proc().port;
    // Bytes a short message lacks become 0, and version 0 then fails each version test below.
    for (int i = 0; i < 3; ++i)
        nb.peer[i] = n > 1 + i ? m[1 + i] : 0;
    nb.peer_word = n >= 6 ? Get16(m, 4) : 0;
    nb.interval = 6000;
    const uint8_t version = nb.peer[1];
    const char* second = "";
    uint32_t second_room = 0;
    if (version >= 1 && n >= 45) {
        second = reinterpret_cast<const char*>(m + 44);
        second_room = n - 44u;
    }
    const char* name = "";
    uint32_t name_room = 0;
    // Version 3 moved the name from 24 to 104. The second text starts at 44, so the table's limit
    // of 60 characters ends it just before 104.
    const uint32_t at = version >= 3 ? 104 : 24;
    if (n > at) {
        name = reinterpret_cast<const char*>(m + at);
        name_room = n - at;
    }
    // From version 6 both ends send a name message: ours becomes due, and state C lasts until the
    // peer's arrives or the timer runs out.
    if (version >= 6) nb.flags |= nf::kSendName | nf::kNameAwaited;
    if (version >= 7 && n >= kIdentityLength && m[184] != 0) {
        if (uint8_t* core = CorePortBlock(port->core_port); core != nullptr) {
            uint16_t flags = 0;
            std::memcpy(&flags, core + CORE_PORT_FLAGS, 2);
            flags |= 0x200;
            std::memcpy(core + CORE_PORT_FLAGS, &flags, 2);
        }
    }
    const uint32_t mask = n >= 44 ? Get32(m, 40) : 0;
    NameTable_SetPeer(name, name_room, second, second_room, mask);
    Set_Remote(name, name_room);
}

void Trace_Names(const char* what) {
    if (Settings().display_name > 1)
        Trace("NAME_ST: %s:  services=%lx", what, static_cast<unsigned long>(NameTable_Mask()));
}

}  // namespace

uint16_t Open_NameVC(uint16_t function) {
    uint8_t* payload = nullptr;
    uint32_t b = 0;
    const uint16_t status = IntAllocBuf(kNameQueue, 253, function, &b, &payload);
    if (status != 0) return status;
    Netbfr n(b);
    n.Put<uint16_t>(nb::kService, 4);
    // Set before the buffer is queued, since its completion in Name_IODone clears it.
    Names().flags |= nf::kCircuitAsked;
    XPC_QueueIO(Proc().port->core_port, b);
    return 0;
}

void Name_IODone(uint32_t netbfr) {
    Netbfr b(netbfr);
    if (!b.valid()) return;
    NameBlock& n = Names();
    Trace_Names("IODone (begin)");
    // Function and status are read now because the buffer is freed before Name_st runs.
    const uint16_t function = b.function();
    const uint16_t status = b.status();
    uint16_t run = 0;
    switch (function) {
        case 2:
        case 3:
            n.flags &= static_cast<uint16_t>(~nf::kCircuitAsked);
            run = 5;
            break;
        case 6:
            n.flags &= static_cast<uint16_t>(~nf::kSendOut);
            // With hello_hog set, a completed send counts as a tick, so a hello already due need
            // not wait for the regular one.
            if (Settings().hello_hog != 0 && !HelloLoopback()) run = 2;
            break;
        case 7: {
            n.flags &= static_cast<uint16_t>(~nf::kReceivePosted);
            uint32_t length = b.Get<uint16_t>(nb::kLength);
            if (length > b.payload_size()) length = b.payload_size();
            const uint8_t* m = b.payload();
            if (status != 0 || length == 0 || m == nullptr) {
                run = 6;
                break;
            }
            // Data arriving when the circuit is not marked up, as after an immediate hangup,
            // neither renews the link check nor asks for another receive.
            if ((n.flags & nf::kCircuitUp) == 0) break;
            // Only a request: the receive is posted by the next Send_NameMsg, which a plain
            // message does not trigger itself.
            n.flags |= nf::kPostReceive;
            n.link_check = Now() + 30000;
            const auto len = static_cast<uint16_t>(length);
            switch (m[0]) {
                case 0:
                    Take_Identity(m, len);
                    break;
                case 1:
                    run = 7;
                    Proc().port->modem_options |= 0x02;
                    break;
                case 2:
                    n.flags &= static_cast<uint16_t>(~nf::kType2Awaited);
                    break;
                case 3:
                    if (n.peer[1] >= 4 && len >= 5) NameTable_SetMask(Get32(m, 1));
                    break;
                case 4:
                    n.flags &= static_cast<uint16_t>(~nf::kNameAwaited);
                    if (len > 2) {
                        NameTable_SetName(reinterpret_cast<const char*>(m + 2), len - 2u);
                        Set_Remote(reinterpret_cast<const char*>(m + 2), len - 2u);
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    // Replaces the event chosen above, so a failed listen or call gives 6 and not 5.
    if (status != 0) run = 6;
    Trace_Names("IODone (done)");
    CoreNetbfrFree(netbfr);
    if (run != 0) {
        Trace_Names("IODone (exit name-state)");
        Name_st(run);
    }
}

void Send_NameMsg() {
    NameBlock& n = Names();
    if ((n.flags & nf::kCircuitUp) == 0 || n.session == 0) return;
    const uint32_t port = Proc().port->core_port;
    // Comes before the kSendOut test, so the peer can still be heard while a send is out.
    if ((n.flags & nf::kPostReceive) != 0 && (n.flags & nf::kReceivePosted) == 0) {
        if (const uint32_t b = NameBuffer(kReceiveSize, 7, nullptr); b != 0) {
            n.flags |= nf::kReceivePosted;
            n.flags &= static_cast<uint16_t>(~nf::kPostReceive);
            XPC_QueueIO(port, b);
        }
    }
    // Listed by precedence, one message per call. On a new circuit the identity thus goes ahead of
    // type 2 and hello, while a goodbye overtakes everything.
    constexpr uint16_t kDue[] = {nf::kSendGoodbye, nf::kSendIdentity, nf::kSendName, nf::kSendType2,
                                 nf::kSendHello};
    if ((n.flags & nf::kSendOut) != 0) return;
    uint16_t due = 0;
    for (uint16_t f : kDue)
        if (due == 0 && (n.flags & f) != 0) due = f;
    if (due == 0) return;
    const uint16_t size = Settings().hello_huge != 0 ? kHugeSize : kSendSize;
    uint8_t* m = nullptr;
    const uint32_t b = NameBuffer(size, 6, &m);
    // The due flag is still set, so a later call tries again.
    if (b == 0) return;
    uint16_t length = 0;
    switch (due) {
        case nf::kSendGoodbye:
            m[0] = 1;
            length = 3;
            break;
        case nf::kSendIdentity:
            length = Identity(m);
            break;
        case nf::kSendName:
            length = NameMessage(m, size);
            break;
        case nf::kSendType2:
            m[0] = 2;
            length = 5;
            break;
        default:
            length = Hello(m, size);
            break;
    }
    Netbfr nbf(b);
    nbf.Put<uint16_t>(nb::kLength, length);
    nbf.Put<uint32_t>(nb::kListenValue, Now() + 6000);
    n.flags &= static_cast<uint16_t>(~due);
    n.flags |= nf::kSendOut;
    XPC_QueueIO(port, b);
}

}  // namespace xpc
