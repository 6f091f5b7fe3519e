// The site machine: one call of a port from start to end. It takes dial and answer requests,
// runs the connect script, drives the modem machine, hands the connected line to the
// negotiation machine, keeps the port running and runs the call down.
#include <cstring>
#include <string>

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

// Run_Request looks up each event with the current state in kTable, runs the cell's action, and
// the action leaves the event for the next step; the run ends at eET. The values are the row
// numbers of kTable and the indexes of kEventNames, so the three must change together.
enum Event : uint16_t { eET, eNP, eSM, eDL, eSP, ePL, eDN, eML, eME, eFL, eDW, eER, eBG };
enum Action : uint8_t {
    aNop,
    aBug,
    aDial,
    aNrDial,
    aSetupAd,
    aWrongSt,
    aSetMode,
    aPollNeg,
    aRunDown,
    aPollMod,
    aPollNam,
    aShutNeg,
    aShutSub,
    aDoneNeg,
    aPortRun,
    aNa,
    aKillAd,
    aPollNet,
    aAbortNse,
    aDialReq
};
constexpr const char* kEventNames[13] = {"ET", "NP", "SM", "DL", "SP", "PL", "DN",
                                         "ML", "ME", "FL", "DW", "ER", "BG"};
constexpr const char* kActionNames[20] = {
    "NOP",      "Bug",      "Dial",     "N/R Dial", "Setup A/D", "Wrong ST", "Set-Mode",
    "Poll NEG", "Run-Down", "Poll MOD", "Poll NAM", "Shut NEG",  "Shut Sub", "Done Neg",
    "Port Run", "N/A",      "Kill A/D", "Poll Net", "Abort NSE", "Dial Req"};
constexpr char kStateLetters[] = "IAENRQ?";

// The next state is taken after the action, and only if the action did not call Stay. So one cell
// can accept a request and move on, or refuse it and leave the state alone.
struct Cell {
    uint8_t action;
    uint8_t next;
};
constexpr uint8_t I = kSiteI, A = kSiteA, E = kSiteE, N = kSiteN, R = kSiteR, Q = kSiteQ;
// Rows: events 0 to 12; columns: states I A E N R Q.
constexpr Cell kTable[13][6] = {
    {{aBug, I}, {aBug, A}, {aBug, E}, {aBug, N}, {aBug, R}, {aBug, Q}},
    {{aNop, I}, {aNop, A}, {aNop, E}, {aNop, N}, {aNop, R}, {aNop, Q}},
    {{aWrongSt, I}, {aWrongSt, A}, {aWrongSt, E}, {aSetMode, N}, {aWrongSt, R}, {aWrongSt, Q}},
    {{aDial, I}, {aDialReq, A}, {aDialReq, E}, {aWrongSt, N}, {aPortRun, R}, {aNrDial, Q}},
    {{aSetupAd, A}, {aBug, A}, {aKillAd, I}, {aBug, N}, {aBug, R}, {aWrongSt, Q}},
    {{aRunDown, E}, {aPollNet, A}, {aPollMod, E}, {aPollNeg, N}, {aPollNam, R}, {aPollNam, Q}},
    {{aBug, I}, {aNop, E}, {aNop, N}, {aDoneNeg, R}, {aShutSub, Q}, {aRunDown, E}},
    {{aBug, I}, {aBug, A}, {aBug, E}, {aShutSub, Q}, {aNop, R}, {aBug, Q}},
    {{aBug, I}, {aNop, A}, {aNop, E}, {aNop, N}, {aShutSub, Q}, {aNop, Q}},
    {{aBug, I}, {aRunDown, E}, {aRunDown, E}, {aShutSub, Q}, {aShutSub, Q}, {aRunDown, E}},
    {{aNop, I}, {aAbortNse, A}, {aRunDown, E}, {aShutNeg, N}, {aShutSub, Q}, {aShutSub, Q}},
    {{aRunDown, E}, {aBug, A}, {aBug, E}, {aBug, N}, {aBug, R}, {aBug, Q}},
    {{aBug, I}, {aBug, A}, {aBug, E}, {aBug, N}, {aBug, R}, {aBug, Q}},
};

// Steps of one run after which the call is ended (the guard pauses from the 60th on).
constexpr int kRunawaySteps = 160;
constexpr uint16_t kCodeReady = 13, kCodeHangup = 10;

