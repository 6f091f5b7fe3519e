// The negotiation machine: the call script, the line's mode after the modem connected,
// entering packet mode and the name exchange, until the port runs.
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// The order gives the rows of kTable and the entries of kEventNames, so all three must change
// together. eET is 0 and ends the run.
enum Event : uint16_t { eET, eNP, eSP, eST, eTK, eME, eAE, eSM, eER, eBG };
// The values index kActionNames, so a new action needs a name at the same position as well as a
// case in Step.
enum Action : uint8_t {
    aNop,
    aBug,
    aNScript,
    aPollNs,
    aAbotNse,
    aPollLog,
    aSetMode,
    aEnterPm,
    aPollPm,
    aPollNam,
    aRun
};
constexpr const char* kEventNames[10] = {"ET", "NP", "SP", "ST", "TK",
                                         "ME", "AE", "SM", "ER", "BG"};
constexpr const char* kActionNames[11] = {"NOP",      "Bug",      "N Script", "Poll N/S",
                                          "Abot NSE", "Poll Log", "Set-Mode", "Enter P/M",
                                          "Poll P/M", "Poll NAM", "Run"};
constexpr char kStateLetters[] = "INLPH?";

struct Cell {
    uint8_t action;
    uint8_t next;
};
// The lookup uses the state as a column index, so these values must be 0 to 4 in the column order
// I, N, L, P, H.
constexpr uint8_t I = kNegI, N = kNegN, L = kNegL, P = kNegP, H = kNegH;
// Rows: events 0 to 9; columns: states I N L P H.
constexpr Cell kTable[10][5] = {
    {{aBug, I}, {aNop, N}, {aBug, L}, {aBug, P}, {aBug, H}},
    {{aNop, I}, {aNop, N}, {aNop, L}, {aNop, P}, {aNop, H}},
    {{aNop, I}, {aAbotNse, I}, {aNop, I}, {aNop, I}, {aNop, I}},
    {{aNScript, N}, {aBug, N}, {aBug, N}, {aBug, N}, {aBug, N}},
    {{aNop, I}, {aPollNs, N}, {aPollLog, L}, {aPollPm, P}, {aPollNam, H}},
    {{aBug, I}, {aBug, N}, {aBug, L}, {aBug, P}, {aNop, H}},
    {{aBug, I}, {aNop, L}, {aEnterPm, P}, {aNop, H}, {aRun, I}},
    {{aBug, I}, {aBug, N}, {aSetMode, L}, {aNop, P}, {aNop, H}},
    {{aBug, I}, {aBug, N}, {aBug, L}, {aBug, P}, {aNop, I}},
    {{aBug, I}, {aBug, N}, {aBug, L}, {aBug, P}, {aBug, H}},
};

constexpr uint16_t kPacketMode = 5;

struct Run {
    uint16_t event = 0;
    // What Neg_st returns: 1 while negotiation goes on, 0 once the port runs, 3 after a failure or
    // a stop.
    uint16_t result = 1;
    // The caller's buffer while no action has taken it. Whatever is left here is completed as a
    // wrong-state request at the end of Neg_st.
    uint32_t netbfr = 0;
};

// Needs a port. Neg_st leaves at once when Guard_Runaway reports that the port has gone.
Port& Pt() {
    return *Proc().port;
}

// Device function 1: the line's I/O mode.
uint16_t Set_Mode(uint16_t mode, uint16_t flag) {
    DeviceRequest& q = Pt().request;
    q.user = 0;
    q.param1 = mode;
    q.length = flag;
    return Do_DevFct(1);
}

void Raise_CallId() {
    ++Pt().call_id;
}

void Act_NScript(Run& r) {
    // With no script to run, eAE in state N moves straight on to state L within the same run.
    if (Neg().call_script == 0) {
        r.event = eAE;
        return;
    }
    Pt().hangup_due = Now() + 30000;
    r.event = eET;
}

