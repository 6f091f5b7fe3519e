// The modem machine: a table of 10 events by 8 states whose actions reset the line, escape to
// the modem's command mode, run the initialisation and identification commands, wait for a
// ring or dial, and connect.
#include <cstring>
#include <string>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "modem/modem.h"
#include "modem/modem_files.h"
#include "modem/responses.h"
#include "requests/netbfr.h"
#include "vlcore/network.h"
#include "vlcore/timedate.h"
#include "xpc_internal.h"

namespace xpc {

// The next command of the sequence after a response code: 1 (a command is in the buffer, or
// nothing to send yet), 0 (complete) or 3 (failed).
uint16_t Next_InitCommand(uint16_t code);

namespace {

enum Action : uint8_t {
    aNop,
    aBug,
    aInit,
    aEsc,
    aEscDone,
    aQDone,
    aDialAwr,
    aRing,
    aChkAd,
    aCarrier,
    aDone,
    aTimeout,
    aFatal,
    aCarTime,
    aReset
};
constexpr const char* kActionNames[15] = {"NOP",    "Bug",      "Init",  "ESC",      "ESC Done",
                                          "Q Done", "Dial/AWR", "Ring",  "CHK A/D",  "Carrier",
                                          "Done",   "Timeout",  "Fatal", "Car Time", "Reset"};
constexpr const char* kEventNames[10] = {"ET", "NP", "SP", "ST", "TK",
                                         "RG", "AE", "TT", "ER", "BG"};
constexpr char kStateLetters[] = "IREPQDCB?";

struct Cell {
    uint8_t action;
    int8_t next;  // -1: the state stays
};
constexpr int8_t S = -1;
// Rows: events 0 to 9; columns: states I R E P Q D C B.
constexpr Cell kTable[10][8] = {
    {{aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}},
    {{aNop, kMsI},
     {aNop, kMsR},
     {aNop, kMsE},
     {aNop, kMsP},
     {aNop, kMsQ},
     {aNop, kMsD},
     {aNop, kMsC},
     {aNop, kMsB}},
    {{aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI},
     {aDone, kMsI}},
    {{aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR},
     {aInit, kMsR}},
    {{aFatal, kMsI},
     {aReset, kMsE},
     {aEsc, kMsP},
     {aEscDone, kMsQ},
     {aQDone, kMsD},
     {aDialAwr, kMsC},
     {aChkAd, kMsC},
     {aCarrier, kMsB}},
    {{aBug, S},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aRing, kMsC},
     {aNop, kMsC},
     {aBug, S}},
    {{aBug, S},
     {aBug, S},
     {aBug, S},
     {aNop, kMsD},
     {aBug, S},
     {aNop, kMsB},
     {aNop, kMsB},
     {aBug, S}},
    {{aNop, kMsI},
     {aNop, kMsI},
     {aNop, kMsI},
     {aTimeout, kMsI},
     {aInit, kMsR},
     {aTimeout, kMsI},
     {aCarTime, kMsI},
     {aTimeout, kMsI}},
    {{aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI},
     {aFatal, kMsI}},
    {{aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}, {aBug, S}},
};

// One run of the machine.
struct Run {
    // Fed back into the table after each action; 0 ends the pass. Actions that must wait for the
    // next poll set 1, whose row runs Act_Nop and so turns it into 0.
    uint16_t event = 0;
    bool keep = false;     // the action keeps the state
    uint16_t result = 1;   // of Modem_st
    uint16_t pending = 0;  // the error message the run met
};

Port& P() {
    return *Proc().port;
}
ModemRun& M() {
    return Proc().port->modem;
}

void TakeTime(uint8_t out[8]) {
    TIMEDATE now{};
    CoreTimeNow(&now);
    std::memcpy(out, &now, 8);
}

// Cancels the state change of the current cell for this one action, since Modem_st clears keep
// before the next. With event 1 the state is simply tried again on a later poll; with event 8 the
// next cell is aFatal, which does move to I.
void Stay(Run& r, uint16_t event) {
    r.event = event;
    r.keep = true;
}

// The error of a response code: its message, then event 8.
void Error_Texts(Run& r, uint16_t code) {
    uint16_t id = kMsgModemFailed;
    switch (code) {
        case 4:
            id = kMsgModemError;
            break;
        case 5:
            id = kMsgBusy;
            break;
        case 6:
            id = kMsgNoDialTone;
            break;
        case 7:
            id = kMsgNoCarrier;
            break;
        case 8:
            id = kMsgNoAnswer;
            break;
        default:
            break;
    }
    r.pending = id;
    if (Settings().show_error_port != 0) LogLine("%s", MessageText(id).c_str());
    if ((P().modem_state & kMfAnswering) != 0) {
        P().modem_state &= static_cast<uint16_t>(~kMfAnswering);
        if (Settings().log_port != 0 || Settings().log_crc != 0)
            LogLine("%s %s", MessageText(P().msg_ids[2]).c_str(), MessageText(id).c_str());
    }
    r.event = 8;
}

// Sends the command buffer (with or without CR): event 1, or 8 when it cannot.
void Send_Step(Run& r, bool add_cr, bool trace = true) {
    // Replies to an earlier command must go first, or the next ModemRead could take one of them as
    // the answer to this command.
    Flush_ModemInput();
    if (CommandBuffer()[0] == '\0') {
        if (r.pending == 0) r.pending = kMsgModemFailed;
        r.event = 8;
        return;
    }
    const uint16_t status = ModemSend(add_cr, trace);
    if (status == 0) {
        r.event = 1;
        return;
    }
    if (Settings().log_port > 1) LogLine("Modem_state(6): ModemSend failed (%d) - FLAKY", status);
    r.pending = kMsgSendFailed;
    r.event = 8;
}

// Gives up after a silent wait. The message is the dial one once Dial_Next has set kMfCommandSent,
// and the modem one before that.
void Act_Timeout(Run& r) {
    const uint16_t id = (P().modem_state & kMfCommandSent) != 0 ? kMsgDialTimeout : kMsgModemSilent;
    r.pending = id;
    if (Settings().show_error_port != 0) LogLine("%s", MessageText(id).c_str());
    Stay(r, 8);
}

// Reads the attributes, chooses the speed for this try and goes on to Act_Reset with event 4. It
// also runs from state Q on event 7, so one start can try several speeds; speed_index and two
// flags carry the position from try to try.
void Act_Init(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    if ((p.modem_options & kMoSequenceFailed) == 0) SetCoreInUse(false);
    m.phase = 0;  // the first file's attributes
    m.answer_mode = static_cast<uint16_t>(Get_Attribute(4));
    if (m.answer_mode == 1 || m.answer_mode == 2)
        p.modem_state |= kMfFixedAnswer;
    else
        p.modem_state &= static_cast<uint16_t>(~kMfFixedAnswer);
    m.fixed_speed = static_cast<uint32_t>(Get_Attribute(3));
    // The value is stored times 100 in 16 bits: the largest accepted, 599, gives 59900, while 656
    // would no longer fit. Anything outside 1 to 599 leaves the timer as it was.
    if (const int32_t rexmt = Get_Attribute(13); rexmt > 0 && rexmt < 600)
        Proc().sds->rexmt_timer = static_cast<uint16_t>(rexmt * 100);
    if (Get_Attribute(5) != 0)
        Proc().line->modem_lines |= kKeepDtr;
    else
        Proc().line->modem_lines &= ~kKeepDtr;
    const int32_t settle = Get_Attribute(6);
    m.settle = settle > 0 ? static_cast<uint32_t>(settle) : 10;
    if (p.speed == 0) p.speed = 230400;
    const auto max_attr = static_cast<uint32_t>(Get_Attribute(2));
    const uint32_t port_speed = p.speed;
    // The lower of the attribute and the port speed, where attribute 0 sets no limit: 57600 on a
    // 115200 port gives 57600, and 0 gives 115200. SpeedOf(max_index) then caps the result.
    uint32_t limit = max_attr != 0 && max_attr <= port_speed ? max_attr : port_speed;
    if (limit > SpeedOf(m.max_index)) limit = SpeedOf(m.max_index);
    m.limit = limit;
    Init_CallParams();
    // Only these five flags outlive a new pass through here. The speed search needs kMfCycling and
    // kMfAllSpeeds to go on from its last try, while kMfRetried and kMfCommandSent must begin
    // clear.
    p.modem_state &= kMfGuardWait | kMfCycling | kMfEscape | kMfAllSpeeds | kMfFixedAnswer;
    p.modem_options &= ~kMoHangupAsked;
    m.phase = m.index = 0;
    uint32_t speed = 0;
    if ((p.modem_state & kMfFixedAnswer) != 0) {
        speed = limit;
        if (Get_Attribute(12) == 0) p.modem_state |= kMfEscape;
    } else if ((p.modem_options & kMoKeepSpeed) != 0) {
        speed = p.line_speed;
        p.modem_options &= ~(kMoKeepSpeed | kMoHangupAsked);
        p.modem_state |= kMfEscape;
    } else {
        // The search starts at the last index within the limit, then wraps to 0 and climbs. With
        // speeds that rise by index and a limit that admits index 7 but not 8, the tries are 7,
        // then 0 to 7, and the call after that gives up.
        if ((p.modem_state & kMfCycling) == 0) {
            p.modem_state |= kMfCycling;
            uint16_t index = 0;
            for (uint16_t i = 1; i <= m.max_index; ++i)
                if (SpeedOf(i) <= limit) index = i;
            m.speed_index = index != 0 ? index : 1;
        } else {
            ++m.speed_index;
            if (m.speed_index > m.max_index || m.fixed_speed != 0 ||
                SpeedOf(m.speed_index) > limit) {
                m.speed_index = 0;
                if ((p.modem_state & kMfAllSpeeds) != 0) {
                    // The backoff grows only while no request is queued. Act_Reset turns it into
                    // backoff * 100 + 110 ticks, so at the cap of 60 the wait is 6110.
                    const bool waiting = p.requests[2] != 0 || p.requests[3] != 0;
                    if (waiting)
                        m.backoff = 0;
                    else if (m.backoff < 60)
                        ++m.backoff;
                    p.modem_options |= kMoReport;
                    Comm_Close();
                    const uint16_t status = Comm_Open();
                    if (status == 0) {
                        p.modem_state &= static_cast<uint16_t>(~kMfAllSpeeds);
                        Act_Timeout(r);
                    } else {
                        r.pending = status;
                        Stay(r, 8);
                    }
                    return;
                }
                p.modem_state |= kMfAllSpeeds | kMfEscape;
            }
        }
        speed = SpeedOf(m.speed_index);
    }
    if (m.fixed_speed != 0) speed = m.fixed_speed;
    Set_Speed(speed);
    Reset_XPC("Modem init sequence", 0);
    r.event = 4;
}

void Act_Reset(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    // Until the guard time is over the state stays R, so a later poll comes back to this test
    // before the line is touched. A dtr_guard of 0 means that no wait is pending.
    if (p.dtr_guard != 0 && !TickReached(Now(), p.dtr_guard)) {
        Stay(r, 1);
        return;
    }
    p.dtr_guard = 0;
    if (Settings().show_flags > 1) Trace("Modem_state: done waiting for DTR drop");
    Do_DevFct(5);
    DeviceRequest& q = p.request;
    q.param1 = 2;
    q.length = 0;
    Do_DevFct(1);
    Do_DevFct(8);
    // With an escape to send, the wait grows with backoff: 110 ticks at 0, 410 at 3. A configured
    // guard_time replaces either value; 2000 becomes 200.
    uint32_t wait = (p.modem_state & kMfEscape) != 0 ? uint32_t{m.backoff} * 100 + 110 : 102;
    if (Settings().guard_time != 0) wait = uint32_t{Settings().guard_time} * 100 / 1000;
    Set_ModemTimer(wait, 1);
    r.event = 1;
}

// When an escape is asked for, sends command slot 0 without a CR and leaves the rest to the next
// poll. Otherwise event 4 runs Act_EscDone at once. Clearing last_code keeps the connect code of
// an earlier run from reaching Act_Ring.
void Act_Esc(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    if (Settings().show_error_port > 1) {
        Do_DevFct(13);
        if (p.request.param1 != 0) LogLine("Pre-Escape: Carrier is UP!");
    }
    m.phase = m.index = m.last_code = 0;
    Get_Command(0, 0);
    if ((p.modem_state & kMfEscape) != 0) {
        // Makes the first poll after the suspension suspend for another 110 ticks, so that no
        // command follows the escape too closely.
        p.modem_state |= kMfGuardWait;
        Set_ModemTimer(1, 820);
        Send_Step(r, false);
        return;
    }
    r.event = 4;
}

void Act_EscDone(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    m.carrier_usable = Get_Attribute(12) != 0 ? 1 : 0;
    // With attribute 11 set, or answer mode 1 or 2, no initialisation commands are sent and the
    // machine goes straight to waiting for a call.
    if (Get_Attribute(11) == 0 && (p.modem_state & kMfFixedAnswer) == 0) {
        m.phase = kPhInit;
        m.index = 0;
        Get_Command(1, 0);
        const uint16_t first = Settings().first_response;
        Set_ModemTimer(0, first != 0 ? uint32_t{first} : 320);
        Send_Step(r, true);
        return;
    }
    p.modem_state |= kMfActive;
    p.modem_options &= ~kMoSequenceFailed;
    SetCoreInUse(false);
    Proc().line->modem_lines &= ~kModemHoldsDevice;
    // Without Stay the cell would move to Q first, where event 6 is a bug.
    Stay(r, 6);  // the table takes P to D
}

// Waits for the reply to the last command and lets Next_InitCommand choose the next one, staying
// in Q until the sequence is complete. ModemRead gives 0 with a code, 1 when there is no reply yet
// and more than 1 on an error.
void Act_QDone(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    uint16_t code = 0;
    const uint16_t read = ModemRead(&code);
    if (read > 1) {
        r.pending = kMsgModemFailed;
        Stay(r, 8);
        return;
    }
    if (read == 1) {
        if (!TimeoutPassed()) {
            Stay(r, 1);
            return;
        }
        // Silence means something different in each phase. During identification it becomes a code
        // that leads to the next query, and in the pre-setup phase it counts as success. Elsewhere
        // event 7 restarts Act_Init at the next speed while a search is on, and otherwise the run
        // fails.
        if (m.phase == kPhIdentify) {
            Flush_ModemInput();
            code = kRcSilent;
        } else if (m.phase == kPhPreSetup) {
            Flush_ModemInput();
            code = kRcOk;
        } else if ((p.modem_state & kMfCycling) != 0) {
            Stay(r, 7);
            return;
        } else {
            Act_Timeout(r);
            return;
        }
    }
    switch (Next_InitCommand(code)) {
        case 0:
            m.backoff = 0;
            SetCoreInUse(false);
            p.modem_state |= kMfActive;
            p.modem_options &= ~kMoSequenceFailed;
            p.modem_state &= static_cast<uint16_t>(~(kMfGuardWait | kMfCycling | kMfEscape));
            r.event = 4;
            return;
        case 1:
            // Next_InitCommand empties the buffer on entry, so after an unmatched line nothing is
            // sent and the timer already running still counts.
            if (CommandBuffer()[0] != '\0') {
                Set_ModemTimer(0, 820);
                Send_Step(r, true);
                r.keep = true;
                return;
            }
            Stay(r, 1);
            return;
        default:
            Error_Texts(r, code);
            r.keep = true;
            return;
    }
}

// Whether the modem is told to dial or answer now (option bits 0x4 and 0x8).
bool CallAsked() {
    return (P().modem_options & (kMoDial | kMoAnswer)) != 0;
}

void Begin_Call() {
    Port& p = P();
    p.modem_options |= kMoCall;
    p.modem_options &= ~kMoAnswered;
    TakeTime(p.call_start);
    M().phase = kPhDial;
    M().index = 0;
}

// Phase 9 after a success: the next pre-dial command, then the dial or answer command.
void Dial_Next(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    // Each success brings Act_DialAwr back here, and keep holds the state at D meanwhile. With two
    // commands in slot 13, indexes 0 and 1 are sent in turn; the third call finds none and goes on
    // to the dial command.
    if ((p.modem_options & kMoDial) != 0 && Get_Command(13, m.index)) {
        ++m.index;
        Set_ModemTimer(0, 820);
        Send_Step(r, true);
        r.keep = true;
        return;
    }
    if (Settings().display_modem != 0)
        Trace("Dial Wait Timers: PI=%lx  Modem=%lx", static_cast<unsigned long>(p.dial_wait),
              static_cast<unsigned long>(p.dial_wait_cfg));
    Set_ModemTimer(0, p.dial_wait);
    TakeTime(p.call_start);
    p.modem_state |= kMfCommandSent;
    const std::string command =
        Build_DialCommand(ModemFileIndex(true), (p.modem_options & kMoDial) != 0,
                          p.dial_prefix != 0, p.dial_number, p.dial_suffix);
    std::snprintf(CommandBuffer(), 257, "%s", command.c_str());
    Hold_DTR();
    p.modem_options |= kMoRaisedDtr;
    // With answer mode 2 or more and carrier detection in use, the command stays unsent: DTR is
    // raised, and Act_ChkAd waits for the carrier in state C.
    if (m.answer_mode >= 2 && m.carrier_detect != 0) {
        r.event = 1;
        return;
    }
    Send_Step(r, true);
}

// Serves state D in three steps: it prepares flow control and carrier detection, waits for a ring
// or a call request, and collects the replies to the pre-dial commands. The phase tells them
// apart, so kPhWaitRing must stay above the initialisation phases.
void Act_DialAwr(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    if (m.phase < kPhWaitRing) {
        uint16_t core_flags = 0;
        if (const uint8_t* core = CorePortBlock(p.core_port); core != nullptr)
            std::memcpy(&core_flags, core + CORE_PORT_FLAGS, 2);
        if ((core_flags & 0x4) != 0) {
            if (Settings().show_script != 0) Trace("Enabling Rts/Cts");
            p.rts_cts = 1;
            Do_DevFct(5);
        }
        m.carrier_detect = m.carrier_usable;
        if (m.carrier_detect != 0) Do_DevFct(6);
        p.modem_options |= kMoReport;
        Port_Event(4);
        if (!CallAsked()) {
            m.phase = kPhWaitRing;
            Set_ModemTimer(0, 360000);
            Stay(r, 1);
            return;
        }
        Begin_Call();
        Dial_Next(r);
        return;
    }
    if (m.phase == kPhWaitRing && CallAsked()) {
        Begin_Call();
        Dial_Next(r);
        return;
    }
    uint16_t code = 0;
    const uint16_t read = ModemRead(&code);
    if (read > 1) {
        r.pending = kMsgModemFailed;
        Stay(r, 8);
        return;
    }
    if (read == 1) {
        if (TimeoutPassed()) {
            Act_Timeout(r);
            return;
        }
        bool carrier = false;
        if (m.phase == kPhWaitRing && Get_Attribute(10) != 0) {
            Do_DevFct(13);
            carrier = p.request.param1 != 0;
        }
        // Answer mode 1 does not wait for a reply: a poll that finds none counts as success, so
        // the pre-dial commands follow one another.
        if (m.phase == kPhDial && m.answer_mode == 1) {
            code = kRcOk;
        } else if (carrier) {
            code = kRcConnect;
        } else {
            Stay(r, 1);
            return;
        }
    }
    SetCoreInUse(true);
    if (m.phase == kPhWaitRing) {
        // A ring is taken up only when a listen is pending. Event 5 is dispatched after this
        // function returns, so last_code, set below, is already in place when Act_Ring tests it
        // for a connect.
        if (code == kRcRing)
            Stay(r, p.pending_listens != 0 ? 5 : 1);
        else if (code == kRcConnect)
            Stay(r, 5);
        else if (code == kRcUnmatched || (p.modem_state & kMfFixedAnswer) != 0)
            Stay(r, 1);
        else
            Error_Texts(r, code);
        m.last_code = code;
        return;
    }
    if (code == kRcUnmatched) {
        Stay(r, 1);
        return;
    }
    if (code != kRcOk) {
        Error_Texts(r, code);
        return;
    }
    Dial_Next(r);
}

// Common end of a dialled and an answered call, reached through Act_ChkAd or Act_Ring. Event 6
// moves the state from C to B, where the next poll that gets through runs Act_Carrier.
void Connected(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    p.kept_speed[0] = p.connect_speed;
    p.kept_speed[1] = p.carrier_speed;
    p.modem_options |= kMoConnected | kMoReport;
    m.call_word |= 0x1;
    // The outcome of this send is not used: event 6 below replaces the event it sets, so the call
    // counts as connected even if the command fails.
    if (m.answer_mode == 2 && Get_Command(17, 0)) Send_Step(r, true);
    // The lower of the two speeds, or the line speed when the carrier speed is 0: a line at 38400
    // with carrier 14400 shows 14400.
    const uint32_t shown = p.carrier_speed == 0 || p.line_speed < p.carrier_speed
                               ? uint32_t{p.line_speed}
                               : uint32_t{p.carrier_speed};
    Signal_Text("%lu %s", static_cast<unsigned long>(shown), MessageText(kMsgConnected).c_str());
    p.cause = 0;
    p.line_state |= kLsConnected;
    Set_ModemTimer(p.calling_end == 0 ? 120 : 220, 1);
    r.event = 6;
}

// Marks the call as incoming, then has three ways on. A connect already reported goes to
// Connected, answer mode 1 leaves the connection to Act_ChkAd on the next poll, and otherwise the
// slot 17 command is sent and its result awaited in C.
void Act_Ring(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    p.modem_options |= kMoRaisedDtr;
    std::memset(p.negotiation + 3, 0, 4);  // the call script handle of the negotiation block
    SetCoreInUse(true);
    p.calling_end = 0;
    p.modem_state |= kMfAnswering;
    // If this stayed set, Act_Timeout would report an unanswered ring as a dial timeout.
    p.modem_state &= static_cast<uint16_t>(~kMfCommandSent);
    p.modem_options &= ~(kMoDial | kMoAnswer | kMoCall);
    p.modem_options |= kMoAnswered;
    TakeTime(p.call_start);
    if (m.last_code == kRcConnect) {
        Connected(r);
        return;
    }
    if (m.answer_mode != 1) {
        Get_Command(17, 0);
        Set_ModemTimer(0, 4500);
        Hold_DTR();
        Send_Step(r, true);
        return;
    }
    r.event = 1;
}

// Waits in state C for the call to come up. The carrier signal is tested before any reply is read,
// so a connection can be found without a connect line.
void Act_ChkAd(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    bool connect = m.answer_mode == 1;
    if (!connect && m.carrier_detect != 0) {
        Do_DevFct(13);
        connect = p.request.param1 != 0;
    }
    if (connect) {
        Connected(r);
        return;
    }
    uint16_t code = 0;
    const uint16_t read = ModemRead(&code);
    if (read > 1) {
        r.pending = kMsgModemFailed;
        r.event = 8;
        return;
    }
    if (read == 1) {
        if (TimeoutPassed())
            Act_Timeout(r);
        else
            r.event = 1;
        return;
    }
    switch (code) {
        case kRcOk:
        case 3:
        case kRcUnmatched:
            r.event = 1;
            return;
        case kRcRing:
            // Event 5 runs Act_Nop in state C, so the wait goes on either way.
            r.event = (p.modem_state & kMfAnswering) != 0 ? 1 : 5;
            return;
        case kRcConnect:
            Connected(r);
            return;
        case 4:
        case 6:
        case 7:
            SetCoreInUse(false);
            Error_Texts(r, code);
            return;
        default:
            Error_Texts(r, code);
            return;
    }
}

// Ends a successful run: event 2 leads to aDone, and the same Modem_st call returns 0. With
// spin_bytes set it sends filler instead and stays in B, so later polls repeat it.
void Act_Carrier(Run& r) {
    Port& p = P();
    ModemRun& m = M();
    p.modem_state |= kMfCarrier;
    if (m.carrier_detect == 0) Do_DevFct(6);
    p.hangup_due = Now() + 24000;
    const uint16_t spin = Settings().spin_bytes;
    if (spin != 0) {
        Flush_ModemInput();
        char* c = CommandBuffer();
        const uint16_t n = spin < 256 ? spin : 256;
        std::memset(c, static_cast<uint8_t>('0' + p.port_number), n);
        c[n] = '\0';
        Send_Step(r, false);
        r.event = 1;
        return;
    }
    if ((p.modem_state & kMfAnswering) != 0) {
        std::snprintf(CommandBuffer(), 257, " \b");
        // A Run of its own takes the event and error of this send, so a failure cannot disturb the
        // connected call.
        Run quiet;
        Send_Step(quiet, false, false);
    }
    r.event = 2;
}

// The first cause stays: an error already in cause is not replaced. Event 1 then ends the pass in
// state I, and Modem_st returns 3.
void Act_Fatal(Run& r) {
    Port& p = P();
    r.result = 3;
    const uint16_t error = r.pending != 0 ? r.pending : kMsgModemFailed;
    if (p.cause == 0) p.cause = error;
    p.modem_options |= kMoReport;
    r.event = 1;
}

void Act_Nop(Run& r) {
    r.event = 0;
}

void Step(Run& r, uint8_t action) {
    switch (action) {
        case aNop:
            Act_Nop(r);
            break;
        case aBug:
            LogLine("Bug in Modem_st: State = %3d, Event = %3d", M().state, r.event);
            r.event = 0;
            break;
        case aInit:
            Act_Init(r);
            break;
        case aEsc:
            Act_Esc(r);
            break;
        case aEscDone:
            Act_EscDone(r);
            break;
        case aQDone:
            Act_QDone(r);
            break;
        case aDialAwr:
            Act_DialAwr(r);
            break;
        case aRing:
            Act_Ring(r);
            break;
        case aChkAd:
            Act_ChkAd(r);
            break;
        case aCarrier:
            Act_Carrier(r);
            break;
        case aDone:
            Free_ResponseBuffer();
            r.result = 0;
            r.event = 1;
            break;
        case aTimeout:
            Act_Timeout(r);
            break;
        case aFatal:
            Act_Fatal(r);
            break;
        case aCarTime:
            r.pending = P().calling_end == 0 ? kMsgNoCarrier : kMsgNoConnect;
            r.event = 8;
            break;
        case aReset:
            Act_Reset(r);
            break;
        default:
            LogLine("Bug in Modem_st, action=%X, event=%X, state=%X\n", action, r.event, M().state);
            r.event = 0;
            break;
    }
}

}  // namespace

