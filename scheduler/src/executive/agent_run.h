// The run of one agent in an Executive, with the access decision for its owner.
#pragma once

#include <cstdint>

#include "vlcore/agents.h"
#include "vlcore/types.h"

namespace skdr {

// Access decisions.
constexpr int kAccessDenied = 0;
constexpr int kAccessAllowed = 1;
constexpr int kAccessRestricted = 2;
constexpr int kAccessUnrestricted = 3;

// Runs the agent of the database: the outcome (0 ran, 1 error, 2 not loaded, 3 denied), with
// the start, the agent's last run, the elapsed time in hundredths and the status.
uint16_t RunAgent(const char* path, CoreNoteId note_id, int triggered, TIMEDATE* start,
                  TIMEDATE* last_run, uint32_t* elapsed, uint16_t* status);
// Whether and with which script rights the agent's owner may run it; create_allowed becomes 1
// when the owner may create documents. The caller holds the shared information block's lock.
int CheckAgentAccess(CAssistant* agent, const char* path, int* create_allowed);

}  // namespace skdr