// The scratch data of one run. A non-zero netbfr means the run still owns that buffer: an action
// that completes it, stores it or passes it on must zero it, or the end of Run_Request completes
// it a second time with kErrWrongState.
struct Run {
    uint16_t event = 0;
    bool keep = false;
    uint32_t netbfr = 0;  // the buffer of the request being run
    bool master_poll = false;
};

Port& P() {
    return *Proc().port;
}

// Sets the next event but keeps the current state, overriding the cell's next state for this one
// step.
void Stay(Run& r, uint16_t event) {
    r.event = event;
    r.keep = true;
}

bool ModemReady() {
    return (P().modem_state & kMfActive) != 0;
}

// Both tests are needed: slot 3 is emptied as soon as the request is answered, while kLsSiteActive
// stays until Run_Down clears line_state, so a call in progress still counts as active.
bool RequestActive() {
    return P().requests[3] != 0 || (P().line_state & kLsSiteActive) != 0;
}

// Refuses the request without disturbing the call in progress. eNP is an aNop cell in all six
// states, so the run ends on the next step.
void Wrong_St(Run& r) {
    if (r.netbfr != 0) Complete_Request(r.netbfr, kErrWrongState);
    r.netbfr = 0;
    Stay(r, eNP);
}

// Sub goes back to 1, the value the next poll hands to a machine that starts; the poll actions set
// 2 while a machine goes on and 3 is the stop.
void Stop_Machines() {
    P().request.user = 0;
    Site().sub = 1;
    Modem_st(kModemStop);
    Name_st(3);
    Neg_st(3, 0);
}

// The checks a dial shares in states I, A and E; false when the request was ended here.
bool Dial_Checks(Run& r) {
    // This must come before Store_SiteRequest, which overwrites slot 3 without looking at what it
    // holds.
    if (RequestActive() || (P().modem_state & kMfAnswering) != 0) {
        Wrong_St(r);
        return false;
    }
    // A refused buffer was already completed inside Dial_TextAllowed, so only the handle is
    // dropped here.
    if (!Dial_TextAllowed(r.netbfr)) {
        r.netbfr = 0;
        Stay(r, eNP);
        return false;
    }
    // A script that does not load ends the request here, before slot 3 or the line state has
    // changed.
    if (const uint16_t status = Load_CallScript(r.netbfr); status != 0) {
        Complete_Request(r.netbfr, status);
        r.netbfr = 0;
        Stay(r, eNP);
        return false;
    }
    Netbfr b(r.netbfr);
    // A request with function 13 only asks for a ready modem. If the modem is active already, it
    // is answered with 0 and never reaches slot 3.
    if (b.function() == kCodeReady && ModemReady()) {
        Complete_Request(r.netbfr, 0);
        r.netbfr = 0;
        Stay(r, eNP);
        return false;
    }
    return true;
}

void Act_Dial(Run& r) {
    if (!Dial_Checks(r)) return;
    // The code is read first because Store_SiteRequest zeroes r.netbfr through the pointer; from
    // then on slot 3 owns the buffer.
    const uint16_t code = Netbfr(r.netbfr).function();
    P().line_state |= kLsSiteActive;
    Store_SiteRequest(&r.netbfr);
    if ((code == 1 || code == 11) && ModemReady())
        Stay(r, ePL);
    else
        r.event = eSP;
}

// Takes a dial while the port is in A or E. With an active modem, functions 1 and 11 are polled in
// the same run. Otherwise the modem machine is stopped and the state kept, so that later polls
// start it afresh with sub 1 for the new request.
void Act_DialReq(Run& r) {
    if (!Dial_Checks(r)) return;
    const uint16_t code = Netbfr(r.netbfr).function();
    P().line_state |= kLsSiteActive;
    Store_SiteRequest(&r.netbfr);
    if ((code == 1 || code == 11) && ModemReady()) {
        Stay(r, ePL);
        return;
    }
    P().request.user = 0;
    Site().sub = 1;
    Modem_st(kModemStop);
    // Slot 3 was filled above, so it is empty here only if that request has ended in the meantime;
    // a dial waiting in slot 2 then takes its place.
    if (P().requests[3] == 0 && P().requests[2] != 0) {
        P().line_state = kLsSiteActive;
        uint32_t deferred = P().requests[2];
        P().requests[2] = 0;
        Store_SiteRequest(&deferred);
    }
    Stay(r, eNP);
}

