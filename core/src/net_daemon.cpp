// The core's side of the port drivers' daemon: the daemon mark, the poll loop's yield and log
// hooks, and the log line of a phone call.
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "vlcore/timedate.h"

namespace {

std::atomic<int> g_service{0};

template <class T>
T At(const uint8_t* record, uint32_t offset) {
    T v{};
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

// A text field of the record, cut at its NUL or its size, with control characters shown as
// "?" so that a remote's name cannot break the log line.
std::string Text(const uint8_t* record, uint32_t offset, uint32_t size) {
    std::string out;
    for (uint32_t i = 0; i < size && record[offset + i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(record[offset + i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

std::string TimeText(const uint8_t* record, uint32_t offset) {
    TIMEDATE t;
    std::memcpy(&t, record + offset, sizeof t);
    char text[64] = {};
    uint16_t length = 0;
    if (CoreTimeToText(nullptr, nullptr, &t, text, sizeof text, &length) != CORE_NOERROR)
        return "?";
    return text[0] != '\0' ? text : "-";
}

}  // namespace

VLCORE_API CoreStatus CoreSetDaemon(uint16_t mode) {
    g_service.store((mode & 1) != 0 ? 1 : 0);
    if ((mode & 2) != 0) ::signal(SIGHUP, SIG_IGN);
    return CORE_NOERROR;
}

VLCORE_API int CoreIsService(void) {
    return g_service.load();
}

VLCORE_API void CorePulseYield(void) {
    ::sched_yield();
}

VLCORE_API CoreStatus CoreLogReady(void) {
    return CORE_NOERROR;
}

VLCORE_API void CorePollDone(void) {}

namespace {

uint32_t Milliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

VLCORE_API void CoreStopwatchStart(uint32_t* watch) {
    if (watch != nullptr) *watch = Milliseconds();
}

VLCORE_API uint32_t CoreStopwatchRead(const uint32_t* watch) {
    return watch != nullptr ? Milliseconds() - *watch : 0;
}

VLCORE_API uint32_t CoreStopwatchStop(uint32_t* watch) {
    const uint32_t ms = CoreStopwatchRead(watch);
    if (watch != nullptr) *watch = 0;
    return ms;
}

VLCORE_API CoreStatus CoreLogPhoneCall(const void* record) {
    if (record == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const auto* r = static_cast<const uint8_t*>(record);
    char port[32] = {};
    if (CorePortName(At<uint32_t>(r, 12), port) != CORE_NOERROR)
        std::snprintf(port, sizeof port, "(port gone)");
    const uint16_t cause = At<uint16_t>(r, 24);
    std::string cause_text = "none";
    if (cause != 0) {
        char text[256] = {};
        CoreErrorText(cause, text, sizeof text);
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", cause);
        cause_text = std::string(code) + " (" + text + ")";
    }
    TIMEDATE start, end;
    std::memcpy(&start, r + 26, sizeof start);
    std::memcpy(&end, r + 34, sizeof end);
    const std::string number = Text(r, 580, 128);
    const std::string called = Text(r, 68, 256);
    const std::string remote = Text(r, 324, 256);
    char line[1400];
    std::snprintf(line, sizeof line,
                  "Phone call: port %s, %s, number %s, remote %s, cause %s, start %s, end %s "
                  "(%d s), sessions %u out %u in, sent %u bytes, received %u bytes, speed %u "
                  "(carrier %u), errors %u/%u/%u",
                  port, At<uint32_t>(r, 16) != 0 ? "answered" : "dialled",
                  number.empty() ? "-" : number.c_str(),
                  !remote.empty() ? remote.c_str() : (called.empty() ? "-" : called.c_str()),
                  cause_text.c_str(), TimeText(r, 26).c_str(), TimeText(r, 34).c_str(),
                  CoreTimeDiffSeconds(&end, &start), At<uint16_t>(r, 42), At<uint16_t>(r, 44),
                  At<uint32_t>(r, 46), At<uint32_t>(r, 50), At<uint32_t>(r, 54),
                  At<uint32_t>(r, 58), At<uint16_t>(r, 62), At<uint16_t>(r, 64),
                  At<uint16_t>(r, 66));
    CoreLogText(0, 0, 0, line);
    return CORE_NOERROR;
}
