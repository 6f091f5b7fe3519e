// X.PC sessions over a line paced at its bit rate (modemsim's null-modem cable between two
// ports of this process, both polled every 10 ms as the daemon polls them):
//
//   BM_LinkGoodput/BPS          a file over one user channel by the link's device functions
//                               (as xpclink moves it): the reference for the sessions
//   BM_SessionGoodput/BPS/N     messages over N sessions at once in product mode
//   BM_EchoRoundTrip/BPS/SIZE   a message to the far end and back, one at a time
//   BM_HundredChannels          100 sessions in the enhanced format opened, one message each way
//                               on each, closed: time per phase and memory
//
// Goodput is payload bytes per second over the line rate (bit/s / 10), timed at the receiver
// from its first to its last data, the bytes that had arrived at the first sight left out (a
// first message partly received counts, so a message does not count in time it did not take).
// XPC_BENCH_LINE_SECONDS sets how many seconds of line time each goodput run moves (default 30),
// XPC_BENCH_BER the line's bit error rate (default 0). This process owns both devices, so a send
// goes to the line at once; with the daemon a client's send waits for the next poll (up to 10 ms
// each way of an echo).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "link/link.h"
#include "linked_ports.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "session_streams.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::Buffers;
using xpctest::LinkedPorts;
using xpctest::PacedLineOptions;
using xpctest::StreamByte;
using xpctest::Streams;

double LineSeconds() {
    const char* v = std::getenv("XPC_BENCH_LINE_SECONDS");
    const double s = v != nullptr ? std::atof(v) : 0;
    return s > 0 ? s : 30;
}

// Resident and peak resident memory of this process in KB.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

void Report(benchmark::State& state, LinkedPorts& l, double goodput, uint64_t bytes,
            double seconds) {
    state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
    state.counters["goodput"] = goodput;
    state.counters["bytes"] = static_cast<double>(bytes);
    l.On(l.a(), [&] {
        state.counters["retransmissions"] = Proc().line->retransmissions;
        state.counters["frame"] = Proc().line->cur_xmt;
    });
    l.On(l.b(), [&] { state.counters["damaged"] = Proc().port->crc_errors; });
}

PacedLineOptions Line(uint32_t bps) {
    PacedLineOptions o;
    o.bps = bps;
    if (const char* ber = std::getenv("XPC_BENCH_BER"); ber != nullptr) o.ber = ber;
    return o;
}

void BM_SessionGoodput(benchmark::State& state) {
    const auto bps = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        const PacedLineOptions line = Line(bps);
        LinkedPorts l({}, true, &line);
        if (!l.up()) {
            state.SkipWithError("the link does not come up");
            return;
        }
        Buffers bufs;
        std::vector<uint32_t> sa, sb;
        std::string error;
        if (!xpctest::OpenSessions(l, bufs, 5, channels, &sa, &sb, &error)) {
            state.SkipWithError(("the sessions do not open: " + error).c_str());
            return;
        }
        const double bytes = LineSeconds() * bps / 10.0;
        Streams st(l, bufs, sa, sb, static_cast<uint64_t>(bytes / static_cast<double>(channels)));
        if (!st.Run(LineSeconds() * 4 + 30)) {
            state.SkipWithError(("the streams do not finish: " + st.error()).c_str());
            return;
        }
        const double seconds = st.last() - st.first();
        const double goodput = seconds > 0 ? static_cast<double>(st.total() - st.first_bytes()) /
                                                 seconds / (bps / 10.0)
                                           : 0;
        Report(state, l, goodput, st.total(), seconds);
        xpctest::CloseSessions(l, sa, sb);
    }
}