// A dial that comes while the old call is still ending in Q waits in slot 2 until Act_SetupAd
// takes it. There is room for one; a second is refused with kErrWrongState.
void Act_NrDial(Run& r) {
    if (P().requests[2] == 0) {
        P().requests[2] = r.netbfr;
        r.netbfr = 0;
        Stay(r, eNP);
        return;
    }
    Wrong_St(r);
}

// Begins a new round of the port: stops the three lower machines, takes over a dial waiting in
// slot 2 and sets up the line. The machines must be stopped first so that nothing of the last call
// works on the new request.
void Act_SetupAd(Run& r) {
    Port& p = P();
    Stop_Machines();
    if (!RequestActive() && p.requests[2] != 0) {
        // The waiting dial's script is loaded only now, because Run_Down frees the script of the
        // call before and Load_CallScript keeps whatever is still loaded.
        if (const uint16_t status = Load_CallScript(p.requests[2]); status != 0) {
            p.cause = status;
            Stay(r, eER);
            return;
        }
        p.line_state = kLsSiteActive;
        uint32_t deferred = p.requests[2];
        p.requests[2] = 0;
        Store_SiteRequest(&deferred);
    }
    p.line_speed = p.speed;
    Do_DevFct(5);
    // The started flag should be clear here, as Act_PollNet and Act_AbortNse drop it when a script
    // ends; if set, eBG logs the state. With a port script, eNP ends the run in A and the next
    // poll starts it. Without one, eDN goes straight on to E.
    if ((p.modem_options & kMoScriptStarted) != 0)
        r.event = eBG;
    else if (p.script != 0)
        r.event = eNP;
    else
        r.event = eDN;
}

void Act_PollNeg(Run& r) {
    SiteBlock& s = Site();
    const uint16_t got = Neg_st(s.sub, r.netbfr);
    // Neg_st has been given the buffer and answers for it, so the run must not complete it again.
    r.netbfr = 0;
    switch (got) {
        case 0:
            r.event = eDN;
            break;
        case 1:
            r.event = eNP;
            s.sub = 2;
            break;
        // Both 2 and a failure lead through aShutSub to Q; the difference is that eFL also makes
        // Run_Request set a cause if there is none.
        case 2:
            r.event = eML;
            s.sub = 1;
            break;
        default:
            r.event = eFL;
            s.sub = 1;
            break;
    }
}

void Act_PollMod(Run& r) {
    Port& p = P();
    SiteBlock& s = Site();
    if ((p.line_state & kLsSiteActive) != 0) Load_CallRequest();
    p.request.user = 0;
    // Only 0 (connected) and 1 (go on at the next poll, with sub 2) are told apart. Any other
    // result is a failure, and eFL in E runs the call down.
    const uint16_t got = Modem_st(s.sub);
    if (got == 0) {
        r.event = eDN;
        s.sub = 1;
    } else if (got == 1) {
        r.event = eNP;
        s.sub = 2;
    } else {
        r.event = eFL;
        s.sub = 1;
    }
    // A function 13 request ends when the modem is ready, not when a call is connected. The cause
    // is cleared first because Complete_SiteRequest reports it as the status, and answer_hold is
    // set 21000 ticks ahead.
    Netbfr b(p.requests[3]);
    if (ModemReady() && b.valid() && b.function() == kCodeReady) {
        p.line_state |= kLsKeepDevice;
        p.cause = 0;
        p.answer_hold = Now() + 21000;
        Complete_SiteRequest();
    }
}

// Whether the name exchange runs down already (a stop began it; its goodbye is on the way).
bool NamesRunningDown() {
    return P().product_mode != 0 && Proc().line != nullptr && Proc().line->io_mode == 5 &&
           Names().state == kNameRunDown;
}

