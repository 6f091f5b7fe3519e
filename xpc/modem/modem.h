// The modem machine of the selected port: it resets, escapes, initialises and identifies the
// modem through the port's compiled modem command files, then waits for a ring or dials, and
// ends with the line connected (state B) or with the call's first error. The site machine
// drives it with three requests: start, poll and stop.
#pragma once

#include <cstdint>
#include <string>

#include "blocks.h"

namespace xpc {

// Machine states.
enum ModemState : uint16_t { kMsI, kMsR, kMsE, kMsP, kMsQ, kMsD, kMsC, kMsB };
// Requests of Modem_st.
constexpr uint16_t kModemStart = 1, kModemPoll = 2, kModemStop = 3;

// Option bits of the modem block (Port::modem_options).
constexpr uint32_t kMoConnected = 0x1, kMoHangupAsked = 0x2, kMoDial = 0x4, kMoAnswer = 0x8,
                   kMoCall = 0x10, kMoAnswered = 0x20, kMoReport = 0x40, kMoTraceIo = 0x80,
                   kMoScriptOption = 0x100, kMoSettling = 0x200, kMoKeepSpeed = 0x400,
                   kMoScriptStarted = 0x800, kMoRaisedDtr = 0x1000, kMoSequenceFailed = 0x2000;
// State flags of the modem block (Port::modem_state).
constexpr uint16_t kMfCarrier = 0x1, kMfAnswering = 0x2, kMfGuardWait = 0x4, kMfCycling = 0x10,
                   kMfEscape = 0x20, kMfAllSpeeds = 0x40, kMfActive = 0x80, kMfCommandSent = 0x100,
                   kMfFixedAnswer = 0x200, kMfRetried = 0x4000;

// Command phases.
constexpr uint16_t kPhInit = 1, kPhIdentify = 2, kPhPreSetup = 3, kPhSetup = 4, kPhFinal = 5,
                   kPhLevel = 6, kPhWaitRing = 8, kPhDial = 9;

// Response codes (the Responses slots), and what the machine makes of silence in the
// identification phase.
constexpr uint16_t kRcOk = 0, kRcRing = 1, kRcConnect = 2, kRcUnmatched = 9, kRcSilent = 10;

// Messages of the core's string table.
constexpr uint16_t kMsgSendFailed = 0xA04, kMsgModemError = 0xA15, kMsgNoDialTone = 0xA16,
                   kMsgNoCarrier = 0xA17, kMsgBusy = 0xA18, kMsgModemFailed = 0xA1A,
                   kMsgModemSilent = 0xA1B, kMsgCarrierLost = 0xA43, kMsgConnected = 0xA44,
                   kMsgNoAnswer = 0xA4B, kMsgHangup = 0xA4D, kMsgAnswerFailed = 0xA4E,
                   kMsgNoConnect = 0xA50, kMsgDialTimeout = 0xAE5, kMsgSpeedText = 0x141B,
                   kMsgHungUp = 0x141C, kMsgSpeedRefused = 0x142C;

// The speed of a speed index (0 to 9).
uint32_t SpeedOf(uint16_t index);

// The machine (modem_machine.cpp): 1 while it runs, 0 after Done, 3 after Fatal.
uint16_t Modem_st(uint16_t request);

// Talking to the modem (modem_io.cpp).
char* CommandBuffer();  // the process's 257-byte command buffer, always terminated
uint16_t ModemRead(uint16_t* code);
uint16_t ModemSend(bool add_cr, bool trace);
void Flush_ModemInput();
void New_ResponseBuffer();
void Free_ResponseBuffer();
void Set_Speed(uint32_t speed);
void Set_ModemTimer(uint32_t delay, uint32_t timeout);
void Hold_DTR();
uint32_t Get_MaxSpeed();
uint16_t Get_LineCounts();
bool TimeoutPassed();
// The command of a slot's n-th entry into the command buffer; false when there is none.
bool Get_Command(uint16_t slot, uint16_t n);
// An attribute's value as a number (0 when it is not given).
int32_t Get_Attribute(uint16_t slot);
// The core port block's in-use bit (0x20 of its word at 104).
void SetCoreInUse(bool on);
// Reports a change of the port to the core.
void Port_Event(uint16_t event);
// A text of the core's string table ("message 0x..." when it has none).
std::string MessageText(uint16_t id);
// Queues a signal message made of a text of the core's string table and what follows it.
void Signal_Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The call parameters (call_params.cpp).
void Init_CallParams();
void Default_CallParams();
void Load_CallRequest();

}  // namespace xpc