// The reference: the same line and port set-up, one user channel called, accepted with the
// link options xpclink sets (frames up to 2048 bytes, window 15) and the file written and
// read by device functions 17 and 16 on it, outside any session.
void BM_LinkGoodput(benchmark::State& state) {
    const auto bps = static_cast<uint32_t>(state.range(0));
    constexpr uint16_t kUser = 1;
    for (auto _ : state) {
        const PacedLineOptions line = Line(bps);
        LinkedPorts l({}, false, &line, kUser);
        if (!l.up()) {
            state.SkipWithError("the link does not come up");
            return;
        }
        auto fn = [&](uint32_t port, uint16_t function, uint16_t length, void* data,
                      DeviceRequest* out = nullptr) {
            uint16_t status = 0;
            l.On(port, [&] {
                DeviceRequest& r = Proc().port->request;
                r.user = kUser;
                r.length = length;
                r.param1 = 0;
                r.count = 0;
                Proc().request_data = static_cast<uint8_t*>(data);
                status = Do_DevFct(function);
                if (out != nullptr) *out = r;
                Proc().request_data = nullptr;
            });
            return status;
        };
        auto user_state = [&](uint32_t port) {
            DeviceRequest r{};
            fn(port, 15, 0, nullptr, &r);
            return r.result[0];
        };
        uint8_t options[8] = {0, 0, 0, 8, 0x01, 0, 0, 0};  // 2048 bytes, window 15
        char data[16] = "BENCH";
        fn(l.b(), 22, 0, nullptr);
        fn(l.a(), 20, sizeof data, data);
        const bool connected = l.PollUntil(
            [&] {
                if (user_state(l.b()) == 6) {
                    char got[64];
                    fn(l.b(), 24, sizeof got, got);
                    fn(l.b(), 28, sizeof options, options);
                    fn(l.b(), 23, 0, nullptr);
                }
                if (user_state(l.a()) == 2) {
                    char accept[64];
                    fn(l.a(), 24, sizeof accept, accept);
                    fn(l.a(), 28, sizeof options, options);
                }
                return user_state(l.a()) == 3 && user_state(l.b()) == 3;
            },
            30);
        if (!connected) {
            state.SkipWithError("the user channel does not connect");
            return;
        }
        const auto total = static_cast<uint64_t>(LineSeconds() * bps / 10.0);
        std::vector<uint8_t> out(8192), in(8192);
        uint64_t sent = 0, received = 0, first_bytes = 0;
        double first = 0, last = 0;
        bool differs = false;
        const bool done = l.PollUntil(
            [&] {
                while (sent < total) {
                    const auto n = static_cast<uint16_t>(std::min<uint64_t>(8192, total - sent));
                    for (uint16_t k = 0; k < n; ++k)
                        out[k] = StreamByte(0, sent + k);
                    DeviceRequest r{};
                    fn(l.a(), 17, n, out.data(), &r);
                    sent += r.count;
                    if (r.count < n) break;
                }
                for (;;) {
                    DeviceRequest r{};
                    if (fn(l.b(), 16, static_cast<uint16_t>(in.size()), in.data(), &r) != 0 ||
                        r.count == 0)
                        break;
                    for (uint16_t k = 0; k < r.count; ++k)
                        differs = differs || in[k] != StreamByte(0, received + k);
                    const double now = xpctest::MonotonicSeconds();
                    if (received == 0) {
                        first = now;
                        first_bytes = r.count;
                    }
                    last = now;
                    received += r.count;
                }
                return received >= total || differs;
            },
            LineSeconds() * 4 + 30);
        if (!done || differs) {
            state.SkipWithError(differs ? "the bytes differ" : "the file does not arrive");
            return;
        }
        const double goodput =
            static_cast<double>(received - first_bytes) / (last - first) / (bps / 10.0);
        Report(state, l, goodput, received, last - first);
    }
}

// The daemon's cadence with clients that act the moment a request completes: every 10 ms each
// port is polled once, and react() runs right after each poll (a client waits on its
// buffer's event). True once react() said so, false after seconds.
bool Ticks(LinkedPorts& l, const std::function<bool()>& react, double seconds) {
    const double end = xpctest::MonotonicSeconds() + seconds;
    double next = xpctest::MonotonicSeconds();
    for (;;) {
        for (uint32_t p : {l.a(), l.b()}) {
            XPC_Poll(p);
            l.On(p, [] {
                if (Names().state != 0) Name_st(2);
            });
            if (react()) return true;
        }
        next += 0.01;
        const double now = xpctest::MonotonicSeconds();
        if (now > end) return false;
        if (next > now)
            std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
        else
            next = now;
    }
}