void Act_PollNam(Run& r) {
    SiteBlock& s = Site();
    uint16_t got = 0;
    // A run-down under way is ticked on to its end, not stopped again: a second stop hangs up
    // at once and cuts off the goodbye. Its own timer bounds it.
    if (P().product_mode != 0)
        got = Name_st(s.sub == 3 && NamesRunningDown() ? 2 : s.sub);
    else
        got = s.sub == 3 ? 0 : 2;
    // Results 0 and failure take R to Q, and Q to the run-down. Result 1 takes a running port to Q
    // and then waits there. Result 2 keeps it in R and sets names_done, which makes the phone-call
    // record show success. Without a product_mode there are no names: a stop counts as 0 at once,
    // anything else as 2.
    switch (got) {
        case 0:
            r.event = eDN;
            s.sub = 1;
            break;
        case 1:
            r.event = eME;
            s.sub = 2;
            break;
        case 2:
            r.event = eML;
            s.sub = 2;
            s.names_done = 1;
            break;
        default:
            r.event = eFL;
            s.sub = 1;
            break;
    }
}

// The dialler gets its answer only here, when the negotiation is through. An answered call has no
// request in slot 3, so it only raises the port event.
void Act_DoneNeg(Run& r) {
    Port& p = P();
    if (p.requests[3] != 0) {
        p.cause = 0;
        // In loopback the request is reported as failed although the port runs, and the hang-up is
        // set three idle periods ahead.
        if (Flag(kLoopback)) {
            p.cause = kErrCallFailed;
            p.hangup_due = Now() + 3 * p.idle_hangup;
        }
        Complete_SiteRequest();
    }
    Port_Event(CORE_PORT_EVENT_RUNNING);
    r.event = eNP;
}

void Act_PortRun(Run& r) {
    Port& p = P();
    Netbfr b(r.netbfr);
    const uint16_t code = b.function();
    const uint8_t* core = CorePortBlock(p.core_port);
    // The reply below writes four bytes at 668 and at 672, so the payload must reach 676.
    if ((code == 1 || code == 11 || code == 13) && b.payload_size() >= 676 && core != nullptr) {
        const char* asked = reinterpret_cast<const char*>(b.payload()) + 156;
        const char* connected = reinterpret_cast<const char*>(core) + CORE_PORT_REMOTE;
        // A dial to the system already connected shares the line: it gets the speeds and the call
        // id of the running call. An empty name is ruled out first, since it would match a port
        // whose remote name is still empty.
        if (strnlen(asked, 255) != 0 && std::strncmp(asked, connected, 255) == 0) {
            uint8_t* d = b.payload();
            const uint32_t id = p.call_id;
            std::memcpy(d + 668, &p.line_speed, 4);
            std::memcpy(d + 672, &p.carrier_speed, 4);
            std::memcpy(d + 6, &id, 4);
            Set_SessionCallId(r.netbfr);
            Complete_Request(r.netbfr, 0);
            r.netbfr = 0;
            Stay(r, eNP);
            return;
        }
    }
    uint32_t flags = 0;
    if (b.payload_size() >= 6) std::memcpy(&flags, b.payload() + 2, 4);
    // Another system is wanted, so this call would have to end first. That is refused if bit 0x2
    // of the dial's flags is set, more than one session is active, there is no product_mode, or a
    // dial is waiting already.
    if ((flags & 0x2) != 0 || p.active_sessions > 1 || p.product_mode == 0 || p.requests[2] != 0) {
        Wrong_St(r);
        return;
    }
    p.requests[2] = r.netbfr;
    r.netbfr = 0;
    // Puts the hang-up time one tick in the past, so it is already due. The queued dial is taken
    // up when the machine has come round to Act_SetupAd.
    p.hangup_due = Now() - 1;
    if (Flag(kLogListen)) Trace("Queueing pending dial while in RUN state");
    r.master_poll = true;
    Stay(r, eNP);
}

void Act_KillAd(Run& r) {
    Port& p = P();
    Netbfr b(p.requests[3]);
    // A request still open when the call is torn down must not end with status 0. Function 10 is
    // the exception: for it a cause of 0 stands.
    if (b.valid() && b.function() != kCodeHangup && p.cause == 0) p.cause = kErrCallFailed;
    // The mask drops the two top bits before the comparison, so 0x4A08 also counts as kErrAborted
    // (0xA08).
    if ((p.modem_state & kMfAnswering) != 0 && (p.cause & 0x3FFF) != kErrAborted) {
        LogLine("%s", MessageText(kMsgAnswerFailed).c_str());
        LogLine("%s", MessageText(p.cause != 0 ? p.cause : kErrCallFailed).c_str());
    }
    r.event = eSP;
    Complete_SiteRequest();
}

