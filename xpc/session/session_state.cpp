// The session machine: a cell of action and next state per event and state, the actions, and
// the operations on a record's buffer lists that the actions share.
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "session/session_machine.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// The cell's next state takes effect only when the action leaves keep false. An action that sets
// keep has its new event looked up in the row for the state the session is already in.
struct Cell {
    uint8_t action;
    uint8_t next;
};

// Events 0 to 22 by states 0 to 6 (idle, calling, listening, incoming, connected, closing, 6).
constexpr Cell kTable[23][7] = {
    {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}},
    {{7, 1}, {4, 1}, {4, 2}, {4, 3}, {5, 4}, {5, 5}, {5, 6}},
    {{6, 2}, {4, 1}, {4, 2}, {4, 3}, {5, 4}, {5, 5}, {5, 6}},
    {{4, 0}, {4, 1}, {4, 2}, {8, 4}, {5, 4}, {5, 5}, {5, 6}},
    {{12, 0}, {11, 5}, {11, 5}, {11, 5}, {9, 5}, {11, 5}, {12, 0}},
    {{12, 0}, {11, 5}, {11, 5}, {11, 5}, {13, 4}, {11, 5}, {12, 6}},
    {{5, 0}, {4, 1}, {4, 2}, {4, 3}, {17, 4}, {5, 5}, {5, 6}},
    {{5, 0}, {4, 1}, {4, 2}, {4, 3}, {18, 4}, {5, 5}, {5, 6}},
    {{22, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 4}, {3, 5}, {3, 6}},
    {{0, 0}, {20, 1}, {20, 2}, {20, 3}, {20, 4}, {0, 0}, {0, 0}},
    {{11, 5}, {0, 1}, {19, 2}, {19, 3}, {19, 4}, {19, 5}, {0, 6}},
    {{11, 5}, {14, 4}, {19, 2}, {19, 3}, {19, 4}, {19, 5}, {0, 6}},
    {{11, 5}, {21, 1}, {21, 2}, {21, 3}, {16, 4}, {21, 5}, {0, 6}},
    {{11, 5}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}},
    {{11, 5}, {19, 1}, {0, 2}, {19, 3}, {19, 4}, {19, 5}, {0, 6}},
    {{11, 5}, {19, 1}, {14, 3}, {19, 3}, {19, 4}, {19, 5}, {0, 6}},
    {{11, 5}, {19, 1}, {19, 2}, {0, 3}, {19, 4}, {19, 5}, {0, 6}},
    {{11, 5}, {20, 1}, {20, 2}, {20, 3}, {20, 4}, {0, 0}, {0, 6}},
    {{4, 5}, {11, 5}, {11, 5}, {11, 5}, {9, 5}, {11, 5}, {0, 6}},
    {{12, 0}, {11, 5}, {11, 5}, {11, 5}, {9, 4}, {10, 5}, {12, 0}},
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}, {0, 5}, {1, 6}},
    {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
};

// Ten 16-bit words make a connect message of 20 bytes. Call_Or_Accept builds it and
// Take_ConnectData reads it, so the word positions in the two must agree.
constexpr uint16_t kConnectWords = 10;

// One run of the machine.
struct Run {
    Session& s;
    uint32_t buffer;  // the buffer the event came with, while the machine holds it
    // Status for buffers on the send and receive lists, and for the held buffer if it was put on
    // no list.
    uint16_t request = 0;
    // Status for buffers on the pending list, which hold a call, listen or accept.
    uint16_t queue = 0;
    // The event to look up next. Each action replaces it, and 0 ends the run.
    uint16_t event = 0;
    // Set by an action that failed or passes on another event: the cell's next state is then
    // ignored for this step.
    bool keep = false;
};

Port* P() {
    return Proc().port;
}

// Uses the port's single request block, so results such as count must be read before the next
// device call. The channel is not set here; it is whatever request.user holds. The data pointer is
// cleared afterwards because callers pass local arrays.
uint16_t DevFct(uint16_t function, uint16_t length, void* data) {
    DeviceRequest& r = P()->request;
    r.length = length;
    r.count = 0;
    Proc().request_data = static_cast<uint8_t*>(data);
    const uint16_t status = Do_DevFct(function);
    Proc().request_data = nullptr;
    return status;
}

// A tick of 0 means no deadline. Enter_State relies on this when it stores 0 to switch a connected
// session's timer off.
bool Due(uint32_t tick) {
    return tick != 0 && TickReached(Now(), tick);
}