void Act_PollNs(Run& r) {
    NegBlock& n = Neg();
    r.event = eET;
    const uint16_t got = Script_Step(n.call_script, false);
    // 0 means the script is still running, and the next tick polls it again. Every other result
    // ends the script, so it is freed before success and failure part ways.
    if (got == 0) return;
    Free_CallScript();
    Pt().modem_options |= kMoReport;
    if (got == 1) {
        r.event = eAE;
        return;
    }
    r.result = 3;
    Pt().cause = kErrScript;
}

// Set-Mode with a command (of a network-control buffer, or 8 for a product-mode dial).
void Set_ModeCommand(Run& r, uint16_t command, uint32_t netbfr) {
    Port& p = Pt();
    r.event = eET;
    // While the site is active no mode change is accepted, and the buffer is completed rather than
    // kept.
    if ((p.line_state & kLsSiteActive) != 0) {
        if (netbfr != 0) Complete_Request(netbfr, kErrWrongState);
        return;
    }
    switch (command) {
        case 4:
        case 9: {
            const uint16_t status = Set_Mode(4, command == 9 ? 1 : 0);
            // Comes before Complete_Request, after which the buffer no longer belongs to this
            // machine.
            Set_SessionCallId(netbfr);
            if (netbfr != 0) Complete_Request(netbfr, status == 0 ? 0 : kErrWrongState);
            return;
        }
        case 5:
        case 6:
        case 7:
        case 8:
            // Commands 5 to 8 encode two choices: 7 and 8 select product mode, 6 and 8 the calling
            // end. Command 7 thus gives product mode on the answering end.
            p.product_mode = command >= 7 ? 1 : 0;
            p.calling_end = command == 6 || command == 8 ? 1 : 0;
            p.line_state |= kLsHandedOver;
            // The buffer is parked in requests[3] and an earlier one there is completed first. A
            // product-mode dial passes requests[3] itself, and this test keeps it from being
            // completed by its own command.
            if (netbfr != 0 && netbfr != p.requests[3]) {
                uint32_t given = netbfr;
                Complete_IO(&p.requests[3], kErrWrongState);
                p.requests[3] = given;
            }
            r.event = eAE;
            return;
        default:
            if (netbfr != 0) Complete_Request(netbfr, kErrSetMode);
            return;
    }
}

void Act_SetMode(Run& r) {
    // Stays 0 when the payload is too short to hold a command, and 0 falls to the default case,
    // which refuses it.
    uint16_t command = 0;
    Netbfr b(r.netbfr);
    if (b.valid() && b.payload_size() >= 4) std::memcpy(&command, b.payload() + 2, 2);
    Set_ModeCommand(r, command, r.netbfr);
    // Every path above has completed or parked the buffer, so Neg_st must not complete it again.
    r.netbfr = 0;
}