void BM_EchoRoundTrip(benchmark::State& state) {
    const auto bps = static_cast<uint32_t>(state.range(0));
    const auto size = static_cast<uint16_t>(state.range(1));
    constexpr int kRounds = 20;
    for (auto _ : state) {
        const PacedLineOptions line = Line(bps);
        LinkedPorts l({}, true, &line);
        if (!l.up()) {
            state.SkipWithError("the link does not come up");
            return;
        }
        Buffers bufs;
        std::vector<uint32_t> sa, sb;
        std::string error;
        if (!xpctest::OpenSessions(l, bufs, 5, 1, &sa, &sb, &error)) {
            state.SkipWithError(("the session does not open: " + error).c_str());
            return;
        }
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            Netbfr back = bufs.Make(l.a(), 7, 256);
            back.Put<uint32_t>(nb::kSession, sa[0]);
            XPC_QueueIO(l.a(), back.handle());
            Netbfr there = bufs.Make(l.b(), 7, 256);
            there.Put<uint32_t>(nb::kSession, sb[0]);
            XPC_QueueIO(l.b(), there.handle());
            Netbfr send = bufs.Make(l.a(), 6, 256);
            send.Put<uint32_t>(nb::kSession, sa[0]);
            send.Put<uint16_t>(nb::kLength, size);
            for (uint16_t k = 0; k < size; ++k)
                send.payload()[k] = StreamByte(static_cast<size_t>(round), k);
            const double start = xpctest::MonotonicSeconds();
            XPC_QueueIO(l.a(), send.handle());
            Netbfr echo(0);
            const bool done = Ticks(
                l,
                [&] {
                    if (echo.handle() == 0 && LinkedPorts::Done(there)) {
                        // The far end sends back what it received, as a listener with --echo.
                        const uint16_t n = there.Get<uint16_t>(nb::kLength);
                        echo = bufs.Make(l.b(), 6, 256);
                        echo.Put<uint32_t>(nb::kSession, sb[0]);
                        echo.Put<uint16_t>(nb::kLength, n);
                        std::memcpy(echo.payload(), there.payload(), n);
                        XPC_QueueIO(l.b(), echo.handle());
                    }
                    return LinkedPorts::Done(back);
                },
                30);
            const double took = xpctest::MonotonicSeconds() - start;
            const bool same = done && back.status() == 0 &&
                              back.Get<uint16_t>(nb::kLength) == size &&
                              std::memcmp(back.payload(), send.payload(), size) == 0;
            if (!same) {
                state.SkipWithError("the echo does not come back whole");
                return;
            }
            times.push_back(took);
            Ticks(
                l, [&] { return LinkedPorts::Done(send) && LinkedPorts::Done(echo); }, 10);
            for (Netbfr* b : {&back, &there, &send, &echo})
                bufs.Free(*b);
        }
        std::sort(times.begin(), times.end());
        double sum = 0;
        for (double t : times)
            sum += t;
        state.SetIterationTime(sum / static_cast<double>(times.size()));
        state.counters["median_ms"] = times[times.size() / 2] * 1000;
        state.counters["min_ms"] = times.front() * 1000;
        state.counters["max_ms"] = times.back() * 1000;
        // What the line itself takes: the message and its frame both ways.
        state.counters["line_ms"] = 2.0 * (size + 3 + 12 + 2) * 10.0 / bps * 1000;
        xpctest::CloseSessions(l, sa, sb);
    }
}

// The processor time both ports take while idle, polled for two seconds, in per cent.
double IdleCpu(LinkedPorts& l) {
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double start = xpctest::MonotonicSeconds(), start_cpu = cpu();
    l.PollUntil([] { return false; }, 2);
    return 100.0 * (cpu() - start_cpu) / (xpctest::MonotonicSeconds() - start);
}

// One round of the hundred: opened, a message each way on every session at once, closed.
struct Round {
    double open = 0, exchange = 0, close = 0, idle_cpu = 0;
    uint32_t driver_open = 0, netbfr_open = 0;
    long rss_open = 0;
};

bool HundredRound(LinkedPorts& l, CorePool* netbfrs, const std::function<uint32_t()>& in_use,
                  Round* out, std::string* error) {
    constexpr size_t kSessions = 100;
    constexpr uint16_t kSize = 100;
    Buffers bufs;
    std::vector<uint32_t> sa, sb;
    const double t0 = xpctest::MonotonicSeconds();
    if (!xpctest::OpenSessions(l, bufs, 5, kSessions, &sa, &sb, error)) {
        *error = "the sessions do not open: " + *error;
        return false;
    }
    out->open = xpctest::MonotonicSeconds() - t0;
    bool enhanced = true;
    for (uint32_t p : {l.a(), l.b()})
        l.On(p, [&] { enhanced = enhanced && Enhanced(); });
    if (!enhanced) {
        *error = "the frames are not in the enhanced format";
        return false;
    }
    out->driver_open = in_use();
    out->idle_cpu = IdleCpu(l);
    const double t1 = xpctest::MonotonicSeconds();
    out->netbfr_open = netbfrs != nullptr ? CorePoolInUse(netbfrs) : 0;
    std::vector<Netbfr> pending;
    for (size_t i = 0; i < kSessions; ++i)
        for (int dir = 0; dir < 2; ++dir) {
            const uint32_t from = dir == 0 ? l.a() : l.b(), to = dir == 0 ? l.b() : l.a();
            Netbfr receive = bufs.Make(to, 7, 256);
            receive.Put<uint32_t>(nb::kSession, dir == 0 ? sb[i] : sa[i]);
            XPC_QueueIO(to, receive.handle());
            Netbfr send = bufs.Make(from, 6, 256);
            send.Put<uint32_t>(nb::kSession, dir == 0 ? sa[i] : sb[i]);
            send.Put<uint16_t>(nb::kLength, kSize);
            for (uint16_t k = 0; k < kSize; ++k)
                send.payload()[k] = StreamByte(i * 2 + static_cast<size_t>(dir), k);
            XPC_QueueIO(from, send.handle());
            pending.push_back(send);
            pending.push_back(receive);
        }
    const bool exchanged = l.PollUntil(
        [&] {
            for (const Netbfr& b : pending)
                if (!LinkedPorts::Done(b)) return false;
            return true;
        },
        120);
    bool whole = exchanged;
    for (size_t i = 0; whole && i < pending.size(); i += 2)
        whole = pending[i].status() == 0 && pending[i + 1].status() == 0 &&
                pending[i + 1].Get<uint16_t>(nb::kLength) == kSize &&
                std::memcmp(pending[i].payload(), pending[i + 1].payload(), kSize) == 0;
    if (!whole) {
        *error = "the messages do not arrive whole";
        return false;
    }
    for (const Netbfr& b : pending)
        bufs.Free(b);
    const double t2 = xpctest::MonotonicSeconds();
    out->rss_open = StatusKb("VmRSS:");
    if (!xpctest::CloseSessions(l, sa, sb)) {
        *error = "the sessions do not close\n" + xpctest::DumpSessions(l);
        return false;
    }
    out->exchange = t2 - t1;
    out->close = xpctest::MonotonicSeconds() - t2;
    return true;
}

