// Signals in our host programs (vlconvert, pvxhost, ZAVIV32U).
//
// SIGINT, SIGTERM and SIGHUP do not end the process: they ask the running conversion to stop.
// The host's progress callback answers -1 while StopRequested() is true, so the run ends with
// 13 through the runtime's own clean-up. A second such signal ends the process at once. SIGXFSZ and
// SIGPIPE are ignored, so a write past `ulimit -f` or into a closed pipe fails as a write error
// instead of killing the process before it can clean up.
#pragma once

namespace host_signals {

// Installs the handlers (and IgnoreWriteSignals); call once, early in main.
void InstallStopSignals();

// Only SIGXFSZ and SIGPIPE ignored, for our programs that run no conversion.
void IgnoreWriteSignals();

// True once one of the stop signals has arrived.
bool StopRequested();

// The signal that asked for the stop, 0 before any.
int StopSignal();

}  // namespace host_signals