namespace {

uint16_t Begin_Phase(uint16_t phase);

uint16_t Begin_Final() {
    ModemRun& m = M();
    m.phase = kPhFinal;
    m.index = 0;
    uint16_t core_flags = 0;
    if (const uint8_t* core = CorePortBlock(P().core_port); core != nullptr)
        std::memcpy(&core_flags, core + CORE_PORT_FLAGS, 2);
    // Act_DialAwr enables RTS/CTS by the same flag, so the modem's final commands and the port
    // agree. Without a command in the chosen slot the sequence is complete.
    return Get_Command((core_flags & 0x4) != 0 ? 5 : 4, 0) ? 1 : 0;
}

// Sends one command, that of the highest level that has one, searching downwards from the
// configured level. Level 5 is capped at 3 and tries slots 11, 10, 9 and 8; level 1 tries 9 and 8.
uint16_t Begin_Level() {
    ModemRun& m = M();
    m.phase = kPhLevel;
    m.index = 0;
    const uint16_t top = static_cast<uint16_t>(8 + (P().modem_level < 3 ? P().modem_level : 3));
    for (uint16_t slot = top; slot >= 8; --slot)
        if (Get_Command(slot, 0)) return 1;
    return Begin_Final();
}

uint16_t Begin_Setup() {
    ModemRun& m = M();
    m.phase = kPhSetup;
    m.index = 0;
    return Get_Command(3, 0) ? 1 : Begin_Level();
}

uint16_t Begin_PreSetup() {
    Port& p = P();
    ModemRun& m = M();
    m.phase = kPhPreSetup;
    m.index = 0;
    Set_Speed(Get_MaxSpeed());
    Netbfr request(p.requests[3]);
    // A calling end whose waiting request has function 11 skips the slot 18 commands and leaves
    // kModemHoldsDevice as it is.
    if (p.calling_end != 0 && request.valid() && request.function() == 11) return Begin_Setup();
    Proc().line->modem_lines &= ~kModemHoldsDevice;
    return Get_Command(18, 0) ? 1 : Begin_Setup();
}

uint16_t Begin_Phase(uint16_t phase) {
    return phase == kPhPreSetup ? Begin_PreSetup() : Begin_Setup();
}

// The flag makes the next Act_Init skip SetCoreInUse(false); a later sequence that completes
// clears it.
uint16_t Fail() {
    P().modem_options |= kMoSequenceFailed;
    return 3;
}

}  // namespace

