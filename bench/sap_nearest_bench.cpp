// Nearest-service queries to a running vsapdmn, as a remote node asks them: answers per second
// and their latency (p50, p99), with 1, 10 and 100 services advertised. The one service of the
// queried type stands last in the table, so each answer walks every entry. The daemon runs as
// the server starts it, through sap-client, on a segment and in a namespace of the benchmark's
// own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipx.h"
#include "platform/process.h"
#include "sapd/sap_wire.h"
#include "test_files.h"

namespace {

namespace ipx = plat::ipx;

constexpr uint16_t kQueriedType = 0x0640;
constexpr int32_t kAnswerMs = 2000;

std::string BesideThisProgram(const char* name) {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    ::close(fd);
    return ok ? ntohs(a.sin_port) : 213;
}

// Starts the program with its standard output on /dev/null.
std::unique_ptr<plat::ChildProcess> StartQuiet(const std::vector<std::string>& args) {
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    auto child = plat::ChildProcess::Start(args[0], args);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null);
    return child;
}

// A daemon serving n services, and the remote node's socket that asks it.
class Served {
  public:
    explicit Served(int n) : services_(n) {
        const std::string id = std::to_string(::getpid()) + "n" + std::to_string(n);
        ::setenv("VLCORE_NS", ("sapbench" + id).c_str(), 1);
        ::setenv("VORLIN_IPX_SEGMENT", ("127.255.255.255:" + std::to_string(FreePort())).c_str(),
                 1);
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
        std::vector<std::string> args{BesideThisProgram("sap-client")};
        // For more than ten the table grows behind its first ten entries, which fill from
        // their end: the service advertised last, or first, stands last.
        const int last = n > 10 ? n - 1 : 0;
        for (int i = 0; i < n; ++i) {
            char words[3][40];
            std::snprintf(words[0], sizeof words[0], "S%d", i);
            std::snprintf(words[1], sizeof words[1], "0x%04x", i == last ? kQueriedType : 0x1111);
            std::snprintf(words[2], sizeof words[2], "1:0303030303%02x:8104", i & 0xFF);
            args.insert(args.end(), {"advertise", words[0], words[1], words[2]});
        }
        args.insert(args.end(), {"sleep", "86400000"});
        client_ = StartQuiet(args);
        ::setenv("VORLIN_IPX_NODE", "0a0a0a0a0a0a", 1);
        ipx::Startup();
        ::unsetenv("VORLIN_IPX_NODE");
        socket_ = ipx::Socket::Open(sapd::kSapProtocol);
        if (socket_ != nullptr) {
            socket_->SetBroadcast(true);
            socket_->Bind(0);
        }
        // Ready once every service is advertised: the queried one comes last.
        for (int tries = 0; tries < 200 && !Ask(); ++tries)
            plat::SleepMilliseconds(50);
    }
    ~Served() {
        socket_.reset();
        ipx::Cleanup();
        if (client_ != nullptr) {
            ::kill(client_->pid(), SIGTERM);
            client_->WaitExit(10000);
        }
    }
    int services() const { return services_; }

    // One nearest query and its answer: true when it came.
    bool Ask() {
        if (socket_ == nullptr) return false;
        uint8_t query[sapd::kQueryMinSize];
        sapd::PutBe16(query, sapd::kNearestQuery);
        sapd::PutBe16(query + 2, kQueriedType);
        ipx::Address every;
        every.node = ipx::kBroadcastNode;
        every.socket = sapd::kSapSocket;
        if (socket_->SendTo(query, sizeof query, every) < 0) return false;
        uint8_t answer[ipx::kMaxData];
        for (;;) {
            if (socket_->WaitReadable(kAnswerMs) != 1) return false;
            const int size = socket_->ReceiveFrom(answer, sizeof answer, nullptr);
            if (size == static_cast<int>(2 + sapd::kEntrySize) &&
                sapd::GetBe16(answer) == sapd::kNearestResponse)
                return true;
        }
    }

  private:
    int services_;
    testfiles::TempDir dir_;
    std::unique_ptr<plat::ChildProcess> client_;
    std::unique_ptr<ipx::Socket> socket_;
};

void BM_NearestQuery(benchmark::State& state) {
    static std::unique_ptr<Served> served;
    const int n = static_cast<int>(state.range(0));
    if (served == nullptr || served->services() != n) {
        served.reset();
        served = std::make_unique<Served>(n);
    }
    std::vector<double> latencies;
    int64_t lost = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool answered = served->Ask();
        const auto took = std::chrono::steady_clock::now() - start;
        if (answered)
            latencies.push_back(std::chrono::duration<double, std::micro>(took).count());
        else
            ++lost;
    }
    if (latencies.empty()) {
        state.SkipWithError("no query was answered");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["answers"] =
        benchmark::Counter(static_cast<double>(latencies.size()), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_NearestQuery)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
