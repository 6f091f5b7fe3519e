#include "daemon.h"
#include "sapd/sap_wire.h"
#include "send_packets.h"
#include "service_threads.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kSapOrAll = DebugLog::Need::SapOrAll;
// The thread's start, set-up and end lines, and those of its loop, have always been written
// under two spellings of its name.
constexpr const char* kStartName = "SapBroadCasterThread";
constexpr const char* kLoopName = "SapBroadcasterThread";

plat::ipx::Address EveryNode() {
    plat::ipx::Address to;
    to.node = plat::ipx::kBroadcastNode;
    to.socket = kSapSocket;
    return to;
}

uint32_t SetUp(SapDaemon& d) {
    auto socket = plat::ipx::Socket::Open(kSapProtocol);
    if (socket == nullptr) {
        d.log.Value(kSapOrAll, kStartName, "Open Socket Failed, Error", plat::ipx::LastError());
        return kSocketSetupFailed;
    }
    if (socket->SetBroadcast(true) != 0) {
        d.log.Value(kSapOrAll, kStartName, "setsockopt Failed, Error", plat::ipx::LastError());
        return kSocketSetupFailed;
    }
    d.broadcaster.SetSocket(std::move(socket));
    return kOk;
}

}  // namespace

uint32_t Broadcast(SapDaemon& d, DatagramSink& sink) {
    const ResponseKind all{kGeneralResponse, kAllTypes, true, true};
    return SendPackets(d, all, sink, EveryNode());
}

void SapBroadcasterThread(SapDaemon& d) {
    d.log.Line(kSapOrAll, kStartName, "Starting");
    bool first = true;
    for (;;) {
        d.log.Line(kSapOrAll, kStartName, "Initializing");
        const uint32_t setup = SetUp(d);
        if (first) {
            first = false;
            d.broadcaster.start_result = setup;
            d.thread_start_event.Set();
        }
        bool sent = false;
        if (setup == kOk) {
            d.log.Line(kSapOrAll, kStartName, "Start SAP-ing");
            // Only this thread replaces its socket, so it uses it without the mutex.
            SocketSink sink(*d.broadcaster.socket);
            while (Broadcast(d, sink) == kOk) {
                sent = true;
                if (d.stopping) {
                    // Each pass sends what is left with hops 16 and lets it go.
                    if (InUseCount(d) == 0) break;
                    d.log.Line(kSapOrAll, kLoopName, "Non-zero in-use count");
                    continue;
                }
                d.broadcaster_event.Wait(d.broadcast_ms);
                d.log.Line(kSapOrAll, kLoopName, "Woke up");
            }
            d.broadcaster.CloseSocket();
        }
        if (sent && !d.stopping) {
            d.log.Line(kSapOrAll, kLoopName, "Warning: Reset");
            continue;
        }
        d.log.Line(kSapOrAll, kStartName, "Exiting");
        return;
    }
}

uint32_t StartSapBroadcasterThread(SapDaemon& d) {
    const uint32_t result = MyStartThead(d, SapBroadcasterThread, d.broadcaster);
    if (result == kOk) d.broadcaster.running = true;
    return result;
}

uint32_t StopSapBroadcasterThread(SapDaemon& d) {
    constexpr DebugLog::Need kAll = DebugLog::Need::All;
    d.stopping = true;
    if (d.broadcaster.running) {
        d.log.Line(kAll, "StopSapBroadcasterThread", "Enter");
        d.log.Line(kAll, "StopSapBroadcasterThread", "Begin");
        // Woken, it sends every service left with hops 16 and ends.
        d.broadcaster_event.Set();
        d.broadcaster.thread->Join();
        d.broadcaster.CloseSocket();
        d.log.Line(kAll, "StopSapBroadcasterThread", "Exit");
    }
    // A thread whose set-up failed has ended already; it is joined all the same.
    if (d.broadcaster.thread != nullptr) d.broadcaster.thread->Join();
    d.broadcaster.running = false;
    return kOk;
}

}  // namespace sapd
