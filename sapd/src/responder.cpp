/*
 * Answers SAP queries on a thread of its own. The thread sets up a socket, reports the first
 * outcome to its starter, then loops over wait, receive and answer, with replies built from the
 * service table by SendPackets. Socket errors pass through MapSapErr, which decides whether the
 * loop goes on or the socket is given up. Stopping needs the flag first, then the socket's
 * shutdown, then the join.
 */
#include <sys/resource.h>
#include <unistd.h>

#include "daemon.h"
#include "platform/process.h"
#include "sapd/sap_wire.h"
#include "send_packets.h"
#include "service_threads.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kSapOrAll = DebugLog::Need::SapOrAll;
constexpr const char* kName = "SapResponderThread";
// After a failed wait, the next one comes a little later rather than at once.
constexpr int32_t kFailedWaitPauseMs = 100;

// Hands the socket to the daemon only after all the steps succeed; on an early return the local
// owner destroys it. A failed bind has its own result, which StartSapResponderThread treats apart
// from other failures.
uint32_t SetUp(SapDaemon& d) {
    using plat::ipx::LastError;
    auto socket = plat::ipx::Socket::Open(kSapProtocol);
    if (socket == nullptr) {
        d.log.Value(kSapOrAll, kName, "Open Socket Failed, Error", LastError());
        return kSocketSetupFailed;
    }
    if (socket->SetBroadcast(true) != 0) {
        d.log.Value(kSapOrAll, kName, "setsockopt Failed, Error", LastError());
        return kSocketSetupFailed;
    }
    if (socket->Bind(kSapSocket) != 0) {
        d.log.Value(kSapOrAll, kName, "bind Failed, Error", LastError());
        return kSapSocketInUse;
    }
    if (socket->SetNonBlocking(true) != 0) {
        d.log.Value(kSapOrAll, kName, "ioctlsocket Failed, Error", LastError());
        return kSocketSetupFailed;
    }
    d.responder.SetSocket(std::move(socket));
    return kOk;
}

// Answers queries until the daemon stops or the socket is of no more use; received tells
// whether any datagram came.
void Serve(SapDaemon& d, plat::ipx::Socket& socket, bool* received) {
    SocketSink sink(socket);
    uint8_t datagram[kQueryMaxSize];
    while (!d.stopping) {
        // The wait is bounded, so the stopping flag is looked at again even when no datagram
        // comes.
        const int ready = socket.WaitReadable(kResponderWaitMs);
        if (ready < 0) {
            if (MapSapErr(d, ready) == kFatalSocketError) return;
            plat::SleepMilliseconds(kFailedWaitPauseMs);
            continue;
        }
        if (ready == 0) continue;
        plat::ipx::Address from;
        const int size = socket.ReceiveFrom(datagram, sizeof datagram, &from);
        if (size < 0) {
            if (MapSapErr(d, size) == kFatalSocketError) return;
            continue;
        }
        *received = true;
        // AnswerQuery returns no socket result, so kSocketError is passed to make MapSapErr look
        // up the error left by the failed send.
        if (AnswerQuery(d, datagram, static_cast<size_t>(size), from, sink) != kOk &&
            MapSapErr(d, plat::ipx::kSocketError) == kFatalSocketError) {
            return;
        }
    }
}

}  // namespace

uint32_t AnswerQuery(SapDaemon& d, const uint8_t* data, size_t size, const plat::ipx::Address& from,
                     DatagramSink& sink) {
    // A datagram that is too short is dropped without an error, as is an unknown operation below,
    // so stray traffic does not end the loop.
    if (size < kQueryMinSize) return kOk;
    const uint8_t* type = data + 2;
    switch (GetBe16(data)) {
        case kGeneralQuery:
            return SendPackets(d, {kGeneralResponse, type, false, false}, sink, from);
        case kNearestQuery:
            return SendPackets(d, {kNearestResponse, type, false, false}, sink, from);
        default:
            return kOk;
    }
}

// Looks up the last error itself, so it must be called before another socket call replaces it.
// After the four errors tested here the caller gives the socket up; after others it carries on.
uint32_t MapSapErr(SapDaemon& d, int result) {
    namespace ipx = plat::ipx;
    if (result != ipx::kSocketError) return kOk;
    const int error = ipx::LastError();
    if (error == ipx::kWsaENotSock || error == ipx::kWsaENetDown || error == ipx::kWsaEShutdown ||
        error == ipx::kWsaNotInitialised) {
        d.log.Value(kSapOrAll, "MapSapErr", "Fatal Error", error);
        return kFatalSocketError;
    }
    d.log.Value(kSapOrAll, "MapSapErr", "Error", error);
    return kSocketError;
}

void SapResponderThread(SapDaemon& d) {
    // Above normal, as far as the system lets this process raise it.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -1);
    d.log.Line(kSapOrAll, kName, "Enter");
    bool first = true;
    for (;;) {
        d.log.Line(kSapOrAll, kName, "Initializing");
        const uint32_t setup = SetUp(d);
        // Only the first round reports to the starter; later rounds rebuild the socket without
        // telling it.
        if (first) {
            first = false;
            d.responder.start_result = setup;
            d.thread_start_event.Set();
        }
        bool received = false;
        if (setup == kOk) {
            d.log.Line(kSapOrAll, kName, "Responding to SAP Queries...");
            Serve(d, *d.responder.socket, &received);
            d.responder.CloseSocket();
        }
        // A new socket is tried only if the last one received something. One that fails before
        // that, or cannot be set up, ends the thread, which avoids an endless loop of resets.
        if (received && !d.stopping) {
            d.log.Line(kSapOrAll, kName, "Warning: Reset");
            continue;
        }
        d.log.Line(kSapOrAll, kName, "Exiting");
        return;
    }
}

uint32_t StartSapResponderThread(SapDaemon& d) {
    constexpr DebugLog::Need kAll = DebugLog::Need::All;
    const uint32_t result = MyStartThead(d, SapResponderThread, d.responder);
    if (result == kOk) {
        d.responder.running = true;
    } else if (result == kSapSocketInUse) {
        d.responder.running = true;
        d.log.Line(kAll, "StartSapResponderThread", "Responder did not start; SAP Socket inuse");
    } else {
        d.responder.running = false;
        d.log.Value(kAll, "StartSapResponderThread", "Error", static_cast<long>(result));
    }
    return result;
}

uint32_t StopSapResponderThread(SapDaemon& d) {
    // Set first, so the responder woken by the shutdown leaves its loop and does not open a new
    // socket.
    d.stopping = true;
    if (!d.responder.running) d.responder.CloseSocket();
    // A responder waiting for a datagram wakes at once, so the process never ends under it.
    d.responder.ShutdownSocket();
    // The thread works on d by reference, so it must have ended before the daemon's members are
    // torn down.
    if (d.responder.thread != nullptr) d.responder.thread->Join();
    d.responder.running = false;
    return kOk;
}

}  // namespace sapd
