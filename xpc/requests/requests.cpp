// The request interface: network buffers queued by the core (XPC_QueueIO) and their function
// codes, completion through an owner queue or the buffer's event, waits, the driver's own
// buffers, listens, calls, port parameters carried in a buffer, and closing a session.
#include <cstring>
#include <string>

#include "chario/chario.h"
#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/directory.h"
#include "vlcore/network.h"
#include "vlcore/shared.h"
#include "xpc_internal.h"

namespace xpc {

uint16_t Set_PortParams(uint16_t count, const char* const* params, uint16_t* flags_out,
                        bool new_port);

namespace {

constexpr uint16_t kErrUnknownFunction = 0xA2D, kErrHangupRefused = 0xA20, kErrServiceRange = 0x90A,
                   kErrListenPending = 0x91C, kErrNoLink = 0xA14, kErrNotConnected = 0xA10,
                   kErrAbandoned = 0xA02;
constexpr uint16_t kCharService = 12;
constexpr uint16_t kMaxParams = 17;
constexpr uint16_t kPacketMode = 5;
constexpr uint16_t kDriverService = 4;

bool PacketMode() {
    // False also when no port is selected, so callers need no test of their own.
    return Proc().line != nullptr && Proc().line->io_mode == kPacketMode;
}

bool ProductMode() {
    return Proc().port != nullptr && Proc().port->product_mode != 0;
}

// Goes by the service in the data block's header, not by the buffer's own service field. Without a
// data block the value stays 0xFFFF and the buffer counts as the driver's own.
bool DriversOwn(const Netbfr& b) {
    const uint8_t* h = b.header();
    uint16_t svc = 0xFFFF;
    if (h != nullptr) std::memcpy(&svc, h + nb::kHeaderService, 2);
    return svc == kDriverService || svc == 0xFFFF;
}

bool Traced(const Netbfr& b) {
    // With filter_svc at 4 the driver's own buffers are left out of the trace; other buffers are
    // traced whenever display_netbfr is on.
    return Settings().display_netbfr != 0 &&
           !(Settings().filter_svc == kDriverService && DriversOwn(b));
}

// Listen (function 2).
void Listen(Netbfr& b) {
    Port* port = Proc().port;
    // Cleared first, so a listen that fails or has to wait shows no session.
    b.Put<uint32_t>(nb::kSession, 0);
    const uint16_t svc = b.service();
    if (Flag(kLogListen))
        Trace("Listen issued: bN=0x%04x SVC=%d fVorlin=%x fPKT=%x", b.handle(), svc,
              port->product_mode, PacketMode() ? 1 : 0);
    uint16_t status = 0;
    // The range must be tested first because svc indexes the slots next: 31 is the last service
    // accepted. Service 12 can be listened on only in packet mode and outside product mode.
    if (svc >= 32) {
        status = kErrServiceRange;
    } else if (port->listens[svc] != 0) {
        status = kErrListenPending;
    } else if (svc == kCharService && (!PacketMode() || ProductMode())) {
        status = kErrNoLink;
    }
    if (status != 0) {
        Complete_Request(b.handle(), status);
        return;
    }
    // While the link is being set up for the name exchange, the listen waits in its slot
    // (status 0xA02) for the master poll to give it an incoming session.
    if (!PacketMode() && Names().state != 0) {
        // The buffer is not completed here; the status only marks it as waiting. Slot and counter
        // change together, as Release_ProcessRequests takes both back when the process leaves.
        b.Put<uint16_t>(nb::kStatus, kErrAbandoned);
        port->listens[svc] = b.handle();
        ++port->pending_listens;
        return;
    }
    // An incoming session that waits for a listen of the service.
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;
         r = CoreSessionNext(port->core_port, r)) {
        Session s(r);
        if ((s.flags() & sr::kIncoming) != 0 && s.service() == svc) {
            // The flag is cleared so that a second listen cannot be given the same session. This
            // path uses neither a slot nor the pending counter, since the listen is answered at
            // once.
            s.SetFlags(static_cast<uint16_t>(s.flags() & ~sr::kIncoming));
            b.Put<uint32_t>(nb::kSession, s.id());
            Sess_Dispatch(4, s.id(), b.handle());
            return;
        }
    }
    uint32_t session = 0;
    status = VC_Create(svc, &session);
    if (status != 0) {
        Complete_Request(b.handle(), status);
        return;
    }
    if (Session s(FindSession(session)); s.valid())
        s.Put<uint32_t>(sr::kListen, b.Get<uint32_t>(nb::kListenValue));
    // The slot is filled only once the session exists, so a failed VC_Create leaves the service
    // free for another listen. The buffer now stays open until something completes it.
    port->listens[svc] = b.handle();
    ++port->pending_listens;
    b.Put<uint32_t>(nb::kSession, session);
}

// A called name that is not the connected remote's own: accepted when the directory's server
// record of the connected remote gives exactly that name.
uint16_t Directory_Name(const std::string& asked, uint32_t asked_length,
                        const std::string& connected) {
    // The declared length, the text actually read and the directory's name must all agree. A
    // declared length of 8 whose text stops at a null after 5 bytes is refused, even if those 5
    // match.
    uint8_t record[CORE_NAME_RECORD_SIZE] = {};
    if (connected.empty() ||
        CoreNameLookup(nullptr, nullptr, connected.c_str(), record, sizeof record) != 0)
        return kErrNotConnected;
    uint16_t flags = 0, length = 0;
    std::memcpy(&flags, record, 2);
    std::memcpy(&length, record + 2, 2);
    const auto* name = reinterpret_cast<const char*>(record + CORE_NAME_RECORD_TEXT);
    if ((flags & CORE_NAME_AMBIGUOUS) != 0 || asked_length != length || asked.size() != length ||
        asked.compare(0, length, name, length) != 0)
        return kErrNotConnected;
    return 0;
}

// Call (function 3).
void Call(Netbfr& b) {
    b.Put<uint32_t>(nb::kSession, 0);
    const uint16_t svc = b.service();
    uint16_t status = 0;
    // Calls need packet mode. In product mode every service but 12 may call; outside it only
    // service 12 may.
    if (!PacketMode()) {
        status = kErrNoLink;
    } else if (ProductMode() ? svc == kCharService : svc != kCharService) {
        status = kErrNoLink;
    } else if (ProductMode()) {
        // A named remote must be the connected one.
        // The name is bounded by the payload and by 255 bytes, whatever its length says.
        const uint8_t* payload = b.payload();
        const uint32_t room = b.payload_size();
        uint16_t length = 0;
        if (payload != nullptr && room >= 2) std::memcpy(&length, payload, 2);
        // The length counts one byte more than the name, so 0 and 1 mean that no name was given
        // and the call goes to whichever remote is connected.
        if (length > 1) {
            const uint8_t* core = CorePortBlock(Proc().port->core_port);
            const std::string connected =
                core != nullptr
                    ? std::string(reinterpret_cast<const char*>(core) + CORE_PORT_REMOTE,
                                  strnlen(reinterpret_cast<const char*>(core) + CORE_PORT_REMOTE,
                                          CORE_PORT_REMOTE_SIZE - 1))
                    : std::string();
            // The name starts at byte 4 and is cut to what the payload holds: a length of 6 asks
            // for 5 bytes, but a 7-byte payload has room for 3, so n becomes 3. A payload under 4
            // bytes gives 0, and nothing is read.
            uint32_t n = length - 1u;
            if (n > CORE_PORT_REMOTE_SIZE - 1) n = CORE_PORT_REMOTE_SIZE - 1;
            if (room < 4 || n > room - 4) n = room < 4 ? 0 : room - 4;
            const char* name = reinterpret_cast<const char*>(payload) + 4;
            const std::string asked(name, strnlen(name, n));
            // The test for n == 0 keeps an empty text from matching an empty connected name.
            // Directory_Name then refuses it, as a declared length of at least 1 cannot equal an
            // empty text. The declared length is passed uncut, so a shortened name fails there
            // too.
            if (n == 0 || asked != connected)
                status = Directory_Name(asked, length - 1u, connected);
        }
    }
    uint32_t session = 0;
    if (status == 0) status = VC_Create(svc, &session);
    if (status != 0) {
        Complete_Request(b.handle(), status);
        return;
    }
    // Stored before the dispatch, because the buffer may be completed and delivered during it.
    b.Put<uint32_t>(nb::kSession, session);
    Sess_Dispatch(3, session, b.handle());
}

// Port parameters (function 12): a u16 count and up to 17 addresses of parameter texts, which
// mean something only in the process that queued the buffer.
void PortParams(Netbfr& b) {
    const uint8_t* payload = b.payload();
    uint16_t count = 0;
    if (payload != nullptr && b.payload_size() >= 2) std::memcpy(&count, payload, 2);
    uint16_t status = kErrFewParams;
    // The count is bounded before it sizes the copy. With 8-byte pointers, 17 parameters need 2 +
    // 136 = 138 bytes; a higher count or a shorter payload ends with kErrFewParams.
    if (payload != nullptr && count <= kMaxParams &&
        b.payload_size() >= 2 + sizeof(const char*) * count) {
        const char* params[kMaxParams] = {};
        // Copied out because the addresses begin at offset 2 and need not be aligned for pointers.
        std::memcpy(params, payload + 2, sizeof(const char*) * count);
        uint16_t flags = 0;
        status = Set_PortParams(count, params, &flags, true);
        // The core's port flags are replaced only when all parameters were accepted.
        if (status == 0) {
            if (uint8_t* core = CorePortBlock(Proc().port->core_port); core != nullptr)
                std::memcpy(core + CORE_PORT_FLAGS, &flags, 2);
        }
    }
    Complete_Request(b.handle(), status);
}

// Attaches the device and hands the buffer to the site machine.
void ToSite(Netbfr& b, uint16_t function) {
    const uint16_t status = Attach_PortDevice();
    if (status != 0) {
        Complete_Request(b.handle(), status);
        return;
    }
    // From here the buffer is the site machine's to complete, so it must not be completed again by
    // the caller.
    Site_st(function, b.handle());
}

}  // namespace

