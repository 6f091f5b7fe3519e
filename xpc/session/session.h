// Sessions on virtual circuits: the core's session record as the driver sees it, the circuit
// calls, the session machine with its receive and transmit steps, and the session part of the
// master poll.
#pragma once

#include <cstdint>
#include <cstring>

#include "vlcore/network.h"

namespace xpc {

// Fields of the core's session record (byte offsets).
namespace sr {
constexpr uint32_t kId = CORE_SESSION_ID, kChannel = 0x14, kWord22 = 0x22, kWord24 = 0x24,
                   kListen = CORE_SESSION_LISTEN, kService = CORE_SESSION_SERVICE, kPending = 0x6C,
                   kReceives = 0x78, kSends = 0x84, kState = 0x90, kFlags = 0x92, kTimer = 0x94,
                   kWord6 = 0x98, kChanState = 0x9A, kWord5 = 0x9C, kWaiting = 0x9E,
                   kIoError = 0xA0, kXmtState = 0xA2, kSendsDone = 0xAA, kSendsQueued = 0xAC,
                   kReceivesDone = 0xAE, kReceivesQueued = 0xB0, kCallId = 0xB2;
// Flags.
constexpr uint16_t kDestroy = 0x01, kTimedOut = 0x02, kIncoming = 0x04, kUserOwned = 0x08;
// Services.
constexpr uint16_t kCharService = 12, kNameService = 4, kAnyService = 0xFFFF, kCharSession = 0xFFFD;
}  // namespace sr

// Buffer header fields of a session message (in the 82-byte header before the payload).
namespace sm {
constexpr uint32_t kSendOffset = 0x44, kCount = 0x4A, kLength = 0x4C, kMessage = 0x4F, kType = 0x51;
constexpr uint16_t kPartial = 0x08;  // buffer flag: a message partly moved
}  // namespace sm

// A session record seen through its handle; every access is bounded by the record.
class Session {
  public:
    explicit Session(uint32_t handle) : handle_(handle), block_(CoreSessionBlock(handle)) {}
    bool valid() const { return block_ != nullptr; }
    uint32_t handle() const { return handle_; }
    template <class T>
    T Get(uint32_t at) const {
        T v{};
        if (block_ != nullptr) std::memcpy(&v, block_ + at, sizeof v);
        return v;
    }
    template <class T>
    void Put(uint32_t at, T v) {
        if (block_ != nullptr) std::memcpy(block_ + at, &v, sizeof v);
    }
    CorePoolList* List(uint32_t at) {
        return block_ != nullptr ? reinterpret_cast<CorePoolList*>(block_ + at) : nullptr;
    }
    uint32_t id() const { return Get<uint32_t>(sr::kId); }
    uint16_t service() const { return Get<uint16_t>(sr::kService); }
    uint16_t channel() const { return Get<uint16_t>(sr::kChannel); }
    uint16_t state() const { return Get<uint16_t>(sr::kState); }
    uint16_t flags() const { return Get<uint16_t>(sr::kFlags); }
    void SetFlags(uint16_t f) { Put<uint16_t>(sr::kFlags, f); }

  private:
    uint32_t handle_;
    uint8_t* block_;
};

// The record of a session id (0 when there is none).
uint32_t FindSession(uint32_t session_id);
// The first buffer of one of the record's lists, and its removal (0 when empty).
uint32_t FirstOf(Session& s, uint32_t list);
void Unlink(Session& s, uint32_t list, uint32_t netbfr);
void Append(Session& s, uint32_t list, uint32_t netbfr);

// Circuits: a record with a channel number of the port (VC_Create in xpc_internal.h gives the
// session id); destroying one flushes it, frees its channel and, unless a user holds it, the
// record.
uint16_t VC_CreateRecord(uint16_t service, uint32_t* record);
void VC_Destroy(uint32_t record);

// The session machine (functions: 0 poll, 1 close, 2 wait for a call, 3 call, 4 listen
// matched, 5 receive, 6 send, 7 cancel, 8 initialise).
void Session_state(uint16_t function, uint32_t netbfr, uint32_t record);
// Receive and transmit steps of a connected session: false after an I/O error.
bool Sess_st(uint32_t record);
bool VC_transmit(uint32_t record);

// Gives the buffer's session the port's current call id (a dial or set-mode request).
void Set_SessionCallId(uint32_t netbfr);
// Closes a session (keep: leave the user's mark, used for the driver's own closes).
void Close_Session(uint32_t session_id, bool keep);
// Closes every session of the port (the port goes).
void Close_AllSessions();
// What the master poll hands to the sessions: the completed port listen in request slot 0
// when it announces an incoming session (given to a waiting user listen, or marked as waiting
// for one; the buffer stays in the slot for the next port listen), and the poll of every
// session of the port.
void Sess_Incoming(uint32_t* listen_slot);
void Sess_PollPending();
// The session part of the master poll as a whole: a hello when the service mask changed, the
// name buffers, incoming sessions, the port's own listen and the poll of every session.
void Session_MasterPoll();

}  // namespace xpc