void Act_PollLog(Run& r) {
    Port& p = Pt();
    // In state L this event does nothing and ends the run, so a poll that finds no progress just
    // waits for the next tick.
    r.event = eNP;
    DeviceRequest& q = p.request;
    q.user = 0;
    Do_DevFct(3);
    const uint16_t mode = q.param1;
    if (mode == 2) {
        Raise_CallId();
        p.last_sent = StatBlock{};
        p.last_rcvd = StatBlock{};
        p.last_errors[0] = p.last_errors[1] = p.last_errors[2] = 0;
        // An answered call is put into mode 3 and given 12000 ticks before hang-up. Later polls go
        // on from the mode 3 branch.
        if ((p.modem_state & kMfAnswering) != 0) {
            Set_Mode(3, 0);
            p.hangup_due = Now() + 12000;
            return;
        }
        if (p.requests[3] != 0 && (p.line_state & kLsHandedOver) == 0) {
            Netbfr b(p.requests[3]);
            uint32_t flags = 0;
            if (b.payload_size() >= 6) std::memcpy(&flags, b.payload() + 2, 4);
            // Bit 0 of the flags at payload offset 2 marks the product-mode dial. Without it the
            // line goes to mode 4 and the dial request is completed here.
            if ((flags & 1) != 0) {
                // A product-mode dial: set-mode command 8 (product mode, calling end), then
                // on to packet mode.
                Set_ModeCommand(r, 8, p.requests[3]);
                return;
            }
            Set_Mode(4, 0);
            p.cause = 0;
            Complete_SiteRequest();
        }
        return;
    }
    if (mode == 3) {
        q.user = 0;
        // Success of function 25 while in mode 3 selects product mode, and eAE leads on to
        // Act_EnterPm.
        if (Do_DevFct(25) == 0) {
            r.event = eAE;
            p.product_mode = 1;
            Raise_CallId();
            return;
        }
        // The flag lets a network dial be answered only once, although mode 3 may be seen on many
        // polls. The call id is written into the payload before the buffer is completed.
        if ((p.line_state & kLsNetDialAnswered) == 0 && p.requests[1] != 0) {
            p.line_state |= kLsNetDialAnswered;
            Netbfr b(p.requests[1]);
            const uint32_t id = p.call_id;
            if (b.payload_size() >= 8) std::memcpy(b.payload() + 4, &id, 4);
            Complete_IO(&p.requests[1], 0);
        }
        return;
    }
    // Each poll in mode 4 pushes the hang-up out again, to three idle periods from now.
    if (mode == 4) p.hangup_due = Now() + 3 * p.idle_hangup;
}

void Act_EnterPm(Run& r) {
    Port& p = Pt();
    SiteBlock& s = Site();
    uint32_t deadline = Now() + 1000;
    // The limit is 12000 ticks, or 1000 with the fixed-answer flag. Loopback adds 2000 to either,
    // giving 14000 or 3000, and uses the same tick for the hang-up.
    if ((p.modem_state & kMfFixedAnswer) == 0) deadline += 11000;
    if (Flag(kLoopback)) {
        deadline += 2000;
        p.hangup_due = deadline;
    }
    s.pm_deadline = deadline;
    p.active_sessions = 0;
    // Already due, so the first poll may send an offer without waiting.
    s.next_offer = Now();
    p.request.user = 0;
    Do_DevFct(2);
    Do_DevFct(4);
    r.event = eNP;
}

void Act_PollPm(Run& r) {
    Port& p = Pt();
    SiteBlock& s = Site();
    p.request.user = 0;
    Do_DevFct(4);
    Line* l = Proc().line;
    // The mode alone is not enough: the link must also have finished starting.
    if (l->io_mode == kPacketMode && (l->flags & kLnLinkStarting) == 0) {
        r.event = eAE;
        return;
    }
    if (TickReached(Now(), s.pm_deadline)) {
        r.result = 3;
        r.event = eER;
        return;
    }
    r.event = eNP;
    // Only the answering end makes offers, at most one per 1000 ticks, and only from a buffer that
    // a set-mode command has parked.
    if (p.calling_end == 0 && TickReached(Now(), s.next_offer) && p.requests[3] != 0 &&
        (p.line_state & kLsHandedOver) != 0) {
        s.next_offer = Now() + 1000;
        Netbfr b(p.requests[3]);
        uint16_t length = 0;
        if (b.payload_size() >= 20) std::memcpy(&length, b.payload() + 18, 2);
        // The data starts at offset 20 and its length is at 18, so a length of 30 needs a payload
        // of at least 50 bytes. Otherwise no offer is sent.
        if (length != 0 && b.payload_size() >= 20u + length) {
            DeviceRequest& q = p.request;
            q.user = 0;
            q.length = length;
            Proc().request_data = b.payload() + 20;
            Do_DevFct(26);
            Proc().request_data = nullptr;
        }
    }
}

