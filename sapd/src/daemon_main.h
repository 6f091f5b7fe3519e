// vsapdmn's program: start, the request loop, and the end.
#pragma once

#include <functional>

namespace sapd {

// "VSAP_DEBUG_ALL" or "VSAP_DEBUG_SAP" as the first argument turns that debug level on.
// Always 0: the daemon's end is not an error for the server that started it.
int SapDaemonMain(int argc, char** argv, std::function<bool()> stop_requested);

// VSAPDMN_BROADCAST_MS when it is a whole number of 1 to 86400000, else 60000.
int32_t BroadcastPeriodMs();

}  // namespace sapd