// Delivers a completed buffer: to its owner queue when it names one, else through its event.
void IO_Done(uint32_t handle) {
    Netbfr b(handle);
    if (!b.valid()) return;
    if (Flag(kLogListen) && b.function() == 2)
        Trace("Listen done: bN=0x%4x, Status=0x%x", handle, b.status());
    if (Traced(b) && (!DriversOwn(b) || Settings().display_netbfr > 1))
        Trace("IO Done:  n,f,s = 0x%04x,%d,0x%08lx, ph=0x%08lx, error = '0x%x'", handle,
              b.function(), static_cast<unsigned long>(b.session()),
              static_cast<unsigned long>(Proc().port != nullptr ? Proc().port->core_port : 0),
              b.status());
    if (b.status() != 0 && Settings().netbfr_error != 0 &&
        (!DriversOwn(b) || Settings().netbfr_error > 1))
        LogLine("(SVC=%d) detected error 0x%0x (hex) on fct %d", b.service(), b.status(),
                b.function());
    uint8_t* header = b.header();
    // Held across the whole delivery: XPC_WaitExtended passes through the same semaphore to be
    // sure that this code has finished with the buffer.
    LockGlobal();
    uint32_t queue = 0;
    if (header != nullptr) std::memcpy(&queue, header + nb::kHeaderQueue, 4);
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    // The queue is a handle to a list head inside a pool block, hence the raw lookup. One that
    // does not resolve gives null, and the buffer is then delivered through its event.
    auto* head = static_cast<CorePoolList*>(CorePoolRawPtr(pool, queue, sizeof(CorePoolList)));
    if (queue != 0 && head != nullptr) {
        CorePoolListAppend(pool, head, handle);
    } else {
        // The flag is set before the signal because the woken waiter tests it. A buffer put on a
        // queue does not get the flag.
        b.Put<uint16_t>(nb::kFlags, static_cast<uint16_t>(b.flags() | nb::kCompleted));
        if (header != nullptr) CoreEventSignal(header + nb::kHeaderEvent);
    }
    UnlockGlobal();
}