void Act_PollNam(Run& r) {
    Port& p = Pt();
    NegBlock& n = Neg();
    // Outside product mode there is no name exchange, and the step counts as finished at once.
    const uint16_t got = p.product_mode != 0 ? Name_st(n.name_sub) : 2;
    switch (got) {
        case 1:
            // More to come: eME keeps state H, and the next tick calls Name_st again with
            // sub-state 2.
            r.event = eME;
            n.name_sub = 2;
            break;
        case 2:
            r.event = eAE;
            n.name_sub = 2;
            Site().names_done = 1;
            break;
        default:
            r.result = 3;
            r.event = eER;
            n.name_sub = 1;
            break;
    }
}

void Act_Run(Run& r) {
    Port& p = Pt();
    if (uint8_t* core = CorePortBlock(p.core_port); core != nullptr) {
        uint16_t word = 0;
        std::memcpy(&word, core + 104, 2);
        // Must be tested before kMfAnswering is cleared below. The bit 0x40 tells the core port
        // block that this end placed the call.
        if ((p.modem_state & kMfAnswering) == 0)
            word = static_cast<uint16_t>(word | 0x40);
        else
            word = static_cast<uint16_t>(word & ~0x40);
        std::memcpy(core + 104, &word, 2);
    }
    r.result = 0;
    p.line_state |= kLsRunning;
    p.modem_state &= static_cast<uint16_t>(~kMfAnswering);
    p.hangup_due = Now() + p.idle_hangup;
    // The cell has already chosen state I, where this event ends the run with result 0.
    r.event = eNP;
}

void Step(Run& r, uint8_t action, uint8_t state) {
    switch (action) {
        case aNop:
            r.event = eET;
            break;
        case aBug:
            Log_MachineBug("Neg_st", state, r.event);
            // Ends the run, though the next state of the cell is still stored.
            r.event = eET;
            break;
        case aNScript:
            Act_NScript(r);
            break;
        case aPollNs:
            Act_PollNs(r);
            break;
        case aAbotNse:
            Free_CallScript();
            Pt().modem_options |= kMoReport;
            r.event = eET;
            break;
        case aPollLog:
            Act_PollLog(r);
            break;
        case aSetMode:
            Act_SetMode(r);
            break;
        case aEnterPm:
            Act_EnterPm(r);
            break;
        case aPollPm:
            Act_PollPm(r);
            break;
        case aPollNam:
            Act_PollNam(r);
            break;
        case aRun:
            Act_Run(r);
            break;
        default:
            Log_UnknownAction("Neg_st", action, r.event, state);
            r.event = eET;
            break;
    }
}

}  // namespace

uint16_t Neg_st(uint16_t function, uint32_t netbfr) {
    NegBlock& n = Neg();
    Run r;
    r.netbfr = netbfr;
    switch (function) {
        case 1:
            r.event = eST;
            n.name_sub = 1;
            break;
        case 2:
            r.event = eTK;
            break;
        case 3:
            r.event = eSP;
            r.result = 3;
            break;
        case 4:
            r.event = eSM;
            break;
        default:
            LogLine("Bad arg to Neg_state");
            return 4;
    }
    for (int steps = 0; r.event != eET && steps < 200; ++steps) {
        if (!Guard_Runaway("NEG_ST", steps)) return 3;
        // The state is read after the guard, which may have paused with the port's lock given up.
        // Out-of-range events and states are mapped to a valid row and column.
        const uint16_t event = r.event > eBG ? uint16_t{eBG} : r.event;
        const uint8_t state = Neg().state < 5 ? Neg().state : uint8_t{kNegI};
        const Cell cell = kTable[event][state];
        if (Settings().display_neg != 0)
            Trace("NEG_ST: SEA=%c ,%s ,%-8s , fc=%d", kStateLetters[state], kEventNames[event],
                  kActionNames[cell.action], function);
        r.event = event;
        Step(r, cell.action, state);
        // Stored whatever the action's outcome. An action steers the machine only through the
        // event it leaves, which is then looked up in this new state.
        Neg().state = cell.next;
    }
    if (r.netbfr != 0) Complete_Request(r.netbfr, kErrWrongState);
    return r.result;
}

}  // namespace xpc
