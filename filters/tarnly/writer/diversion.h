// Texts written into queues of their own: a header or footer collects its text apart from the
// body and puts it in place later. The queues of the texts around it are kept on a stack.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Two fresh queues; false (and nothing kept) when they cannot be had.
bool NewTextQueues(TextQueues& fresh);
void FreeTextQueues(TextQueues& queues);

// Whether a text can be diverted: ten levels are the most (two handles each).
bool DiversionRoom(const TarnlyWriter& w);
// The fresh queues take the place of the current ones, which are kept.
void DivertTo(TarnlyWriter& w, const TextQueues& fresh);
// The kept queues come back; the ones that were in use are returned to the caller.
TextQueues EndDiversion(TarnlyWriter& w);
bool OutputDiverted(const TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
