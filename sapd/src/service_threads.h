// The broadcaster and responder threads, their start and their stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ipx.h"

namespace sapd {

class SapDaemon;
class DatagramSink;
struct ServiceThread;

// Win32 committed thread stacks on demand behind a small initial size; Linux stacks do not
// grow, so the threads get room for what they call (the socket layer, the log).
inline constexpr size_t kThreadStackBytes = 256 * 1024;
// The responder's longest wait for a datagram.
inline constexpr int32_t kResponderWaitMs = 60000;

// Starts the thread and waits until its first set-up is done: that set-up's result, or 30.
uint32_t MyStartThead(SapDaemon& d, void (*routine)(SapDaemon&), ServiceThread& slot);

void SapBroadcasterThread(SapDaemon& d);
void SapResponderThread(SapDaemon& d);
uint32_t StartSapBroadcasterThread(SapDaemon& d);
uint32_t StartSapResponderThread(SapDaemon& d);
// Both set the stop flag and return once their thread has ended.
uint32_t StopSapBroadcasterThread(SapDaemon& d);
uint32_t StopSapResponderThread(SapDaemon& d);

// One broadcast of the whole table to every node's socket 0x452: 0, or 6.
uint32_t Broadcast(SapDaemon& d, DatagramSink& sink);
// What the responder does with one datagram received from the address from: a general query
// is answered with a general response, a nearest query with a nearest response; anything
// else, and anything shorter than a query, is ignored. 0, or 6 when an answer failed.
uint32_t AnswerQuery(SapDaemon& d, const uint8_t* data, size_t size, const plat::ipx::Address& from,
                     DatagramSink& sink);
// 0 for a result other than kSocketError; else 7 for the errors after which the socket is of
// no more use, 6 for the others.
uint32_t MapSapErr(SapDaemon& d, int result);

}  // namespace sapd