// Walks the phases in order: slot 1, identification in slot 2, slot 18, slot 3, one level slot
// from 8 to 11, and last slot 4 or 5. The index counts the commands within a phase. When no more
// are found the next phase begins, and a phase without commands is passed through in the same
// call.
uint16_t Next_InitCommand(uint16_t code) {
    Port& p = P();
    ModemRun& m = M();
    CommandBuffer()[0] = '\0';
    // Phase and index are untouched, so the reply to the command already sent is still awaited.
    if (code == kRcUnmatched) return 1;
    switch (m.phase) {
        case kPhInit:
            // One retry, for the first command only; Act_Init clears kMfRetried, so a try at
            // another speed has it again.
            if (code == 8 && m.index == 0 && (p.modem_state & kMfRetried) == 0) {
                p.modem_state |= kMfRetried;
                Get_Command(1, 0);
                return 1;
            }
            if (code != kRcOk) return Fail();
            p.modem_state &= static_cast<uint16_t>(~kMfAllSpeeds);
            m.backoff = 0;
            if (Get_Command(1, ++m.index)) return 1;
            m.phase = kPhIdentify;
            m.index = 0;
            if (Get_Command(2, 0)) return 1;
            Release_Script(1);
            return Begin_Phase(kPhPreSetup);
        case kPhIdentify: {
            // A failure only moves on to the next query; the sequence fails when none is left. The
            // first success ends the identification.
            if (code != kRcOk) return Get_Command(2, ++m.index) ? 1 : Fail();
            ModemEntry e;
            if (Get_ModemEntry(ModemFileIndex(false), kSecSecondary, 0, m.ident_index, &e) &&
                e.text2[0] != '\0') {
                const uint16_t status = Find_Script(1, e.text2);
                if (status != 0) LogLine("%s %s", MessageText(status).c_str(), e.text2);
            }
            return Begin_Phase(kPhPreSetup);
        }
        case kPhPreSetup:
            // The reply code is not tested, so a refused command in this phase does not stop the
            // sequence.
            return Get_Command(18, ++m.index) ? 1 : Begin_Setup();
        case kPhSetup:
            if (code != kRcOk) return Fail();
            return Get_Command(3, ++m.index) ? 1 : Begin_Level();
        case kPhLevel:
            return Begin_Final();
        case kPhFinal: {
            if (code != kRcOk) return Fail();
            uint16_t core_flags = 0;
            if (const uint8_t* core = CorePortBlock(p.core_port); core != nullptr)
                std::memcpy(&core_flags, core + CORE_PORT_FLAGS, 2);
            return Get_Command((core_flags & 0x4) != 0 ? 5 : 4, ++m.index) ? 1 : 0;
        }
        default:
            return Fail();
    }
}