// Runs the port's own script one step per poll. The first poll only calls Comm_Escape(8) and sets
// kMoScriptStarted; the following ones step the script. eNP keeps state A until the next poll, eDN
// goes on to E and eFL runs down.
void Act_PollNet(Run& r) {
    Port& p = P();
    if (p.script == 0) {
        p.modem_options &= ~kMoScriptStarted;
        r.event = eDN;
        return;
    }
    if ((p.modem_options & kMoScriptStarted) == 0) {
        Comm_Escape(8);
        p.modem_options |= kMoScriptStarted;
        r.event = eNP;
        return;
    }
    const uint16_t got = Script_Step(p.script, false);
    if (got == 0) {
        r.event = eNP;
        return;
    }
    if (got == 1) {
        r.event = eDN;
    } else {
        r.event = eFL;
        // An earlier cause is kept, as it is closer to the real reason than the general script
        // error.
        if (p.cause == 0) p.cause = kErrScript;
    }
    p.modem_options |= kMoReport;
    p.modem_options &= ~kMoScriptStarted;
}

void Act_AbortNse(Run& r) {
    Port& p = P();
    // The result is ignored: the script is over either way, and eFL leads from A to the run-down.
    if (p.script != 0) Script_Step(p.script, true);
    p.modem_options |= kMoReport;
    p.modem_options &= ~kMoScriptStarted;
    r.event = eFL;
    if (p.cause == 0) p.cause = kErrScript;
}

void Step(Run& r, uint8_t action, uint8_t state) {
    Port& p = P();
    switch (action) {
        case aNop:
            r.event = eET;
            break;
        case aBug:
            Log_MachineBug("Site_st", state, r.event);
            r.event = eET;
            break;
        case aDial:
            Act_Dial(r);
            break;
        case aNrDial:
            Act_NrDial(r);
            break;
        case aSetupAd:
            Act_SetupAd(r);
            break;
        case aWrongSt:
            Wrong_St(r);
            break;
        case aSetMode:
            // Sub 4 must be set before the poll, since Act_PollNeg passes sub on as the function
            // together with the request's buffer.
            Site().sub = 4;
            Act_PollNeg(r);
            break;
        case aPollNeg:
            Act_PollNeg(r);
            break;
        case aRunDown:
            Run_Down();
            // Each aRunDown cell leads to E, where eSP means aKillAd and then aSetupAd, so the
            // port is set up again within the same run.
            r.event = eSP;
            break;
        case aPollMod:
            Act_PollMod(r);
            break;
        case aPollNam:
            Act_PollNam(r);
            break;
        case aShutNeg:
            // ePL makes the same run poll the negotiation with 3, its stop, instead of waiting for
            // the next poll.
            Site().sub = 3;
            r.event = ePL;
            break;
        case aShutSub:
            // From here on, the call id given to the sessions of this call no longer equals the
            // port's. Sub 3 makes the next poll in Q stop the name exchange.
            ++p.call_id;
            p.line_state &= static_cast<uint16_t>(~kLsRunning);
            Site().sub = 3;
            r.event = eNP;
            break;
        case aDoneNeg:
            Act_DoneNeg(r);
            break;
        case aPortRun:
            Act_PortRun(r);
            break;
        case aKillAd:
            Act_KillAd(r);
            break;
        case aPollNet:
            Act_PollNet(r);
            break;
        case aAbortNse:
            Act_AbortNse(r);
            break;
        case aDialReq:
            Act_DialReq(r);
            break;
        default:
            Log_UnknownAction("Site_st", action, r.event, state);
            r.event = eET;
            break;
    }
}