void Complete_Request(uint32_t handle, uint16_t status) {
    Netbfr b(handle);
    if (!b.valid()) return;
    b.Put<uint16_t>(nb::kFlags, static_cast<uint16_t>(b.flags() & ~nb::kClearedAtCompletion));
    // Flags and status are written before IO_Done, since after delivery the buffer belongs to its
    // receiver.
    b.Put<uint16_t>(nb::kStatus, status);
    IO_Done(handle);
}

void Complete_IO(uint32_t* slot, uint16_t status) {
    const uint32_t handle = *slot;
    if (handle == 0) return;
    *slot = 0;
    // The slot is already empty here, so nothing that runs during completion can find the handle
    // there and complete it twice.
    Complete_Request(handle, status);
}

// Makes a buffer of the driver's own for the selected port, which must exist. The offset is that
// of a list head in the core's port block; IO_Done appends the completed buffer there instead of
// signalling an event. On failure both outputs stay 0 and null.
uint16_t IntAllocBuf(uint16_t offset, uint16_t size, uint16_t function, uint32_t* netbfr,
                     uint8_t** payload) {
    *netbfr = 0;
    if (payload != nullptr) *payload = nullptr;
    const uint32_t core_port = Proc().port->core_port;
    uint32_t h = 0;
    const uint16_t status = CoreNetbfrAlloc(core_port, size, size, &h);
    if (status != 0) return status;
    Netbfr b(h);
    b.Put<uint16_t>(nb::kService, kDriverService);
    // This flag keeps Release_ProcessRequests from ending the buffer when the process that
    // happened to make it leaves.
    b.Put<uint16_t>(nb::kFlags, nb::kMadeByDriver);
    b.Put<uint16_t>(nb::kFunction, function);
    uint8_t* header = b.header();
    const uint16_t svc = kDriverService;
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    const uint32_t queue = CorePoolRawHandle(pool, CorePortBlock(core_port) + offset);
    std::memcpy(header + nb::kHeaderService, &svc, 2);
    std::memcpy(header + nb::kHeaderQueue, &queue, 4);
    std::memset(b.payload(), 0, size);
    if (Settings().display_netbfr > 1) Trace("XPC: IntAllocBuf: bNetbfr=%x, DataSize=%x", h, size);
    *netbfr = h;
    if (payload != nullptr) *payload = b.payload();
    return 0;
}

}  // namespace xpc