// The first buffer of a list whose deadline has passed times the session out.
void Message_Timeout(Session& s, uint32_t list, const char* what) {
    // Only the head of the list is looked at. The buffer itself stays queued: the flag set here
    // makes Check, which runs right after, raise event 20, and the flush that follows completes
    // it.
    Netbfr b(FirstOf(s, list));
    if (!b.valid()) return;
    const uint32_t deadline = b.Get<uint32_t>(nb::kListenValue);
    if (!Due(deadline)) return;
    s.SetFlags(static_cast<uint16_t>(s.flags() | sr::kTimedOut));
    if (Flag(kShowTime)) Trace("Sess-State: %s message timeout", what);
}

// The service and link options of the peer's connect data (at most 64 bytes).
void Take_ConnectData(Run& m) {
    // Zeroed so that bytes the device does not fill read as 0.
    uint8_t data[64] = {};
    const uint16_t status = DevFct(24, sizeof data, data);
    if (status != 0) {
        m.event = 21;
        m.keep = true;
        Complete_Pending(m.s, m.queue);
        return;
    }
    // The count comes from the device, so it is held to the size of the array before lengths are
    // tested against it.
    const uint16_t n = P()->request.count <= sizeof data ? P()->request.count : sizeof data;
    // Takes a byte offset, not a word index, and turns the word from wire to host order.
    auto word = [&](uint32_t at) {
        uint16_t v = 0;
        std::memcpy(&v, data + at, 2);
        return static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, v));
    };
    if (InProductMode()) {
        // Offset 4 is the third word, where Call_Or_Accept puts the service. Six bytes are enough
        // to hold it.
        if (n >= 6) m.s.Put<uint16_t>(sr::kService, word(4));
        // Only a whole connect message carries the link options.
        if (n >= 2 * kConnectWords && word(6) == 1 && word(8) == 2) {
            // Bytes 14 to 19 are words 7 to 9, the sender's three link options. They go to device
            // function 28 as received, still in wire order.
            uint8_t options[6];
            std::memcpy(options, data + 14, sizeof options);
            DevFct(28, sizeof options, options);
        }
    } else {
        m.s.Put<uint16_t>(sr::kService, sr::kCharService);
    }
    Complete_Pending(m.s, m.queue);
    m.event = 1;
}

// A call (device function 20) or an accept (23) with the connect message.
void Call_Or_Accept(Run& m, uint16_t function) {
    uint8_t message[2 * kConnectWords] = {};
    uint16_t length = 0;
    // Outside product mode no message is built, and the device gets length 0 and a null pointer.
    if (InProductMode()) {
        const uint16_t words[kConnectWords] = {1,
                                               1,
                                               m.s.service(),
                                               1,
                                               2,
                                               0,
                                               0,
                                               P()->link_options[0],
                                               P()->link_options[1],
                                               P()->link_options[2]};
        for (uint16_t i = 0; i < kConnectWords; ++i) {
            const auto w = static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, words[i]));
            std::memcpy(message + 2 * i, &w, 2);
        }
        length = sizeof message;
    }
    m.queue = DevFct(function, length, length != 0 ? message : nullptr);
    // Queued before the result is examined, so that success and refusal alike can finish the
    // buffer through Complete_Pending.
    if (m.buffer != 0) Append(m.s, sr::kPending, m.buffer);
    const uint32_t held = m.buffer;
    // The pending list holds the buffer from here on. Were the handle left in the run,
    // Session_state would complete it a second time at its end.
    m.buffer = 0;
    if (m.queue != 0) {
        m.event = 21;
        m.keep = true;
        // Has to come before Complete_Pending, while the buffer is still on the list.
        Netbfr(held).Put<uint32_t>(nb::kSession, 0);
        Complete_Pending(m.s, m.queue);
        // Nobody holds a circuit whose call or accept the line refused: it goes when idle.
        m.s.SetFlags(static_cast<uint16_t>(m.s.flags() | sr::kDestroy));
        return;
    }
    m.event = 1;
    // An accept is finished at once. A call stays pending until the peer answers: channel state 2
    // gives event 12, which in state 1 runs Take_ConnectData and completes it.
    if (function == 23) Complete_Pending(m.s, m.queue);
}

