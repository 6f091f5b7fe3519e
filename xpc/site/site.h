// The site machine (one call of a port from start to end) and the negotiation machine (the
// call script, the line's mode, packet mode and the name exchange) of the selected port.
#pragma once

#include <cstdint>

#include "blocks.h"

namespace xpc {

#pragma pack(push, 1)
// The site block of the port block (Port::site).
struct SiteBlock {
    uint8_t state;         // I A E N R Q
    uint16_t sub;          // sub-function for the modem, negotiation and name machines
    uint32_t pm_deadline;  // packet-mode deadline tick
    uint32_t next_offer;   // next offer tick
    uint8_t names_done;    // the name exchange completed
};
// The negotiation block of the port block (Port::negotiation).
struct NegBlock {
    uint8_t state;  // I N L P H
    uint16_t name_sub;
    uint32_t call_script;
};
#pragma pack(pop)
static_assert(sizeof(SiteBlock) <= 64 && sizeof(NegBlock) <= 64);

enum SiteState : uint8_t { kSiteI, kSiteA, kSiteE, kSiteN, kSiteR, kSiteQ };
enum NegState : uint8_t { kNegI, kNegN, kNegL, kNegP, kNegH };

// Site functions.
constexpr uint16_t kSiteInit = 0, kSiteDial = 1, kSiteSetMode = 2, kSitePoll = 3,
                   kSiteCarrierLost = 4, kSiteStop = 5, kSiteAbort = 6;

// Statuses.
constexpr uint16_t kErrAborted = 0xA08, kErrCallFailed = 0xA1C, kErrScript = 0x1438,
                   kErrWrongState = 0xA10, kErrSetMode = 0xA63, kErrListenEnded = 0xA02;

SiteBlock& Site();
NegBlock& Neg();

// Re-reads the settings, resets the line and starts the site machine; 0 or the status.
uint16_t Site_state_init();
// The negotiation machine: 0 when the port runs, 1 to go on, 3 on failure.
uint16_t Neg_st(uint16_t function, uint32_t netbfr);

// The site request (site_requests.cpp).
void Store_SiteRequest(uint32_t* slot);
void Complete_SiteRequest();
uint16_t Load_CallScript(uint32_t netbfr);
void Free_CallScript();
// Whether a dial request's number and appended text may reach the modem; a refused one is
// logged and completed with 0xA1C.
bool Dial_TextAllowed(uint32_t netbfr);
// Runs one step of a script on the port's line: 0 running, 1 finished, else failed.
uint16_t Script_Step(uint32_t script, bool abort);
// The end of a call: DTR down, the phone-call record, the last call's statistics.
void Run_Down();

// The machines' stepping (machine_steps.cpp). The log line of a cell that should never be
// reached ("Bug in Site_st: State = ..., Event = ...") and of an action the machine does not
// know; machine names the machine ("Site_st", "Neg_st").
void Log_MachineBug(const char* machine, uint8_t state, uint16_t event);
void Log_UnknownAction(const char* machine, uint8_t action, uint16_t event, uint8_t state);
// The runaway guard, before each step: from the 60th step of one run on, a trace line
// ("SITE_ST: runaway, step N") and a pause of 2 s outside the port lock. False when the port
// went meanwhile (the run must end).
bool Guard_Runaway(const char* trace_name, int steps);

}  // namespace xpc
