// The name machine of the port: a cell of action and next state per event and name state,
// and its actions (setting the circuit up, the link check, hellos, goodbye and run-down).
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "names/name_table.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Runs a table-driven state machine for the port's name circuit. Name_st turns its function number
// into an event, finds the cell for that event and the stored state, and lets Act do the work. Act
// leaves the next event in the shared Run, so one call can pass through several cells until kET
// ends it. Act marks messages as due in the name block's flags, and Send_NameMsg sends them once
// the loop is over.
enum Action : uint8_t {
    kNop,
    kBug,
    kRandom,
    kBdState,
    kEstVc,
    kCheckTime,
    kVcUp,
    kChkLink,
    kClkTick,
    kIHangup,
    kHangup,
    kTestRd
};
const char* const kActionNames[] = {"NOP",      "Bug",        "Random", "BD State",
                                    "Est VC",   "Check Time", "VC Up",  "Chk Link",
                                    "Clk Tick", "I Hangup",   "Hangup", "Test RD"};
// Indexed by the Event value, as are the rows of kTable, so all three must keep the same order.
const char* const kEventNames[] = {"ET", "NP", "SP", "ST", "TK", "VC", "RB", "FL", "BG"};
enum Event : uint16_t { kET, kNP, kSP, kST, kTK, kVC, kRB, kFL, kBG };
enum State : uint8_t { kI, kE, kC, kR, kQ };

struct Cell {
    Action action;
    State next;
};

// Events by states I, E, C, R, Q.
constexpr Cell kTable[9][5] = {
    {{kBug, kI}, {kBug, kE}, {kBug, kC}, {kBug, kR}, {kBug, kQ}},
    {{kNop, kI}, {kNop, kE}, {kNop, kC}, {kNop, kR}, {kNop, kQ}},
    {{kBdState, kI}, {kIHangup, kQ}, {kIHangup, kQ}, {kHangup, kQ}, {kIHangup, kQ}},
    {{kEstVc, kE}, {kBdState, kE}, {kBdState, kC}, {kBdState, kR}, {kBdState, kQ}},
    {{kRandom, kI}, {kCheckTime, kE}, {kChkLink, kR}, {kClkTick, kR}, {kTestRd, kI}},
    {{kBug, kI}, {kVcUp, kC}, {kBug, kC}, {kBug, kR}, {kIHangup, kQ}},
    {{kBug, kI}, {kBug, kE}, {kIHangup, kQ}, {kIHangup, kQ}, {kIHangup, kQ}},
    {{kRandom, kI}, {kIHangup, kQ}, {kIHangup, kQ}, {kIHangup, kQ}, {kIHangup, kQ}},
    {{kBug, kI}, {kBug, kE}, {kBug, kC}, {kBug, kR}, {kBug, kQ}},
};

// Three of these flags stand for buffers still queued: kCircuitAsked, kReceivePosted and kSendOut.
// Name_IODone clears each when its buffer completes, so a hangup must not drop them.
constexpr uint16_t kKeepInHangup = nf::kCircuitAsked | 0x08 | nf::kReceivePosted | nf::kSendOut;

struct Run {
    uint16_t event;
    uint16_t result = 1;
    bool keep = false;
};

bool Passed(uint32_t tick) {
    return TickReached(Now(), tick);
}

void Close_NameSession() {
    const uint32_t id = Names().session;
    if (id != 0) Close_Session(id, true);
}

// Asks for a tick, which the loop then runs in state Q, so Test_Rundown follows within the same
// Name_st call.
void Immediate_Hangup(Run& m) {
    NameBlock& n = Names();
    Close_NameSession();
    m.event = kTK;
    n.flags &= kKeepInHangup;
    Reset_XPC("Immediate hangup requested", 0);
    n.timer = Now() + 300;
}

// Closes every session of the port but the name circuit; the link may go once none of them
// still holds a channel.
void Test_Rundown(Run& m) {
    Port* port = Proc().port;
    NameBlock& n = Names();
    // The next record is taken before the current one is closed (closing may free it).
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;) {
        const uint32_t next = CoreSessionNext(port->core_port, r);
        const Session s(r);
        if (s.service() != sr::kNameService && s.id() != n.session) Close_Session(s.id(), false);
        r = next;
    }
    bool live = false;
    for (uint32_t r = CoreSessionNext(port->core_port, 0); r != 0;
         r = CoreSessionNext(port->core_port, r)) {
        const Session s(r);
        if (s.service() != sr::kNameService && s.id() != n.session &&
            s.service() != sr::kCharSession && s.channel() != 0xFFFF)
            live = true;
    }
    // Keeps the circuit and goodbye flags, so that a goodbye marked by kHangup but not yet sent
    // can still go out through Send_NameMsg.
    n.flags &= static_cast<uint16_t>(nf::kCircuitUp | nf::kSendGoodbye | kKeepInHangup);
    if (!live) {
        if (uint8_t* core = CorePortBlock(port->core_port); core != nullptr) {
            uint16_t flags = 0;
            std::memcpy(&flags, core + CORE_PORT_FLAGS, 2);
            flags &= static_cast<uint16_t>(~0x200);
            std::memcpy(core + CORE_PORT_FLAGS, &flags, 2);
        }
        NameTable_Clear();
        Close_NameSession();
        m.event = kTK;  // runs again in the next state
        return;
    }
    m.event = kNP;
    m.keep = true;
    // Once the wait is over, kFL in state Q leads to Immediate_Hangup, which renews the timer and
    // brings the machine back here. If a session is still live then, the fresh timer ends the run
    // with kNP.
    if (Passed(n.timer)) {
        m.event = kFL;
        n.timer = Now() + 300;
        Close_NameSession();
    }
}

