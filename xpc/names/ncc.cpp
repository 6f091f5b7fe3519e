// Network control requests (function 21): opening a character-mode session, hanging up,
// dialling and changing the line's mode, each checked against the client's control block.
#include <cstring>

#include "driver.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Checks and carries out one client request held in a network buffer. NCC_req_ACCESS tests the
// lengths, then the session, and only then acts on the command. Command 1 makes a session through
// Access, which writes its id into both the buffer and the control block; the others need a
// character session and may drive the site machine through Site_st. A valid buffer is either
// completed here with a status or handed on uncompleted.
constexpr uint16_t kErrLengths = 0xA0E, kErrNotChar = 0xAE1, kErrRefused = 0xA14,
                   kErrUnknownCommand = 0xA63;
constexpr uint32_t kCommand = 2, kCallId = 4, kSessionId = 8, kCapacity = 16, kDataLength = 18,
                   kBlock = 20;
constexpr uint32_t kSiteCommand = 0x32;  // the buffer's word the site machine reads

template <class T>
T Field(const uint8_t* p, uint32_t at) {
    T v{};
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
template <class T>
void SetField(uint8_t* p, uint32_t at, T v) {
    std::memcpy(p + at, &v, sizeof v);
}

// A character-mode session for the caller (command 1).
uint16_t Access(Netbfr& b, uint8_t* block, uint32_t old_session) {
    Port* port = Proc().port;
    if (old_session != 0) CoreSessionSetType(b.session());
    uint32_t record = 0;
    const uint16_t status = CoreSessionAlloc(port->core_port, sr::kCharSession, &record);
    // Nothing has been written to the block yet, so it keeps the session id 0 that NCC_req_ACCESS
    // put there.
    if (status != 0) return status;
    Session s(record);
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    // The new session's three lists start out empty, using the pool that network buffers come
    // from.
    for (uint32_t list : {sr::kPending, sr::kReceives, sr::kSends})
        CorePoolListInit(pool, s.List(list));
    s.Put<uint16_t>(sr::kChannel, 0xFFFF);
    if (Flag(kLogSessions))
        Trace("NCC_req_ACCESS: alloc session,process=%lx,%lx", static_cast<unsigned long>(s.id()),
              static_cast<unsigned long>(CoreCurrentProcess()));
    b.Put<uint32_t>(nb::kSession, s.id());
    SetField<uint32_t>(block, kSessionId, s.id());
    s.Put<uint32_t>(sr::kCallId, 0);
    SetField<uint32_t>(block, kCallId, 0);
    if ((b.flags() & nb::kMadeByDriver) == 0) s.SetFlags(sr::kUserOwned);
    return 0;
}

}  // namespace

void NCC_req_ACCESS(uint32_t netbfr) {
    Netbfr b(netbfr);
    if (!b.valid()) return;
    Port* port = Proc().port;
    uint8_t* block = b.payload();
    // The control block must lie within both the buffer's data length and its payload.
    uint32_t room = b.Get<uint16_t>(nb::kLength);
    if (room > b.payload_size()) room = b.payload_size();
    if (block == nullptr || room < kBlock) {
        Complete_Request(netbfr, kErrLengths);
        return;
    }
    const uint16_t capacity = Field<uint16_t>(block, kCapacity);
    const uint16_t data_length = Field<uint16_t>(block, kDataLength);
    // With a room of 100, a data length of 80 still fits behind the 20-byte block and 81 does not.
    if (uint32_t{data_length} + kBlock > room || data_length > capacity) {
        Complete_Request(netbfr, kErrLengths);
        return;
    }
    const uint16_t command = Field<uint16_t>(block, kCommand);
    b.Put<uint16_t>(kSiteCommand, command);
    // Cleared up front, so only a successful command 1 returns a session id.
    SetField<uint32_t>(block, kSessionId, 0);
    const uint32_t call_id = Field<uint32_t>(block, kCallId);
    // Tells whether the client means the port's present call; commands 2 and 4 to 9 reach the site
    // machine only if so.
    const bool current = call_id == port->call_id;
    uint16_t status = 0;
    const uint32_t record = FindSession(b.session());
    Session s(record);
    // Command 1 may come without a session, or with one of another service. The other commands get
    // an error in both cases.
    if (record == 0) {
        if (command != 1) status = CORE_ERR_BAD_HANDLE;
    } else if (command != 1 && s.service() != sr::kCharSession) {
        status = kErrNotChar;
    }
    if (Flag(kNccNetio) || (status != 0 && Settings().netbfr_error != 0))
        Trace("NCC command: %d; Call ID (D,V,R) %lx %lx %lx, status=0x%x", command,
              static_cast<unsigned long>(call_id),
              static_cast<unsigned long>(s.valid() ? s.Get<uint32_t>(sr::kCallId) : 0),
              static_cast<unsigned long>(port->call_id), status);
    if (status != 0) {
        Complete_Request(netbfr, status);
        return;
    }
    switch (command) {
        case 1:
            status = Access(b, block, record);
            break;
        case 2:
            s.Put<uint32_t>(sr::kCallId, 0);
            // With an outdated call id the site machine is not told, yet the request still
            // completes with status 0.
            if (current) Site_st(6, 0);
            break;
        case 3:
            // The slot holds one request, stored before Site_st runs. Its buffer is not completed
            // here, and another request is refused while the slot is taken.
            if (port->requests[1] == 0) {
                port->requests[1] = netbfr;
                Site_st(3, 0);
                return;
            }
            status = kErrRefused;
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            if (current) {
                // Recorded before Site_st receives the buffer, which this function does not touch
                // again.
                port->session_id = b.session();
                Site_st(2, netbfr);
                return;
            }
            status = kErrRefused;
            break;
        default:
            status = kErrUnknownCommand;
            break;
    }
    Complete_Request(netbfr, status);
}

}  // namespace xpc
