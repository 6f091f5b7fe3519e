// The state of one daemon: everything its three threads share.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "debug_log.h"
#include "local_event.h"
#include "platform/ipx.h"
#include "platform/named_event.h"
#include "platform/shared_block.h"
#include "platform/thread.h"
#include "service_table.h"

namespace sapd {

inline constexpr int32_t kDefaultBroadcastMs = 60000;

// One of the two threads, with the socket it works on.
struct ServiceThread {
    std::atomic<bool> running{false};
    std::unique_ptr<plat::Thread> thread;
    uint32_t start_result = kOk;  // stored before the thread-start event is set
    // The thread replaces its socket under this mutex; others shut it down under it.
    std::mutex socket_mutex;
    std::unique_ptr<plat::ipx::Socket> socket;

    void SetSocket(std::unique_ptr<plat::ipx::Socket> s) {
        std::lock_guard<std::mutex> hold(socket_mutex);
        socket = std::move(s);
    }
    void ShutdownSocket() {
        std::lock_guard<std::mutex> hold(socket_mutex);
        if (socket != nullptr) socket->Shutdown();
    }
    void CloseSocket() { SetSocket(nullptr); }
};

class SapDaemon {
  public:
    DebugLog log;
    SapTable table;
    // Set by the request loop when no service is left, by the stop routines, and when a stop
    // signal arrives; read by the threads between their waits.
    std::atomic<bool> stopping{false};
    int32_t broadcast_ms = kDefaultBroadcastMs;

    // Both private to the process: a started thread reports its start result through the
    // first, and table changes wake the broadcaster through the second.
    LocalEvent thread_start_event;
    LocalEvent broadcaster_event;
    ServiceThread broadcaster;
    ServiceThread responder;

    // The server's side: the request block and its four events.
    std::unique_ptr<plat::SharedBlock> block;
    std::unique_ptr<plat::NamedEvent> daemon_event;
    std::unique_ptr<plat::NamedEvent> submit_event;
    std::unique_ptr<plat::NamedEvent> complete_event;
    std::unique_ptr<plat::NamedEvent> get_request_event;

    // Asked between waits: true once the process has been told to stop (a signal).
    std::function<bool()> stop_requested;

    bool StopAsked() {
        if (!stopping && stop_requested && stop_requested()) stopping = true;
        return stopping;
    }
};

}  // namespace sapd
