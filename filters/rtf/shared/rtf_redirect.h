// Diverting the run's output into byte queues, and taking its input from them.
//
// Each direction keeps a stack of up to five queues; the top one is in use. The first push
// switches the byte stream to the queue callbacks and the last pop switches it back to the
// file. The queues stay the caller's: a pop never frees one.
#pragma once

namespace pvx {

inline constexpr int kRtfRedirectDepth = 5;

// 0, or -1 (nothing changed) when five redirections of the kind already stand; a refused
// push must not be matched by a pop.
int PushOutputRedirect(int queue);
int PopOutputRedirect();
// The queue number, or -1 as for PushOutputRedirect.
int PushInputRedirect(int queue);
int PopInputRedirect();

// How many output redirections stand (0: output goes to the file).
int RtfOutputRedirectDepth();

// Forgets both stacks without touching the streams; called at the start of every run.
void ResetRtfRedirects();

}  // namespace pvx
