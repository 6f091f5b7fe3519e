// Character-mode sessions (raw bytes on a line in character mode) and signal messages (short
// status texts queued on the port for the client processes).
#pragma once

#include <cstdint>

namespace xpc {

// Runs a request on a character-mode session: 1 close, 5 receive, 6 send, 7 cancel; any
// other function only transfers.
void DoCharIO(uint16_t function, uint32_t netbfr, uint32_t record);

// Posts the selected port's queued signal messages to this process's signal routine (those
// older than 6000 ticks are dropped); without a routine they stay queued.
void Post_SignalMsgs();
// Frees every queued signal message of the selected port (the port goes).
void Free_SignalMsgs();
// Signal messages hold at most this many characters and their NUL.
constexpr uint32_t kSignalTextMost = 275;

}  // namespace xpc
