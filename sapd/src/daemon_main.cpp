#include "daemon_main.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "daemon.h"
#include "platform/object_namespace.h"
#include "platform/process_lock.h"
#include "requests.h"
#include "service_threads.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kAll = DebugLog::Need::All;
constexpr int32_t kLongestBroadcastMs = 86400000;

// The request block: the server's, or one of our own when the server has made none (the
// daemon then finds no events, and the block goes with it).
std::unique_ptr<plat::SharedBlock> MapSapSharedMem() {
    const std::string name = plat::NamespacedName(kBlockName);
    auto block = plat::SharedBlock::Open(name, kBlockSize);
    if (block == nullptr) block = plat::SharedBlock::Create(name, kBlockSize);
    return block;
}

// Steps 2 to 7 of the start; false where the daemon goes straight to its end.
bool StartAndServe(SapDaemon& d, bool* sockets_started) {
    d.block = MapSapSharedMem();
    if (d.block == nullptr) return false;
    const uint32_t grown = GrowTable(d);
    if (grown != kOk) {
        d.log.Value(kAll, "Main", "GrowTable Error", static_cast<long>(grown));
        return false;
    }
    if (plat::ipx::Startup() != 0) return false;
    *sockets_started = true;
    if (StartSapBroadcasterThread(d) != kOk) return false;
    StartSapResponderThread(d);  // the daemon serves without it
    if (SapDaemonInit(d, 0) != kOk) return false;
    ProcessRequest(d);
    return true;
}

}  // namespace

int32_t BroadcastPeriodMs() {
    const char* text = std::getenv("VSAPDMN_BROADCAST_MS");
    if (text == nullptr || *text == '\0') return kDefaultBroadcastMs;
    long long ms = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return kDefaultBroadcastMs;
        ms = ms * 10 + (*p - '0');
        if (ms > kLongestBroadcastMs) return kDefaultBroadcastMs;
    }
    return ms >= 1 ? static_cast<int32_t>(ms) : kDefaultBroadcastMs;
}

int SapDaemonMain(int argc, char** argv, std::function<bool()> stop_requested) {
    // One daemon per namespace: the lock is held for the daemon's life, and the kernel frees
    // it when the process dies. A second daemon leaves at once, before it touches the block,
    // the events or the log, all of which are the first one's.
    plat::ProcessLock::Failure failure = plat::ProcessLock::Failure::None;
    auto instance = plat::ProcessLock::TryAcquire(plat::NamespacedName(kDaemonLockName), &failure);
    if (failure == plat::ProcessLock::Failure::Held) return 0;

    auto d = std::make_unique<SapDaemon>();
    d->stop_requested = std::move(stop_requested);
    d->broadcast_ms = BroadcastPeriodMs();
    if (argc > 1 && std::strcmp(argv[1], "VSAP_DEBUG_ALL") == 0) d->log.SetAll(true);
    if (argc > 1 && std::strcmp(argv[1], "VSAP_DEBUG_SAP") == 0) d->log.SetSap(true);
    d->log.Line(kAll, "Main", "Starting");

    bool sockets_started = false;
    if (instance == nullptr) {
        d->log.Value(kAll, "Main", "Create Sap Main Mutex Error", errno);
    } else {
        StartAndServe(*d, &sockets_started);
    }

    // The end, however the start went.
    StopSapBroadcasterThread(*d);
    StopSapResponderThread(*d);
    d->broadcaster.CloseSocket();
    d->responder.CloseSocket();
    if (sockets_started) plat::ipx::Cleanup();
    d->daemon_event.reset();
    d->submit_event.reset();
    d->complete_event.reset();
    d->get_request_event.reset();
    if (d->block != nullptr) PutLe32(d->block->data() + kActiveOffset, 0);
    d->block.reset();
    d->log.Close();
    return 0;
}

}  // namespace sapd
