// The core in a process: CoreInit and CoreTerm, the server task and its stop requests,
// workstation mode and the process's feature word.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "clock.h"
#include "environment.h"
#include "log_files.h"
#include "platform/process.h"
#include "programs.h"
#include "queues.h"
#include "registry.h"
#include "settings.h"
#include "user_id.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {

void TermSharedBlocks();

namespace {

// Guards g_depth and is held through the whole of setup and teardown, so a second thread entering
// CoreInit waits until the first has finished.
std::mutex g_init_mutex;
// Counts the CoreInit calls not yet matched by CoreTerm. Only the step from 0 to 1 sets up, and
// only the step back to 0 tears down.
int g_depth = 0;
std::atomic<uint32_t> g_features{0};
// Written from a signal handler, hence the type. Nothing sets it back to 0, so a stop request
// lasts for the life of the process.
volatile sig_atomic_t g_stop = 0;
std::atomic<uint32_t> g_next_thread{0};
// 0 means that this thread has no number yet; CoreCurrentThread hands one out on first use.
thread_local uint32_t t_thread = 0;

extern "C" void OnStopSignal(int) {
    g_stop = 1;
}

}  // namespace

// Takes g_init_mutex, which is not recursive, so nothing that CoreInit or CoreTerm runs under the
// lock may call this.
int InitDepth() {
    std::lock_guard<std::mutex> lock(g_init_mutex);
    return g_depth;
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreInit(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::lock_guard<std::mutex> lock(g_init_mutex);
    if (g_depth > 0) {
        ++g_depth;
        return CORE_NOERROR;
    }
    ReloadEnvironment();
    // A failure here or in AttachRegistry returns with g_depth still 0, so the next CoreInit
    // starts over and a stray CoreTerm does nothing.
    if (!ValidNamespace(Env().ns)) return CORE_ERR_NAMESPACE;
    if (!AttachRegistry()) return CORE_ERR_NAMESPACE;
    SetUpClock();
    // Adds the configured bits with an OR, so bits set before initialization, for example by
    // CoreWorkstationMode, are kept.
    g_features.fetch_or(static_cast<uint32_t>(SettingNumber("FeatureFlags")));
    ++g_depth;
    return CORE_NOERROR;
}

VLCORE_API void CoreTerm(void) {
    std::lock_guard<std::mutex> lock(g_init_mutex);
    if (g_depth == 0) return;
    if (--g_depth > 0) return;
    // Teardown runs only for the last matching call. The registry is detached after all the other
    // steps.
    TermQueues();
    TermSharedBlocks();
    TermDatabases();
    TermTempFiles();
    TermStatusLine();
    ReapPrograms();
    DetachRegistry();
}

VLCORE_API CoreStatus CoreRunMain(CoreMainEntry entry, int argc, char** argv, void* reserved1,
                                  void* reserved2) {
    (void)entry;
    (void)argc;
    (void)argv;
    (void)reserved1;
    (void)reserved2;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreTaskInit(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // The zeroed flags leave out SA_RESTART, so a signal can break off a blocking system call
    // instead of having it resumed. The handlers are installed even when the result is
    // CORE_ERR_NOT_INITIALIZED.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
    return InitDepth() > 0 ? CORE_NOERROR : CORE_ERR_NOT_INITIALIZED;
}

VLCORE_API CoreStatus CoreTaskContext(uint32_t* context, void* reserved1, void* reserved2) {
    (void)reserved1;
    (void)reserved2;
    if (context == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *context = static_cast<uint32_t>(::getpid());
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreTaskEnd(CoreStatus status) {
    return status;
}

// The three signals handled by CoreTaskInit no longer end the process by themselves, so a task has
// to poll this or CoreTaskIdle.
VLCORE_API int CoreShouldStop(void) {
    return g_stop != 0;
}

// One turn of a server task's idle loop; 1 tells the task to end. The stop conditions are tested
// before the wait, to leave at once, and again after it, so a request that arrives meanwhile is
// reported by this same call.
VLCORE_API int CoreTaskIdle(void) {
    ReapPrograms();
    CoreHandle console = ConsoleQueue();
    auto must_end = [&] { return g_stop != 0 || (console != 0 && CoreQueueQuitPending(console)); };
    if (must_end()) return 1;
    const auto wait = static_cast<int32_t>(RealMilliseconds(1000));
    // With a console queue the wait is on that queue; without one it is a plain sleep of the same
    // length.
    if (console != 0)
        WaitForPut(console, wait);
    else
        plat::SleepMilliseconds(wait);
    return must_end() ? 1 : 0;
}

VLCORE_API void CoreYield(void) {
    ::sched_yield();
}

VLCORE_API CoreStatus CoreSetTaskContext(uint16_t code, void* buffer, void* reserved) {
    (void)reserved;
    switch (code) {
        case 0:
            return CORE_NOERROR;
        case 1:
            // The caller passes no size, so the buffer must have room for the fixed 257 given
            // here.
            return buffer == nullptr ? CORE_ERR_BAD_ARGUMENT
                                     : EffectiveUserName(static_cast<char*>(buffer), 257);
        case 7:
            return CheckIdPassword();
        default:
            return CORE_NOERROR;
    }
}

VLCORE_API CoreStatus CoreWorkstationMode(uint16_t on) {
    // Atomic OR and AND change this one bit and leave the others alone, even when other threads
    // update the word at the same time.
    if (on != 0)
        g_features.fetch_or(CORE_FEATURE_WORKSTATION);
    else
        g_features.fetch_and(~CORE_FEATURE_WORKSTATION);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreWorkstationInit(uint16_t flags) {
    (void)flags;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreWorkstationStart(void) {
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreWorkstationIdle(void) {
    ReapPrograms();
    return CORE_NOERROR;
}

// Hands out the address of the live word, not a copy, so later changes show through the pointer.
// The assertion checks that the atomic has the size of a plain uint32_t.
VLCORE_API uint32_t* CoreFeatureFlags(void) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(&g_features);
}

VLCORE_API uint32_t CorePlatformValue(uint16_t reserved, uint16_t code) {
    (void)reserved;
    if (code == 0x901) {
        std::optional<std::string> server = Setting("ServerName");
        return server && !server->empty() ? 1 : 0;
    }
    return 0;
}

VLCORE_API uint32_t CoreCurrentProcess(void) {
    return static_cast<uint32_t>(::getpid());
}

VLCORE_API uint32_t CoreCurrentThread(void) {
    // Numbers start at 1, since fetch_add returns the old value: the first thread gets 0 + 1. They
    // are unrelated to the system's thread ids.
    if (t_thread == 0) t_thread = g_next_thread.fetch_add(1) + 1;
    return t_thread;
}

VLCORE_API void CoreThreadSetup(void) {
    CoreCurrentThread();
}