using namespace xpc;

uint16_t XPC_AllocBuffer(uint32_t netbfr) {
    Netbfr b(netbfr);
    uint8_t* header = b.header();
    if (header == nullptr) return 0;
    // Cleared before the event is created, as the event lies inside the header and would be wiped
    // otherwise. The zero queue handle left behind makes IO_Done use that event.
    std::memset(header, 0, nb::kHeaderSize);
    CoreEventCreate(0x140A, header + nb::kHeaderEvent, 0);
    return 0;
}

uint16_t XPC_FreeBuffer(uint32_t netbfr) {
    Netbfr b(netbfr);
    if (uint8_t* header = b.header(); header != nullptr) CoreEventClose(header + nb::kHeaderEvent);
    return 0;
}

void XPC_QueueIO(uint32_t portHandle, uint32_t netbfr) {
    Netbfr b(netbfr);
    if (!b.valid()) return;
    // A reused buffer may still carry the flag from its last request, and a waiter would take it
    // for the end of this one.
    b.Put<uint16_t>(nb::kFlags, static_cast<uint16_t>(b.flags() & ~nb::kCompleted));
    b.Put<uint32_t>(nb::kAddress, 0);
    const uint16_t entered = Enter_Port(portHandle, true);
    if (entered != 0) {
        // Enter_Port holds the lock even when it fails, so the buffer is completed under it and
        // Leave_Port must still follow.
        Complete_Request(netbfr, entered);
        Leave_Port();
        return;
    }
    if (Traced(b))
        Trace("Queue IO: n,f,s,fl = 0x%04x,%d,0x%08lx,0x%4x, to=0x%08lx", netbfr, b.function(),
              static_cast<unsigned long>(b.session()), b.flags(),
              static_cast<unsigned long>(b.Get<uint32_t>(nb::kTimeout)));
    if (!IsDeviceOwner()) Post_SignalMsgs();
    // Set before the function is carried out, so that a status written by a handler is not
    // overwritten.
    b.Put<uint16_t>(nb::kStatus, 0);
    Port* port = Proc().port;
    port->state_flags |= kPsWorkPending;
    // Each case either completes the buffer or hands it on to the part that will. The codes passed
    // on are not the request's own: functions 1, 11 and 13 become site function 1, functions 10
    // and 27 become 5, and 20 becomes 6.
    switch (b.function()) {
        case 1:
        case 11:
        case 13:
            ToSite(b, 1);
            break;
        case 2:
        case 3:
            if (const uint16_t s = Attach_PortDevice(); s != 0) {
                Complete_Request(netbfr, s);
            } else if (b.function() == 2) {
                Listen(b);
            } else {
                Call(b);
            }
            break;
        case 4:
        case 5:
            Complete_Request(netbfr, 0);
            break;
        case 6:
            Sess_Dispatch(6, b.session(), netbfr);
            break;
        case 7:
            // Function 7 is session event 5, whereas function 6 above keeps its number.
            Sess_Dispatch(5, b.session(), netbfr);
            break;
        case 10:
            ToSite(b, 5);
            break;
        case 12:
            PortParams(b);
            break;
        case 20:
            ToSite(b, 6);
            break;
        case 21:
            if (const uint16_t s = Attach_PortDevice(); s != 0)
                Complete_Request(netbfr, s);
            else
                Net_Control(netbfr);
            break;
        case 27:
            // Passed on only in product mode and with at most one active session; with two, or
            // outside that mode, the request is refused.
            if (port->active_sessions <= 1 && ProductMode())
                ToSite(b, 5);
            else
                Complete_Request(netbfr, kErrHangupRefused);
            break;
        default:
            Complete_Request(netbfr, kErrUnknownFunction);
            break;
    }
    Leave_Port();
}