// Runs the table from the event of the request until an action leaves event 0. Returns 1 while
// more polls are needed, 0 when connected or stopped, and 3 on failure or an unknown request. What
// must last between calls is in the Port and its ModemRun.
uint16_t Modem_st(uint16_t request) {
    Port& p = P();
    ModemRun& m = M();
    if (m.max_index == 0) m.max_index = 9;
    if (p.requests[2] != 0 || p.requests[3] != 0) {
        m.backoff = 0;
        // Waiting work cuts a longer suspension to 200 ticks. The signed difference keeps the
        // comparison right when the tick counter wraps round.
        if (static_cast<int32_t>(m.suspend - (Now() + 200)) > 0) m.suspend = Now() + 200;
    }
    Run r;
    switch (request) {
        case kModemStart:
            Set_ModemTimer(1, 1);
            r.event = 3;
            break;
        case kModemPoll:
            if (!TickReached(Now(), m.suspend)) {
                if (Settings().display_modem > 1)
                    Trace("MODEM_ST:  Fl=%x t/o,sup,due,b/o=%lx,%lx,%lx,%x", p.modem_state,
                          static_cast<unsigned long>(m.timeout),
                          static_cast<unsigned long>(m.suspend), static_cast<unsigned long>(Now()),
                          m.backoff);
                return 1;
            }
            if ((p.modem_state & kMfGuardWait) != 0) {
                p.modem_state &= static_cast<uint16_t>(~kMfGuardWait);
                m.suspend = Now() + 110;
                return 1;
            }
            // The timeout is a duration until this first poll after the suspension, and a point in
            // time from then on, so the time allowed for a reply does not include the suspension.
            if (m.timer_armed != 0) {
                m.timeout += Now();
                m.timer_armed = 0;
            }
            r.event = 4;
            // A new port restarts the sequence, but not once a call is under way in C or B.
            if ((p.state_flags & kPsNewPort) != 0) {
                p.state_flags &= static_cast<uint16_t>(~kPsNewPort);
                if (m.state < kMsC) r.event = 3;
            }
            break;
        case kModemStop:
            r.event = 2;
            break;
        default:
            return 3;
    }
    p.modem_state |= kMfActive;
    // The limit of 64 steps keeps a chain of events that does not reach 0 from holding the caller;
    // the next poll goes on from the state reached.
    for (int guard = 0; r.event != 0 && guard < 64; ++guard) {
        const uint16_t event = r.event > 9 ? 9 : r.event;
        const uint16_t state = m.state < 8 ? m.state : 0;
        const Cell cell = kTable[event][state];
        if (Settings().display_modem != 0)
            Trace("MODEM_ST:  SEA=%c (%2d %2d), %s, %-8s Fl=%x t/o,sup,due,b/o=%lx,%lx,%lx,%x",
                  kStateLetters[state], m.phase, m.index, kEventNames[event],
                  cell.action < 15 ? kActionNames[cell.action] : "?", p.modem_state,
                  static_cast<unsigned long>(m.timeout), static_cast<unsigned long>(m.suspend),
                  static_cast<unsigned long>(Now()), m.backoff);
        r.event = event;
        r.keep = false;
        Step(r, cell.action);
        if (!r.keep && cell.next >= 0) {
            if (cell.next == kMsI && m.state != kMsI) p.modem_options |= kMoReport;
            m.state = static_cast<uint16_t>(cell.next);
        }
    }
    // Outside D the flag lasts only for this call; in D, where the modem is ready for a call, it
    // stays set.
    if (m.state != kMsD) p.modem_state &= static_cast<uint16_t>(~kMfActive);
    return r.result;
}

}  // namespace xpc