// Runs the machine from a request's first event.
void Run_Request(uint16_t function, uint32_t netbfr, bool* master_poll) {
    Port& p = P();
    SiteBlock& s = Site();
    Run r;
    r.netbfr = netbfr;
    switch (function) {
        case kSiteInit:
            s.state = kSiteI;
            p.modem.state = kMsI;
            r.event = eSP;
            break;
        case kSiteDial:
            r.event = eDL;
            break;
        case kSiteSetMode:
            r.event = eSM;
            break;
        case kSitePoll:
            r.event = ePL;
            break;
        case kSiteCarrierLost:
            Reset_XPC("Abort or stop site state machine", 0);
            // eDW does what the state needs: nothing in I, aborting the script in A, a run-down in
            // E, stopping the negotiation in N and the names in R and Q.
            r.event = eDW;
            break;
        case kSiteStop:
            // The stop is answered at once; its sender does not wait for the line to go down.
            if (r.netbfr != 0) Complete_Request(r.netbfr, 0);
            r.netbfr = 0;
            // A run-down the name exchange has begun (the idle hang-up after the last session,
            // say) goes on: stopping the names again would hang up at once and cut off the
            // goodbye on its way. Its own timer still bounds it.
            if (NamesRunningDown()) {
                r.event = ePL;
                break;
            }
            // Only result 4 takes the line down here, through eDW. Any other result leaves the end
            // to the polls.
            if (Name_st(3) == 4) {
                p.modem_options |= kMoHangupAsked;
                Reset_XPC("Abort or stop site state machine", 0);
                r.event = eDW;
            } else {
                r.event = ePL;
            }
            break;
        case kSiteAbort:
            // The cause must be set first, because Complete_SiteRequest reports it to the waiting
            // dialler.
            p.cause = kErrAborted;
            p.modem_options |= kMoReport;
            if (p.requests[3] != 0) {
                // Without kMoCall, and unless kMoAnswered is set, Run_Down writes no phone-call
                // record for the aborted dial.
                p.modem_options &= ~kMoCall;
                Complete_SiteRequest();
            }
            Complete_IO(&p.requests[2], kErrAborted);
            if (r.netbfr != 0) Complete_Request(r.netbfr, 0);
            r.netbfr = 0;
            Reset_XPC("Abort or stop site state machine", 0);
            r.event = eDW;
            break;
        default:
            if (r.netbfr != 0) Complete_Request(r.netbfr, kErrWrongState);
            return;
    }
    for (int steps = 0; r.event != eET; ++steps) {
        // Forces the end of a run that finds no eET. With a pause of 2 s from the 60th step on,
        // about 100 pauses or 200 s have passed by then. The request is answered and E is set, so
        // the next poll starts from the modem.
        if (steps >= kRunawaySteps) {
            Log_MachineBug("Site_st", s.state, r.event);
            if (p.cause == 0) p.cause = kErrCallFailed;
            Complete_SiteRequest();
            Reset_XPC("Abort or stop site state machine", 0);
            s.state = kSiteE;
            break;
        }
        // p and s point into the port, so neither may be used once the port has gone.
        if (!Guard_Runaway("SITE_ST", steps)) return;
        // Keeps the lookup inside the table: an event above eBG is handled as eBG, and a state of
        // 6 or more as I.
        const uint16_t event = r.event > eBG ? uint16_t{eBG} : r.event;
        const uint8_t state = s.state < 6 ? s.state : uint8_t{kSiteI};
        const Cell cell = kTable[event][state];
        if (Settings().display_site != 0) {
            const uint32_t due = p.hangup_due;
            // The signed difference stays right when the tick counter wraps: due 100 with Now() at
            // 0xFFFFFF9C gives 200, shown as h=2.
            Trace("SITE_ST: SEA= %c, %s, %-8s, bReq=%x, fc=%d, fl=%4x, h=%d, HD=%lx DT=%lx",
                  kStateLetters[state], kEventNames[event],
                  cell.action < 20 ? kActionNames[cell.action] : "?", p.requests[3], function,
                  p.line_state, static_cast<int>(static_cast<int32_t>(due - Now()) / 100),
                  static_cast<unsigned long>(due), static_cast<unsigned long>(Now()));
            Netbfr b(p.requests[3]);
            if (Settings().display_netbfr != 0 && b.valid() && b.payload_size() >= 6) {
                uint32_t flags = 0;
                std::memcpy(&flags, b.payload() + 2, 4);
                Trace("SITE_ST: DialParam.fVorlinMode %x,%x", flags & 1, b.flags());
            }
        }
        r.event = event;
        r.keep = false;
        Step(r, cell.action, state);
        if (!r.keep) s.state = cell.next;
        // Ensures that a failure never leaves cause 0, which would be reported as success.
        if (r.event == eFL && p.cause == 0) p.cause = kErrCallFailed;
    }
    // A buffer no action took is not left hanging.
    if (r.netbfr != 0) Complete_Request(r.netbfr, kErrWrongState);
    if (r.master_poll) *master_poll = true;
}

}  // namespace

