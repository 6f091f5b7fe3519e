/*
 * Runs the daemon's side of the hand-shake with the server, over a shared block and four named
 * events. SapDaemonInit opens the events once; ProcessRequest then repeats a cycle of announcing
 * readiness, waiting for a submission, copying the block, serving the copy and writing back the
 * result. Serving may change the service table and may set the stopping flag, which ends the loop.
 * The block must be mapped before SapDaemonInit is called.
 */
#include "requests.h"

#include <cerrno>
#include <cstring>

#include "daemon.h"
#include "platform/object_namespace.h"
#include "platform/process.h"
#include "service_table.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kAll = DebugLog::Need::All;
constexpr DebugLog::Need kSapOrAll = DebugLog::Need::SapOrAll;
// The wait for a request looks at the stop flag this often.
constexpr int32_t kStopCheckMs = 200;
// A failed wait for a request is tried again after this long, not at once.
constexpr int32_t kFailedWaitBackOffMs = 1000;

std::unique_ptr<plat::NamedEvent> OpenClientEvent(const char* name) {
    // Only an event of this user in this namespace is opened (the platform checks the owner).
    return plat::NamedEvent::Open(plat::NamespacedName(name));
}

uint32_t Missing(SapDaemon& d, const char* text) {
    d.log.Value(kAll, "SapDaemonInit", text, errno);
    return kClientEventMissing;
}

void BackOff(SapDaemon& d) {
    // Sleeps in slices, at most five of 200 ms, and looks for a stop before each, so a stop need
    // not wait out the full second.
    for (int32_t waited = 0; waited < kFailedWaitBackOffMs && !d.StopAsked();
         waited += kStopCheckMs) {
        plat::SleepMilliseconds(kStopCheckMs);
    }
}

}  // namespace

uint32_t SapDaemonInit(SapDaemon& d, uint32_t argument) {
    d.daemon_event = OpenClientEvent(kDaemonEventName);
    if (d.daemon_event == nullptr) return Missing(d, "Open SAPInit Event Error");
    PutLe32(d.block->data() + kInitOffset, argument);
    d.submit_event = OpenClientEvent(kSubmitEventName);
    if (d.submit_event == nullptr) return Missing(d, "Open SAPSubmit Event Error");
    d.complete_event = OpenClientEvent(kCompleteEventName);
    if (d.complete_event == nullptr) return Missing(d, "Open SAPComplete Event Error");
    d.get_request_event = OpenClientEvent(kGetRequestEventName);
    if (d.get_request_event == nullptr) return Missing(d, "Open SAPGetReq Event Error");
    // Signalled last, so that the argument is in the block and all four events are open when the
    // server wakes.
    d.daemon_event->Set();
    return kOk;
}

uint32_t TakeRequest(SapDaemon& d, const uint8_t* block, ClientRequest* request) {
    *request = ClientRequest{};
    request->request = GetLe16(block + kRequestOffset);
    if (request->request == kAdvertise || request->request == kWithdraw) {
        // 48 bytes whole: a name that fills them has no NUL.
        std::memcpy(request->name, block + kNameOffset, kNameSize);
        std::memcpy(request->type, block + kTypeOffset, 2);
        if (request->request == kAdvertise)
            std::memcpy(request->address, block + kAddressOffset, kAddressSize);
    } else if (request->request == kSetDebug) {
        if (GetLe16(block + kDebugOffset) != 0) {
            d.log.SetAll(true);
            d.log.Line(kAll, "SapDaemonGetAdvReq ", "Begin: [Debug ALL]");
        } else {
            // Logged before the levels are cleared, since the line would be dropped afterwards.
            d.log.Line(kAll, "SapDaemonGetAdvReq ", "End: [Debug]");
            d.log.SetAll(false);
            d.log.SetSap(false);
        }
    }
    return kOk;
}

uint32_t SapDaemonGetAdvReq(SapDaemon& d, ClientRequest* request) {
    // Tells the server that the daemon is ready; signalled once per call, not on each 200 ms slice
    // of the wait.
    d.get_request_event->Set();
    for (;;) {
        const auto waited = d.submit_event->Wait(kStopCheckMs);
        if (waited == plat::NamedEvent::WaitResult::Signaled) break;
        if (waited == plat::NamedEvent::WaitResult::Failed) {
            d.log.Value(kAll, "SapDaemonGetAdvReq", "WaitForSingleEvent Failed, Error", errno);
            return kClientWaitFailed;
        }
        // Reached only on a timeout, so a request already submitted is taken before a stop. The
        // result sends ProcessRequest into BackOff, which returns at once while a stop is asked
        // for.
        if (d.StopAsked()) return kClientWaitFailed;
    }
    // The server may write the block at any time: it is read once, into a copy of our own.
    uint8_t copy[kBlockSize];
    std::memcpy(copy, d.block->data(), kBlockSize);
    return TakeRequest(d, copy, request);
}

uint32_t ServeRequest(SapDaemon& d, const ClientRequest& request) {
    uint32_t result = kOk;
    if (request.request == kAdvertise)
        result = AddToSapTable(d, request.name, request.type, request.address);
    else if (request.request == kWithdraw)
        result = ShutdownService(d, request.name, request.type);
    // The active count leaves out entries going down, so withdrawing the last service gives 0
    // while its entry still waits for its final broadcast.
    if (ActiveCount(d) == 0) {
        // Set before the socket is shut down: a responder woken with the flag still clear could
        // take it for a socket failure and open a new one.
        d.stopping = true;
        d.responder.ShutdownSocket();
        if (d.block != nullptr) PutLe32(d.block->data() + kActiveOffset, 0);
    }
    return result;
}

void SapDaemonCompleteReq(SapDaemon& d, uint32_t result) {
    // The result must be in place before the event, or the woken server could read that of an
    // earlier request.
    PutLe32(d.block->data() + kResultOffset, result);
    d.complete_event->Set();
}

void ProcessRequest(SapDaemon& d) {
    while (!d.StopAsked()) {
        d.log.Line(kSapOrAll, "ProcessRequest", "Waiting For Request...");
        ClientRequest request;
        if (SapDaemonGetAdvReq(d, &request) != kOk) {
            BackOff(d);
            continue;
        }
        d.log.Line(kSapOrAll, "ProcessRequest", "Received Request");
        SapDaemonCompleteReq(d, ServeRequest(d, request));
        d.log.Line(kSapOrAll, "ProcessRequest", "Request Complete");
    }
}

}  // namespace sapd