void Act(Run& m, Action action, uint8_t state) {
    NameBlock& n = Names();
    switch (action) {
        case kNop:
            m.event = kET;
            break;
        case kBug:
            LogLine("Bug in Name_st: State = %3d, Event = %3d", state, m.event);
            m.event = kET;
            break;
        case kRandom:
            m.result = 0;
            m.event = kNP;
            break;
        case kBdState:
            m.result = 4;
            m.event = kNP;
            break;
        case kEstVc:
            // Must come before Open_NameVC, which sets kCircuitAsked in these flags.
            n.flags = 0;
            if (Open_NameVC(Proc().port->calling_end != 0 ? 3 : 2) == 0) {
                n.timer = Now() + 6000;
                m.event = kNP;
            } else {
                m.event = kFL;
            }
            break;
        case kCheckTime:
            if (!Passed(n.timer)) {
                m.event = kNP;
            } else {
                m.event = kFL;
                n.timer = Now() + 300;
            }
            break;
        case kVcUp:
            n.interval = 6000;
            // 0x8D42 marks the circuit up, identity, type 2 and hello due, and a receive to post.
            // It also sets kType2Awaited, which holds state C until the peer's type 2 message
            // comes.
            n.flags = nf::kAtCircuitUp;
            n.link_check = n.timer = Now() + 30000;
            Schedule_Hello();
            m.event = kNP;
            break;
        case kChkLink:
            n.flags |= nf::kPostReceive;
            m.event = kNP;
            // State R is entered only when neither message is awaited. Until then keep holds state
            // C, and an expired timer hangs up through kFL.
            if ((n.flags & (nf::kNameAwaited | nf::kType2Awaited)) != 0) {
                m.keep = true;
                if (Passed(n.timer)) {
                    m.event = kFL;
                    n.timer = Now() + 300;
                }
            }
            break;
        case kClkTick:
            n.flags |= nf::kPostReceive;
            // Name_IODone moves link_check 30000 ticks ahead at each message received on the open
            // circuit, so this means that long a silence.
            if (Passed(n.link_check)) {
                m.result = 1;
                m.event = kFL;
                break;
            }
            if (Passed(n.next_hello)) {
                n.flags |= nf::kSendHello;
                Schedule_Hello();
            }
            m.result = 2;
            m.event = kNP;
            break;
        case kIHangup:
            Immediate_Hangup(m);
            break;
        case kHangup:
            Proc().port->modem_options |= 0x02;
            // The Send_NameMsg call at the end of Name_st sends it, provided no other send is out.
            // Sessions still holding a channel then get up to 1000 ticks in state Q.
            n.flags |= nf::kSendGoodbye;
            m.result = 1;
            n.timer = Now() + 1000;
            m.event = kNP;
            break;
        case kTestRd:
            Test_Rundown(m);
            break;
        default:
            LogLine("Bug in Name_st, action=%X, event=%X, state=%X\n", action, m.event, state);
            m.event = kET;
            break;
    }
}

uint16_t EventOf(uint16_t function) {
    const bool packet = Proc().line != nullptr && Proc().line->io_mode == 5;
    // Without a line in io_mode 5, any function but stop counts as a failure, so only the switch
    // below can give kET.
    if (!packet) return function == 3 ? kSP : kFL;
    switch (function) {
        case 1:
            return kST;
        case 2:
            return kTK;
        case 3:
            return kSP;
        case 5:
            return kVC;
        case 6:
            return kFL;
        case 7:
            return kRB;
        default:
            return kET;
    }
}

}  // namespace

NameBlock& Names() {
    return *reinterpret_cast<NameBlock*>(Proc().port->names);
}

void Schedule_Hello() {
    NameBlock& n = Names();
    n.next_hello = Now() + n.interval;
    const uint16_t hog = Settings().hello_hog;
    // A hello_hog of 5 shortens an interval of 6000 to 500 ticks; from 60 upwards it changes
    // nothing.
    if (hog > 1 && n.interval > uint32_t{hog} * 100u) n.next_hello = Now() + uint32_t{hog} * 100u;
}

// Only marks the hello. Hello stores the mask it sends, and from then on this comparison finds no
// difference.
void Name_CheckServices(uint32_t service_mask) {
    if (service_mask != Names().mask) Names().flags |= nf::kSendHello;
}

uint16_t Name_st(uint16_t function) {
    Run m{EventOf(function)};
    if (m.event == kET) {
        LogLine("Bad arg to Name_state");
        return 4;
    }
    NameBlock& n = Names();
    // A finished action sets kNP, whose row keeps the state and runs kNop, which sets kET. A
    // failed open with no live session takes five steps: kEstVc, kIHangup, kTestRd, kRandom, kNop.
    // The limit of 100 stops a cycle.
    for (int steps = 0; m.event != kET && steps < 100; ++steps) {
        const uint16_t event = m.event > kBG ? uint16_t{kBG} : m.event;
        const uint8_t state = n.state < 5 ? n.state : uint8_t{kQ};
        const Cell cell = kTable[event][state];
        if (Settings().display_name != 0 &&
            (cell.action != kClkTick || Settings().display_name > 1))
            Trace("NAME_ST: SEA=%c , %s, %-8s, services=%lx, vc:%x, fl=%4x", "IECRQ?"[state],
                  kEventNames[event], kActionNames[cell.action],
                  static_cast<unsigned long>(NameTable_Mask()), static_cast<unsigned>(n.session),
                  n.flags);
        m.keep = false;
        m.event = event;
        Act(m, cell.action, state);
        if (!m.keep) n.state = cell.next;
    }
    if (n.session != 0) Send_NameMsg();
    return m.result;
}

}  // namespace xpc