// Queues each request and, if this caller is the device owner, runs the queue in order; otherwise
// the block waits for the owner's next call. A result of 1 says nothing about the outcome: it also
// comes back without a port or memory, when the buffer itself is completed with kErrNotYet.
uint16_t Site_st(uint16_t function, uint32_t netbfr) {
    Port* port = Proc().port;
    if (port == nullptr) {
        if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
        return 1;
    }
    if (function > kSiteAbort) {
        LogLine("Bad arg to Site_state");
        if (netbfr != 0) Complete_Request(netbfr, kErrWrongState);
        return 4;
    }
    const uint32_t request = Proc().pool->Alloc(18);
    if (request == 0) {
        if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
        return 1;
    }
    CountBlock(kPoolRequest, 1, 18);
    uint8_t* block = Proc().pool->Ptr(request);
    // The block holds the function at byte 12 and the buffer handle at 14, which makes 18 bytes;
    // the loop below reads them back from the same places.
    std::memcpy(block + 12, &function, 2);
    std::memcpy(block + 14, &netbfr, 4);
    Proc().pool->ListAppend(&port->site_requests, request);
    if (!IsDeviceOwner()) return 1;
    Sds* sds = Proc().sds;
    ++sds->site_depth;
    sds->tick = Now();
    // Run_Down gives the record away, so a new one is made here ahead of the next call. If that
    // fails, the field stays 0 and the next call tries again.
    if (port->phone_record == 0) {
        CorePool* pool = nullptr;
        CoreNetbfrPool(&pool);
        uint32_t record = 0;
        if (CorePoolAlloc(pool, CORE_PHONE_CALL_SIZE, &record) == 0) port->phone_record = record;
    }
    bool master_poll = false;
    // At most 64 requests are run per call; the rest stay queued for the next one.
    for (int guard = 0; guard < 64 && port->site_requests.first != 0; ++guard) {
        const uint32_t next = port->site_requests.first;
        uint8_t* b = Proc().pool->Ptr(next);
        uint16_t f = 0;
        uint32_t buffer = 0;
        if (b != nullptr) {
            std::memcpy(&f, b + 12, 2);
            std::memcpy(&buffer, b + 14, 4);
        }
        // The block leaves the list before it is run, so a Site_st call made during the run cannot
        // take it again.
        Proc().pool->ListRemove(&port->site_requests, next);
        Proc().pool->Free(next);
        CountBlock(kPoolRequest, -1, -18);
        Run_Request(f, buffer, &master_poll);
        // The port may have gone during the run, so it is read again before the list is touched.
        port = Proc().port;
        if (port == nullptr) break;
    }
    if (port != nullptr) {
        const uint8_t state = Site().state;
        uint8_t* core = CorePortBlock(port->core_port);
        // With no request and no answering modem, the remote name is cleared up to state E but
        // kept from N on. A busy port without a name shows " ... " until the real one is known.
        const bool quiet = port->requests[3] == 0 && (port->modem_state & kMfAnswering) == 0;
        if (core != nullptr) {
            char* remote = reinterpret_cast<char*>(core) + CORE_PORT_REMOTE;
            if (quiet && state <= kSiteE)
                remote[0] = '\0';
            else if (!quiet && remote[0] == '\0')
                std::strcpy(remote, " ... ");
        }
        if (state >= kSiteN)
            port->state_flags |= kPsWorkPending;
        else
            port->state_flags &= static_cast<uint16_t>(~kPsWorkPending);
    }
    --sds->site_depth;
    (void)master_poll;  // the daemon's pulse runs the master poll at once for a queued dial
    return 1;
}

uint16_t Site_state_init() {
    GetDebugVariables(true);
    Reset_XPC("Initializing site state machine", 0);
    // Turns the 1 of Site_st into 0 for success. It means that the start was accepted, not that
    // the modem is ready.
    return Site_st(kSiteInit, 0) == 1 ? 0 : 1;
}

}  // namespace xpc