void BM_HundredChannels(benchmark::State& state) {
    const auto bps = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        const PacedLineOptions line = Line(bps);
        LinkedPorts l({}, true, &line);
        if (!l.up()) {
            state.SkipWithError("the link does not come up");
            return;
        }
        // Both ends agreed on the enhanced format (the window of 1023 channels); the calling
        // end switches to it with its first call.
        bool agreed = true;
        for (uint32_t p : {l.a(), l.b()})
            l.On(p, [&] { agreed = agreed && Proc().port->window == 1023; });
        if (!agreed) {
            state.SkipWithError("the link is not in the enhanced format");
            return;
        }
        CorePool* netbfrs = nullptr;
        CoreNetbfrPool(&netbfrs);
        auto in_use = [&] {
            uint32_t n = 0;
            l.On(l.a(), [&] { n = Proc().pool->in_use(); });
            return n;
        };
        const double idle_cpu = IdleCpu(l);
        const long rss_before = StatusKb("VmRSS:");
        const uint32_t driver_before = in_use();
        const uint32_t netbfr_before = netbfrs != nullptr ? CorePoolInUse(netbfrs) : 0;
        // Twice: the second round shows whether what the first left behind is used again.
        Round first, second;
        std::string error;
        if (!HundredRound(l, netbfrs, in_use, &first, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const uint32_t driver_after_first = in_use();
        if (!HundredRound(l, netbfrs, in_use, &second, &error)) {
            state.SkipWithError(("second round: " + error).c_str());
            return;
        }
        const uint32_t driver_after_second = in_use();
        const uint32_t netbfr_after = netbfrs != nullptr ? CorePoolInUse(netbfrs) : 0;
        state.SetIterationTime(first.open + first.exchange + first.close);
        state.counters["open_s"] = first.open;
        state.counters["exchange_s"] = first.exchange;
        state.counters["close_s"] = first.close;
        state.counters["open2_s"] = second.open;
        state.counters["idle_cpu_pct"] = idle_cpu;
        state.counters["idle100_cpu_pct"] = first.idle_cpu;
        state.counters["driver_kb_each"] =
            (static_cast<double>(first.driver_open) - driver_before) / 1024.0 / 100;
        state.counters["netbfr_kb_each"] =
            (static_cast<double>(first.netbfr_open) - netbfr_before) / 1024.0 / 100;
        state.counters["rss_growth_kb"] = static_cast<double>(first.rss_open - rss_before);
        // Channel blocks stay with their logical channel for the next circuit on it.
        state.counters["driver_kept_b"] =
            static_cast<double>(driver_after_first) - static_cast<double>(driver_before);
        state.counters["driver_round2_b"] =
            static_cast<double>(driver_after_second) - static_cast<double>(driver_after_first);
        state.counters["netbfr_left_b"] =
            static_cast<double>(netbfr_after) - static_cast<double>(netbfr_before);
    }
}

}  // namespace

BENCHMARK(BM_LinkGoodput)
    ->Arg(19200)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SessionGoodput)
    ->Args({19200, 1})
    ->Args({19200, 15})
    ->Args({115200, 1})
    ->Args({115200, 15})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_EchoRoundTrip)
    ->Args({19200, 1})
    ->Args({19200, 200})
    ->Args({115200, 1})
    ->Args({115200, 200})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredChannels)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