void Check(Run& m) {
    Session& s = m.s;
    const bool carrier = (P()->modem_state & 0x01) != 0;
    // Three causes share one flag: the session's timer has passed, the carrier bit is off, or the
    // line has left packet mode. Message_Timeout may already have set it for a buffer's deadline.
    if (Due(s.Get<uint32_t>(sr::kTimer)) || !carrier || !InPacketMode())
        s.SetFlags(static_cast<uint16_t>(s.flags() | sr::kTimedOut));
    Read_ChannelStatus(s);
    if ((s.flags() & sr::kTimedOut) != 0) {
        // The flag serves one pass. Left set, it would time the session out again at the next
        // poll.
        s.SetFlags(static_cast<uint16_t>(s.flags() & ~sr::kTimedOut));
        m.queue = kStClosed;
        s.Put<uint32_t>(sr::kTimer, Now() + 200);
        // With the line still up the buffers get the timeout status; with carrier or packet mode
        // gone they get the closed status.
        m.request = carrier && InPacketMode() ? kStTimeout : kStClosed;
        m.event = 20;
        return;
    }
    const uint16_t state = s.Get<uint16_t>(sr::kChanState);
    // Channel states 0 to 8 become events 10 to 18, and anything higher becomes 19. Channel state
    // 3, for example, gives event 13, which in state 4 runs Transfer.
    m.event = state > 8 ? 19 : static_cast<uint16_t>(10 + state);
}

void Clear_Channel(Run& m) {
    // Session_state stores 0 here for a record without a channel, so there is nothing on the line
    // to clear.
    if (P()->request.user == 0) {
        m.event = 1;
        return;
    }
    Flush_Session(m.s, m.queue, m.request);
    m.s.Put<uint32_t>(sr::kTimer, Now() + 5000);
    DeviceRequest& r = P()->request;
    r.param1 = 0;
    r.length = 30;
    r.count = 0;
    Proc().request_data = nullptr;
    // The cells that lead here all go to state 5. If function 21 fails, event 10 is looked up
    // there and takes the session straight to idle; otherwise it stays closing until a poll finds
    // channel state 0.
    m.event = Do_DevFct(21) == 0 ? 1 : 10;
}

// Empties the receives and then the sends. If a buffer was found, event 5 closes the session as
// well; with both lists empty the session stays connected.
void Cancel(Run& m) {
    m.request = kStCancelled;
    if (Settings().netbfr_error != 0)
        Trace("Cancel issued on S:%08lx,%x", static_cast<unsigned long>(m.s.id()), m.s.service());
    bool any = false;
    while (Complete_First(m.s, sr::kReceives, m.request))
        any = true;
    while (Complete_First(m.s, sr::kSends, m.request))
        any = true;
    m.event = any ? 5 : 1;
}

void Transfer(Run& m) {
    P()->request.result[0] = 0;
    // Check has just refreshed this word through Read_ChannelStatus. The steps are chained, so the
    // first failure skips the rest, and event 5 then flushes and closes the session.
    bool ok = m.s.Get<uint16_t>(sr::kIoError) == 0;
    if (!ok) LogLine("Session_state: I/O error, i_status");
    ok = ok && Sess_st(m.s.handle());
    ok = ok && VC_transmit(m.s.handle());
    if (!ok) {
        m.event = 5;
        m.keep = true;
        m.request = m.queue = kStClosed;
        return;
    }
    m.event = 1;
}

