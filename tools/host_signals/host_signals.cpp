#include "host_signals.h"

#include <signal.h>

#include <atomic>

namespace host_signals {
namespace {

// Lock-free atomics are safe to touch from a signal handler.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int sig) {
    int expected = 0;
    if (g_stop_signal.compare_exchange_strong(expected, sig)) return;
    // The second signal: the user does not want to wait for the clean-up of the run.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its handler runs; unblock it so the default action (the
    // end of the process, by that signal) happens now.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void Ignore(int sig) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(sig, &ign, nullptr);
}

}  // namespace

void InstallStopSignals() {
    struct sigaction stop {};
    stop.sa_handler = &OnStopSignal;
    sigemptyset(&stop.sa_mask);
    // While one stop signal is handled, the others wait, so the first one is counted first.
    for (int sig : kStopSignals)
        sigaddset(&stop.sa_mask, sig);
    // Reads and writes under way go on; the run notices the stop at its next progress report.
    stop.sa_flags = SA_RESTART;
    for (int sig : kStopSignals)
        ::sigaction(sig, &stop, nullptr);
    IgnoreWriteSignals();
}

void IgnoreWriteSignals() {
    Ignore(SIGXFSZ);
    Ignore(SIGPIPE);
}

bool StopRequested() {
    return g_stop_signal.load() != 0;
}

int StopSignal() {
    return g_stop_signal.load();
}

}  // namespace host_signals
