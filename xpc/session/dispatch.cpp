// Routing of session functions (to the session machine, or to the character-mode handler for
// character-mode sessions), closing sessions, and the session part of the master poll.
#include <cstring>

#include "chario/chario.h"
#include "driver.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "session/session_machine.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint16_t kListenQueue = 640, kNameQueue = 652;

// Takes the first buffer of an owner queue of the core port block (0 when empty).
uint32_t Dequeue(uint16_t queue) {
    uint32_t netbfr = 0;
    CoreNetbfrDequeue(Proc().port->core_port, queue, &netbfr);
    return netbfr;
}

// An incoming session announced by the port's listen buffer.
void Incoming(Netbfr& listen_buffer) {
    Port* port = Proc().port;
    const uint32_t record = FindSession(listen_buffer.session());
    if (record == 0) {
        LogLine("XPC_MasterPoll: bad NETBFR->SessionId");
        return;
    }
    Session in(record);
    const uint16_t svc = in.service();
    if (svc >= 32) {
        Session_state(1, 0, record);
        return;
    }
    Netbfr user(port->listens[svc]);
    if (!user.valid()) {
        in.SetFlags(static_cast<uint16_t>(in.flags() | sr::kIncoming));
        return;
    }
    port->listens[svc] = 0;
    if (port->pending_listens > 0) --port->pending_listens;
    if (user.session() == 0) {
        // A listen that waited for the link has no circuit of its own: it takes this one.
        Session_state(4, user.handle(), record);
        return;
    }
    const uint32_t user_session = FindSession(user.session());
    if (user_session == 0 || CoreAttachSession(user_session, record) != 0) {
        Complete_Request(user.handle(), kStClosed);
        return;
    }
    // The ids went over with the attach: the incoming record carries the listen's id (so the
    // name session stays the name session), the listen's own record the other one.
    Close_Session(Session(user_session).id(), true);
    Session_state(4, user.handle(), record);
}

}  // namespace

void Sess_Dispatch(uint16_t function, uint32_t session_id, uint32_t netbfr) {
    const uint32_t record = FindSession(session_id);
    if (record == 0) {
        // A request for a session that is gone ends at once.
        if (netbfr != 0) Complete_Request(netbfr, kStClosed);
        return;
    }
    if (Session(record).service() == sr::kCharSession) {
        DoCharIO(function, netbfr, record);
        return;
    }
    Session_state(function, netbfr, record);
}

void Set_SessionCallId(uint32_t netbfr) {
    Session s(FindSession(Netbfr(netbfr).session()));
    if (s.valid()) s.Put<uint32_t>(sr::kCallId, Proc().port->call_id);
}

void Net_Control(uint32_t netbfr) {
    NCC_req_ACCESS(netbfr);
}

void Close_Session(uint32_t session_id, bool keep) {
    Port* port = Proc().port;
    if (session_id == 0) return;
    if (session_id == Names().session && !keep) return;
    for (int slot = 1; slot < 4; ++slot) {
        Netbfr b(port->requests[slot]);
        if (b.valid() && b.session() == session_id) Complete_IO(&port->requests[slot], kStClosed);
    }
    if (port->session_id == session_id) {
        port->session_id = 0;
        Site_st(6, 0);
    }
    const uint32_t record = FindSession(session_id);
    Session s(record);
    if (!s.valid() || CoreSessionBlock(record) == nullptr) return;
    if (!keep) s.SetFlags(static_cast<uint16_t>(s.flags() & ~sr::kUserOwned));
    Sess_Dispatch(1, session_id, 0);
    port->state_flags |= kPsWorkPending;
}

void Close_AllSessions() {
    Port* port = Proc().port;
    // The next record is taken before the current one is closed (closing may free it).
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;) {
        const uint32_t next = CoreSessionNext(port->core_port, r);
        Session s(r);
        s.SetFlags(static_cast<uint16_t>(s.flags() & ~sr::kUserOwned));
        Sess_Dispatch(1, s.id(), 0);
        r = next;
    }
    // What did not end at once goes with the port.
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;) {
        const uint32_t next = CoreSessionNext(port->core_port, r);
        Session s(r);
        Flush_Session(s, kStCancelled, kStCancelled);
        if (s.channel() >= 1 && s.channel() <= 1023) port->channel_map[s.channel()] = 0;
        CoreSessionFree(port->core_port, r);
        r = next;
    }
    Names().session = 0;
}

void Sess_Incoming(uint32_t* listen_slot) {
    Netbfr listen(*listen_slot);
    if (listen.valid() && listen.status() == 0) Incoming(listen);
}

void Sess_PollPending() {
    Port* port = Proc().port;
    // The next record is taken before the current one is polled (a poll may free it).
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;) {
        const uint32_t next = CoreSessionNext(port->core_port, r);
        const Session s(r);
        // A character-mode session's poll transfers: a receive waiting for bytes completes
        // once they have come, a send the line took only in part goes on.
        if (s.service() == sr::kCharSession)
            DoCharIO(0, 0, r);
        else
            Session_state(0, 0, r);
        r = next;
    }
}

void Session_MasterPoll() {
    Port* port = Proc().port;
    const uint8_t* core = CorePortBlock(port->core_port);
    if (core == nullptr) return;
    if (InPacketMode()) {
        uint32_t mask = 0;
        std::memcpy(&mask, core + CORE_PORT_SERVICES, 4);
        Name_CheckServices(mask);
    }
    for (uint32_t b = Dequeue(kNameQueue); b != 0; b = Dequeue(kNameQueue))
        Name_IODone(b);
    if (port->requests[0] == 0) {
        if (const uint32_t b = Dequeue(kListenQueue); b != 0) {
            port->requests[0] = b;
            Sess_Incoming(&port->requests[0]);
        }
    }
    if (InPacketMode() && port->requests[0] != 0) {
        uint32_t session = 0;
        if (VC_Create(sr::kAnyService, &session) == 0) {
            const uint32_t b = port->requests[0];
            port->requests[0] = 0;
            Sess_Dispatch(2, session, b);
        }
    }
    Sess_PollPending();
}

}  // namespace xpc