// Each action must leave a new event behind, or the loop in Session_state would run the same cell
// again. Event 1 mostly means done: its row has only action 0, which stops the run.
void Act(Run& m, uint8_t action) {
    Session& s = m.s;
    switch (action) {
        case 0:
            m.event = 0;
            break;
        case 1:
            LogLine("Bug in Session_state: State = %3d, Event = %3d", s.state(), m.event);
            m.event = 0;
            break;
        case 2:
            // Both lists are looked at before Check, so that an expired deadline is acted on in
            // this same pass.
            Message_Timeout(s, sr::kReceives, "Receive");
            Message_Timeout(s, sr::kSends, "Transmit");
            Check(m);
            break;
        case 3:
            Check(m);
            break;
        case 4:
            // The buffer is left in the run, and Session_state completes it with this status at
            // the end. Action 5 works the same way.
            m.request = kStRefused;
            m.event = 1;
            break;
        case 5:
            m.request = kStClosed;
            m.event = 1;
            break;
        case 6: {  // listen
            const uint32_t held = m.buffer;
            m.buffer = 0;
            if (held != 0) Append(s, sr::kPending, held);
            // A listen that brings no caller within 60000 ticks is timed out by Check.
            s.Put<uint32_t>(sr::kTimer, Now() + 60000);
            const uint16_t status = DevFct(22, 0, nullptr);
            Netbfr(held).Put<uint16_t>(nb::kStatus, status);
            if (status != 0) {
                m.event = 21;
                m.keep = true;
                Netbfr(held).Put<uint32_t>(nb::kSession, 0);
                Complete_Pending(s, status);
                // The state is still idle because keep is set, so Session_state destroys the
                // record at the end of this run. On success the buffer waits on the pending list
                // until event 16 brings the connect data.
                s.SetFlags(static_cast<uint16_t>(s.flags() | sr::kDestroy));
            } else {
                m.event = 1;
            }
            break;
        }
        case 7:
            s.Put<uint32_t>(sr::kTimer, Now() + 6000);
            Call_Or_Accept(m, 20);
            break;
        case 8:
            Call_Or_Accept(m, 23);
            break;
        case 9:
            Flush_Session(s, m.queue, m.request);
            // Event 5 carries the closing on. After a timeout in state 4 the path is event 20,
            // flush; event 5, flush and go to state 5; event 5 again, Clear_Channel.
            m.event = 5;
            break;
        case 10:
        case 11:
            Clear_Channel(m);
            break;
        case 12:
            Flush_Session(s, m.queue, m.request);
            m.event = 1;
            break;
        case 13:
            Cancel(m);
            break;
        case 14:
            Take_ConnectData(m);
            break;
        case 16:
            Transfer(m);
            break;
        case 17:
            if (m.buffer != 0) {
                Append(s, sr::kReceives, m.buffer);
                s.Put<uint16_t>(sr::kReceivesQueued,
                                static_cast<uint16_t>(s.Get<uint16_t>(sr::kReceivesQueued) + 1));
                m.buffer = 0;
            }
            FRM_Receive();
            // Polls the channel in the same run, so that a waiting message can be taken without a
            // further call. Action 18 does so for sends.
            m.event = 9;
            break;
        case 18:
            // Every send request moves the session's timer to 12000 ticks from now. Check times
            // the connected session out if that tick passes.
            s.Put<uint32_t>(sr::kTimer, Now() + 12000);
            if (m.buffer != 0) {
                Append(s, sr::kSends, m.buffer);
                s.Put<uint16_t>(sr::kSendsQueued,
                                static_cast<uint16_t>(s.Get<uint16_t>(sr::kSendsQueued) + 1));
                m.buffer = 0;
            }
            m.event = 9;
            break;
        case 19:
            if (Settings().log_port > 1) Trace("Session_state(19): FLAKY");
            // Differs from actions 20 and 21 only in this status and the trace. Event 19 then does
            // the closing: states 1 to 3 clear the channel, and state 4 flushes first.
            m.request = kStChannel;
            m.queue = kStClosed;
            m.event = 19;
            m.keep = true;
            break;
        case 20:
        case 21:
            m.request = m.queue = kStClosed;
            m.event = 19;
            m.keep = true;
            break;
        case 22:
            // An idle record is left alone until its timer passes, and a timer of 0 does not pass.
            // Check then raises event 20, action 12 flushes and marks the record, and
            // Session_state destroys it.
            if (!Due(s.Get<uint32_t>(sr::kTimer))) {
                m.event = 0;
            } else {
                Check(m);
            }
            break;
        default:
            LogLine("Bug in Session_state: action=%X, event=%X, state=%X", action, m.event,
                    s.state());
            m.event = 0;
            break;
    }
}

// The side effects of a change of state.
void Enter_State(Session& s, uint16_t from, uint16_t to) {
    Port* port = P();
    const uint32_t now = Now();
    if (to == 5) s.Put<uint32_t>(sr::kTimer, now + 5000);
    if (from == 4) {
        if (port->active_sessions > 0) --port->active_sessions;
        // Tested after the decrement, so it applies when two sessions drop to one. The hang-up
        // time is then replaced, even if that makes it earlier.
        if (port->active_sessions == 1 && InProductMode())
            port->hangup_due = now + (Flag(kSlowHangup) ? port->idle_hangup : port->last_hangup);
    }
    if (to == 4) {
        const uint32_t at_least = now + port->idle_hangup;
        // Only ever moves the hang-up later here. With idle_hangup 30000, a hang-up due in 10000
        // ticks moves to 30000, while one due in 50000 stays.
        if (!TickReached(port->hangup_due, at_least)) port->hangup_due = at_least;
        ++port->active_sessions;
        // State 3 reaches state 4 by an accept; the other way in is a call from state 1.
        if (from == 3)
            ++port->in_sessions;
        else
            ++port->out_sessions;
        // The call's or listen's set-up timer has done its work once the session is connected.
        s.Put<uint32_t>(sr::kTimer, 0);
    }
}