// Waits for a buffer that is delivered through its event. Mode 0 only looks, mode 1 stays until
// completion, and mode 2 gives up after one timed-out round. Mode 0 returns 0 for an unfinished
// buffer as well, so the caller must look at the completed flag to tell the two apart.
uint16_t XPC_WaitExtended(uint32_t portHandle, uint32_t netbfr, uint16_t mode) {
    Netbfr b(netbfr);
    uint8_t* header = b.header();
    if (header == nullptr) return kErrNoRecord;
    if (mode == 0 && (b.flags() & nb::kCompleted) == 0) return 0;
    for (;;) {
        // Read again in each round, so a changed timeout takes effect in the next one; 0 stands
        // for 1000.
        uint32_t timeout = b.Get<uint32_t>(nb::kWaitTimeout);
        if (timeout == 0) timeout = 1000;
        const uint16_t got = CoreEventWait(header + nb::kHeaderEvent, timeout);
        // The flag is tested even when the wait returned a code, because the buffer may have been
        // completed just as the wait ended.
        if (got == 0 || (b.flags() & nb::kCompleted) != 0) break;
        // These two codes lead to another round after the checks below; any other code ends the
        // wait at once.
        if (got != 413 && got != 448) return got;
        // A daemon that has gone would leave the wait without end: it is replaced, and the
        // buffers it held end with 0xA08.
        if (Enter_Port(portHandle, false) == 0) Check_Daemon();
        Leave_Port();
        // A pending break aborts only when request slot 2 or 3 is in use. The loop then goes on,
        // as the wait ends through the buffer's completion and not through the break itself.
        if (CoreBreakPending(portHandle) != 0) {
            if (Enter_Port(portHandle, false) == 0 &&
                (Proc().port->requests[2] != 0 || Proc().port->requests[3] != 0))
                Site_st(6, 0);
            Leave_Port();
        }
        if (mode == 2) return got;
    }
    if (b.status() == 0xA01) b.Put<uint32_t>(nb::kEnded, 1);
    // The completing side has finished once its semaphore can be had.
    if (Proc().sds != nullptr) {
        // IO_Done sets the completed flag before it signals, so the loop can end while the signal
        // is still to come. Without this step the caller could free the buffer while its event was
        // still being used.
        LockGlobal();
        UnlockGlobal();
    }
    CoreWaitDone(netbfr);
    if (Proc().sds != nullptr && Settings().log_polling != 0)
        Trace("XPC_Wait exit, bN=0x%04x, fl=0x%04x, ph=0x%08lx", netbfr, b.flags(),
              static_cast<unsigned long>(portHandle));
    return 0;
}

uint16_t XPC_Wait(uint32_t portHandle, uint32_t netbfr, uint16_t wait) {
    // Any nonzero wait becomes mode 1, so the single round of mode 2 cannot be asked for here.
    return XPC_WaitExtended(portHandle, netbfr, wait != 0 ? 1 : 0);
}

uint16_t XPC_CloseSession(uint32_t portHandle, uint32_t session) {
    // Enter_Port takes the port lock before the core's region. Waiting for that lock with the
    // region still held would reverse the order and could deadlock with another process, so the
    // region is left first and entered again for the caller at the end.
    CoreNetLeave();
    const uint16_t entered = Enter_Port(portHandle, false);
    if (entered == 0) Close_Session(session, false);
    Leave_Port();
    CoreNetEnter();
    return entered;
}