bool Shown(const Session& s, uint16_t function) {
    return Settings().display_vc != 0 && function != 0 && s.service() != Settings().filter_svc &&
           s.service() != sr::kAnyService;
}

uint16_t First_Event(uint16_t function) {
    // Indexed by the caller's function: 0 poll, 1 close, 2 listen, 3 call, 4 accept, 5 receive, 6
    // send, 7 cancel. Other functions give 0, so no step runs.
    static constexpr uint16_t kEvents[8] = {9, 5, 3, 2, 4, 7, 8, 6};
    return function < 8 ? kEvents[function] : 0;
}

}  // namespace

bool InPacketMode() {
    return Proc().line != nullptr && Proc().line->io_mode == 5;
}

bool InProductMode() {
    return Proc().port != nullptr && Proc().port->product_mode != 0;
}

void Read_ChannelStatus(Session& s) {
    DeviceRequest& r = P()->request;
    const uint16_t channel = s.channel();
    if (channel == 0xFFFF) {
        // A record without a channel reads as channel state 0, which Check turns into event 10.
        // The other status words keep their old values.
        s.Put<uint16_t>(sr::kChanState, 0);
        return;
    }
    // The request block is borrowed for this record's channel and user is put back at the end,
    // since later device calls in the run depend on it.
    const uint16_t before = r.user;
    r.user = channel;
    r.param1 = r.length = r.count = 0;
    r.result[0] = r.result[1] = r.result[2] = 0;
    Proc().request_data = nullptr;
    Do_DevFct(15);
    // With these two statuses param1 is not taken as a result, so kWaiting becomes 0.
    if (r.status == 4 || r.status == 5) r.param1 = 0;
    s.Put<uint16_t>(sr::kChanState, r.result[0]);
    s.Put<uint16_t>(sr::kWaiting, r.param1);
    s.Put<uint16_t>(sr::kIoError, r.length);
    s.Put<uint16_t>(sr::kXmtState, r.count);
    s.Put<uint16_t>(sr::kWord5, r.result[1]);
    s.Put<uint16_t>(sr::kWord6, r.result[2]);
    r.user = before;
}

bool Complete_First(Session& s, uint32_t list, uint16_t status) {
    const uint32_t first = FirstOf(s, list);
    if (first == 0) return false;
    // Unlinked before completion, because the buffer is no longer the machine's once
    // Complete_Request has it.
    Unlink(s, list, first);
    Netbfr b(first);
    b.Put<uint16_t>(nb::kFlags, static_cast<uint16_t>(b.flags() & ~sm::kPartial));
    Complete_Request(first, status);
    return true;
}

void Complete_Pending(Session& s, uint16_t queue_status) {
    Netbfr b(FirstOf(s, sr::kPending));
    if (!b.valid()) return;
    // The flags must be read before Complete_First gives the buffer away.
    if ((b.flags() & nb::kMadeByDriver) == 0 && queue_status == 0)
        s.SetFlags(static_cast<uint16_t>(s.flags() | sr::kUserOwned));
    Complete_First(s, sr::kPending, queue_status);
}

void Flush_Session(Session& s, uint16_t queue_status, uint16_t request_status) {
    while (Complete_First(s, sr::kPending, queue_status)) {
    }
    while (Complete_First(s, sr::kSends, request_status)) {
    }
    while (Complete_First(s, sr::kReceives, request_status)) {
    }
    // Only a mark. The record lives on until Session_state ends a run with it in state 0.
    s.SetFlags(static_cast<uint16_t>(s.flags() | sr::kDestroy));
}

void Count_Message(bool sent, uint32_t bytes) {
    Port* port = P();
    StatBlock& call = sent ? port->cur_sent : port->cur_rcvd;
    ++call.messages;
    call.bytes += bytes;
    if (sent) {
        ++port->msgs_sent;
        port->bytes_sent += bytes;
    } else {
        ++port->msgs_rcvd;
        port->bytes_rcvd += bytes;
    }
}

void Session_state(uint16_t function, uint32_t netbfr, uint32_t record) {
    Session s(record);
    if (!s.valid()) {
        if (function != 8) LogLine("Sess-State: null session block on entry");
        // A buffer for no session ends at once rather than waiting for ever.
        if (netbfr != 0) Complete_Request(netbfr, kStClosed);
        return;
    }
    if (function == 8) return;
    Port* port = P();
    // The device calls of the whole run use this channel, and 0 stands for none.
    port->request.user = s.channel() != 0xFFFF ? s.channel() : 0;
    const bool shown = Shown(s, function);
    if (shown)
        Trace("Sess-En: fct=%x, n=%x, S:%8lx,%x, packet mode=%x", function, netbfr,
              static_cast<unsigned long>(s.id()), s.service(), InPacketMode() ? 1 : 0);
    Run m{s, netbfr};
    m.event = First_Event(function);
    if (function == 1) m.request = m.queue = kStClosed;
    if (function >= 2 && function <= 6 && netbfr == 0)
        LogLine("XPC Sess-State: Null NETBFR on entry");
    // Without packet mode these requests become a close. A listen on an idle record then runs
    // action 12, is completed with the closed status at the end, and the record is destroyed.
    // Polls are left out because Check tests the mode itself.
    if (function >= 2 && function <= 7 && !InPacketMode()) {
        m.event = 5;
        m.request = m.queue = kStClosed;
    }
    if (InPacketMode()) port->release_due = Now() + 500;
    Netbfr b(netbfr);
    if (b.valid()) {
        b.Put<uint16_t>(nb::kStatus, m.request);
        b.Put<uint32_t>(nb::kSession, s.id());
        if (const uint32_t deadline = b.Get<uint32_t>(nb::kListenValue); deadline != 0)
            b.Put<uint32_t>(nb::kListenValue, deadline + 6000);
        // Clears the send position, counts and type so that nothing from an earlier use of the
        // buffer is taken for this message.
        if (uint8_t* h = b.header(); h != nullptr) {
            std::memset(h + sm::kSendOffset, 0, 4);
            std::memset(h + sm::kCount, 0, 2);
            std::memset(h + sm::kLength, 0, 2);
            h[sm::kType] = 0;
            const uint16_t svc = s.service();
            std::memcpy(h + nb::kHeaderService, &svc, 2);
        }
        if (Flag(kShowTime))
            Trace("Sess-St: Fct=%x, timer=%8lx(%8lx)", function,
                  static_cast<unsigned long>(s.Get<uint32_t>(sr::kTimer)),
                  static_cast<unsigned long>(Now()));
    } else {
        // Keeps a null or invalid handle from being completed after the loop.
        m.buffer = 0;
    }
    // The step limit stops a cycle in the table from holding the caller for ever.
    for (int steps = 0; m.event != 0 && steps < 1000; ++steps) {
        const uint16_t state = s.state() < 7 ? s.state() : 6;
        const uint16_t event = m.event > 22 ? 22 : m.event;
        const Cell cell = kTable[event][state];
        if (shown && cell.action != 0)
            Trace("Sess-St: SEA=%2d,%2d,%2d, vc:%x S:%08lx,%x", state, event, cell.action,
                  s.channel(), static_cast<unsigned long>(s.id()), s.service());
        m.keep = false;
        m.event = event;
        Act(m, cell.action);
        // A cell that names the current state is no state change, so timers and session counts
        // stay as they are.
        if (!m.keep && cell.next != state) {
            s.Put<uint16_t>(sr::kState, cell.next);
            Enter_State(s, state, cell.next);
        }
    }
    // Still held means that no action put the buffer on a list, so it is finished here.
    if (m.buffer != 0) {
        Netbfr held(m.buffer);
        held.Put<uint16_t>(nb::kStatus, m.request);
        IO_Done(m.buffer);
    }
    if (s.state() == 0 && (s.flags() & sr::kDestroy) != 0) {
        const uint16_t svc = s.service();
        if (svc < 32) {
            Netbfr listen(port->listens[svc]);
            // The slot may belong to another session listening on the same service, so it is
            // emptied only if its buffer names this one. The slot is cleared before the buffer is
            // completed.
            if (listen.valid() && listen.session() == s.id()) {
                port->listens[svc] = 0;
                if (port->pending_listens > 0) --port->pending_listens;
                Complete_Request(listen.handle(), kStClosed);
            }
        }
        // The record must not be used after this, so it comes after the last read of its fields.
        VC_Destroy(record);
    }
    port->request.user = 0;
}

}  // namespace xpc
