// sap-client: plays the product's server towards vsapdmn.
//
//   sap-client [--daemon PATH] [--arg ARG]... REQUEST...
//
// Creates the request block and the four events (auto-reset), sets the block's active word,
// starts the daemon (vsapdmn beside this program unless --daemon names one, with each --arg as
// an argument), waits until it is ready and hands it the requests one at a time:
//
//   advertise NAME TYPE NET:NODE:SOCKET    withdraw NAME TYPE    debug on|off    sleep MS
//   -    (more requests from standard input, one a line)
//
// printing "advertise S1 0x1234 result 0" for each. At the end a daemon that still serves is
// asked to stop (SIGTERM: it withdraws what is left on the network), and "daemon exit N" is
// printed. Exit status 0 when every request was answered and the daemon ended with 0, 1
// otherwise, 64 for a command line that cannot be used.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host_signals.h"
#include "platform/named_event.h"
#include "platform/object_namespace.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "sap_text.h"
#include "sapd/request_block.h"

namespace {

using plat::NamedEvent;

constexpr int kUsage = 64;
// How long the daemon may take to get ready, to answer a request, and to end.
constexpr int32_t kReadyMs = 30000;
constexpr int32_t kAnswerMs = 30000;
constexpr int32_t kEndMs = 30000;
// Waits and sleeps are cut into slices of this length, so that a stop signal or the daemon's death
// is noticed within about 20 ms instead of after the whole limit.
constexpr int32_t kSliceMs = 20;

// One parsed request. Only the fields that belong to its kind are filled in; the rest keep their
// zero defaults, so a Withdraw carries an all-zero address.
struct Request {
    enum Kind { Advertise, Withdraw, Debug, Sleep, FromInput } kind = Advertise;
    std::string name;
    uint16_t type = 0;
    std::array<uint8_t, 12> address{};
    bool debug_on = false;
    int32_t ms = 0;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: sap-client [--daemon PATH] [--arg ARG]... REQUEST...\n"
                 "requests: advertise NAME TYPE NET:NODE:SOCKET | withdraw NAME TYPE |\n"
                 "          debug on|off | sleep MS | - (more from standard input)\n");
}

// Reads requests from words; false with a message when they cannot be used.
bool ParseRequests(const std::vector<std::string>& words, std::vector<Request>* out,
                   std::string* problem) {
    // At the top of each round i stands on a verb, and each branch moves it past that verb and its
    // arguments. With "sleep 5 debug on" it goes 0, 2, 4 and the loop ends.
    for (size_t i = 0; i < words.size();) {
        const std::string& verb = words[i];
        // The last word needed is words[i + count], so that index must exist. "withdraw S1 4"
        // passes with 2 < 3, while "advertise S1 4" fails with 3 < 3.
        auto need = [&](size_t count) {
            if (i + count < words.size()) return true;
            *problem = "'" + verb + "' needs " + std::to_string(count) + " more word(s)";
            return false;
        };
        Request r;
        if (verb == "advertise" || verb == "withdraw") {
            const size_t count = verb == "advertise" ? 3 : 2;
            if (!need(count)) return false;
            r.kind = verb == "advertise" ? Request::Advertise : Request::Withdraw;
            r.name = words[i + 1];
            // A command-line argument cannot contain a NUL, but a line from standard input can,
            // and ShowName would cut such a name short when the result is printed.
            if (r.name.empty() || r.name.size() > sapd::kNameSize ||
                r.name.find('\0') != std::string::npos) {
                *problem = "a service name has 1 to 48 bytes: " + r.name;
                return false;
            }
            auto type = saptools::ParseType(words[i + 2]);
            if (!type) {
                *problem = "not a service type: " + words[i + 2];
                return false;
            }
            r.type = *type;
            if (r.kind == Request::Advertise) {
                auto address = saptools::ParseAddress(words[i + 3]);
                if (!address) {
                    *problem = "not an address NET:NODE:SOCKET: " + words[i + 3];
                    return false;
                }
                r.address = *address;
            }
            i += count + 1;
        } else if (verb == "debug") {
            if (!need(1)) return false;
            if (words[i + 1] != "on" && words[i + 1] != "off") {
                *problem = "debug is 'on' or 'off': " + words[i + 1];
                return false;
            }
            r.kind = Request::Debug;
            r.debug_on = words[i + 1] == "on";
            i += 2;
        } else if (verb == "sleep") {
            if (!need(1)) return false;
            auto ms = saptools::ParseMilliseconds(words[i + 1]);
            if (!ms) {
                *problem = "not a number of milliseconds: " + words[i + 1];
                return false;
            }
            r.kind = Request::Sleep;
            r.ms = *ms;
            i += 2;
        } else if (verb == "-") {
            // This is only a marker. Input is read when Run reaches it, so the requests before it
            // have been answered by then, and those after it wait for the input to end.
            r.kind = Request::FromInput;
            i += 1;
        } else {
            *problem = "unknown request: " + verb;
            return false;
        }
        out->push_back(r);
    }
    return true;
}

// Builds the path of a program in this executable's own directory, whatever the current directory
// is. If the link cannot be read, the bare name is returned.
std::string BesideThisProgram(const char* name) {
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// Owns the shared block, the events and the daemon process. The order of calls is Create,
// StartDaemon, Run, Finish: the later steps use the block, events and process without checking
// them for null. Finish is also due after a failed StartDaemon, since the process may be running
// although it never became ready.
class Client {
  public:
    bool Create();
    bool StartDaemon(const std::string& program, const std::vector<std::string>& args);
    // Runs the requests; false once one could not be handed over.
    bool Run(const std::vector<Request>& requests);
    int Finish();

  private:
    enum class Waited { Signaled, DaemonEnded, TimedOut, Stopped };
    Waited WaitFor(NamedEvent& event, int32_t limit_ms);
    bool Hand(const Request& r);
    bool Explain(Waited w, const char* what);
    bool RunInput();

    std::unique_ptr<plat::SharedBlock> block_;
    std::unique_ptr<NamedEvent> daemon_event_, get_request_, submit_, complete_;
    std::unique_ptr<plat::ChildProcess> daemon_;
};

bool Client::Create() {
    auto make = [](const char* name) {
        return NamedEvent::Create(plat::NamespacedName(name), NamedEvent::Kind::AutoReset);
    };
    const std::string block_name = plat::NamespacedName(sapd::kBlockName);
    block_ = plat::SharedBlock::Create(block_name, sapd::kBlockSize);
    daemon_event_ = make(sapd::kDaemonEventName);
    get_request_ = make(sapd::kGetRequestEventName);
    submit_ = make(sapd::kSubmitEventName);
    complete_ = make(sapd::kCompleteEventName);
    // Everything is attempted first and tested once. Whatever was created stays owned by the
    // members until the Client is destroyed.
    if (block_ == nullptr || daemon_event_ == nullptr || get_request_ == nullptr ||
        submit_ == nullptr || complete_ == nullptr) {
        std::fprintf(stderr,
                     "sap-client: cannot create the request block and events as %s (another "
                     "server in this namespace, or VLCORE_NS unusable)\n",
                     block_name.c_str());
        return false;
    }
    // Set before the daemon is started, so it finds the word already at 1. Finish reads the same
    // word to decide whether the daemon is still serving.
    sapd::PutLe32(block_->data() + sapd::kActiveOffset, 1);
    return true;
}

bool Client::StartDaemon(const std::string& program, const std::vector<std::string>& args) {
    // The program path is also the first element of the argument list, as argv[0] by convention;
    // the --arg values follow it.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    daemon_ = plat::ChildProcess::Start(program, argv);
    if (daemon_ == nullptr) {
        std::fprintf(stderr, "sap-client: cannot start %s\n", program.c_str());
        return false;
    }
    return Explain(WaitFor(*daemon_event_, kReadyMs), "get ready");
}

// Waits for the event while watching for a stop request and for the daemon's end. daemon_ must be
// set. The limit is tested after each slice, so a wait can overrun it by about one slice.
Client::Waited Client::WaitFor(NamedEvent& event, int32_t limit_ms) {
    const int64_t deadline = plat::MonotonicMilliseconds() + limit_ms;
    for (;;) {
        // The event is tested first, so a signal that has already arrived wins over a stop request
        // or an ended daemon. The events are auto-reset, so a successful wait also uses the signal
        // up.
        if (event.Wait(kSliceMs) == NamedEvent::WaitResult::Signaled) return Waited::Signaled;
        if (host_signals::StopRequested()) return Waited::Stopped;
        if (!daemon_->Alive()) {
            // It may have signalled just before it ended.
            return event.Wait(0) == NamedEvent::WaitResult::Signaled ? Waited::Signaled
                                                                     : Waited::DaemonEnded;
        }
        if (plat::MonotonicMilliseconds() >= deadline) return Waited::TimedOut;
    }
}

// Turns the outcome of a wait into success or a message. The text in what must be a verb phrase
// that fits both sentences, such as "take a request". A requested stop prints nothing, because it
// is not the daemon's failure.
bool Client::Explain(Waited w, const char* what) {
    switch (w) {
        case Waited::Signaled:
            return true;
        case Waited::DaemonEnded:
            std::fprintf(stderr, "sap-client: the daemon ended before it could %s\n", what);
            return false;
        case Waited::TimedOut:
            std::fprintf(stderr, "sap-client: the daemon did not %s in time\n", what);
            return false;
        case Waited::Stopped:
            return false;
    }
    return false;
}

// Carries out one exchange: wait for the daemon to ask for a request, fill the block, signal
// submit_, wait for complete_, then read the result. The block is written only between the first
// wait and submit_, so the two processes do not use the request fields at the same time.
bool Client::Hand(const Request& r) {
    if (!Explain(WaitFor(*get_request_, kAnswerMs), "take a request")) return false;
    uint8_t* b = block_->data();
    // Clears what the previous request left behind. The name copy below writes no NUL of its own,
    // so a shorter name is ended by these zeros.
    std::memset(b + sapd::kRequestOffset, 0, sapd::kInitOffset - sapd::kRequestOffset);
    if (r.kind == Request::Debug) {
        sapd::PutLe16(b + sapd::kRequestOffset, sapd::kSetDebug);
        sapd::PutLe16(b + sapd::kDebugOffset, r.debug_on ? 1 : 0);
    } else {
        sapd::PutLe16(b + sapd::kRequestOffset,
                      r.kind == Request::Advertise ? sapd::kAdvertise : sapd::kWithdraw);
        // A name of 48 bytes fills the field without a NUL.
        std::copy(r.name.begin(), r.name.end(), b + sapd::kNameOffset);
        // The type is stored high byte first, unlike the little-endian request code above: 0x1234
        // becomes 0x12, 0x34.
        b[sapd::kTypeOffset] = static_cast<uint8_t>(r.type >> 8);
        b[sapd::kTypeOffset + 1] = static_cast<uint8_t>(r.type);
        std::memcpy(b + sapd::kAddressOffset, r.address.data(), r.address.size());
    }
    // Must come after the last field is written, since the daemon may read the block as soon as it
    // wakes.
    submit_->Set();
    if (!Explain(WaitFor(*complete_, kAnswerMs), "answer")) return false;
    // Valid only once complete_ was signalled. A non-zero result is printed but still counts as
    // answered, so it does not make Hand fail.
    const uint32_t result = sapd::GetLe32(b + sapd::kResultOffset);
    const auto* name = reinterpret_cast<const uint8_t*>(r.name.data());
    if (r.kind == Request::Debug)
        std::printf("debug %s result %u\n", r.debug_on ? "on" : "off", result);
    else
        std::printf("%s %s %s result %u\n", r.kind == Request::Advertise ? "advertise" : "withdraw",
                    saptools::ShowName(name, r.name.size()).c_str(),
                    saptools::ShowType(r.type).c_str(), result);
    return true;
}

bool Client::RunInput() {
    std::string line;
    while (!host_signals::StopRequested() && std::getline(std::cin, line)) {
        std::istringstream split(line);
        std::vector<std::string> words;
        // Splitting is at white space and knows no quotes, so a name with a space can be given on
        // the command line but not here.
        for (std::string w; split >> w;)
            words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        std::vector<Request> requests;
        std::string problem;
        // The whole line is parsed before any of it runs, so one bad word drops the valid requests
        // on that line too. Unlike a bad command line, it does not end the program.
        if (!ParseRequests(words, &requests, &problem)) {
            std::fprintf(stderr, "sap-client: %s (line ignored)\n", problem.c_str());
            continue;
        }
        // A line holding "-" comes back into RunInput through Run; the inner call reads the same
        // input to its end, and the outer loop then finds nothing more.
        if (!Run(requests)) return false;
    }
    return true;
}

bool Client::Run(const std::vector<Request>& requests) {
    for (const Request& r : requests) {
        if (host_signals::StopRequested()) return false;
        if (r.kind == Request::Sleep) {
            // The sleep ends at the first slice boundary at or after the time asked for: "sleep
            // 50" takes three slices, about 60 ms.
            const int64_t until = plat::MonotonicMilliseconds() + r.ms;
            while (!host_signals::StopRequested() && plat::MonotonicMilliseconds() < until)
                plat::SleepMilliseconds(kSliceMs);
        } else if (r.kind == Request::FromInput) {
            if (!RunInput()) return false;
        } else if (!Hand(r)) {
            return false;
        }
    }
    return true;
}

int Client::Finish() {
    if (daemon_ == nullptr) return -1;
    // A daemon that is alive but whose active word is 0 is taken to be ending already, so it gets
    // no signal and is only waited for.
    if (daemon_->Alive() && sapd::GetLe32(block_->data() + sapd::kActiveOffset) != 0) {
        // Still serving: asked to stop, it withdraws what is left before it ends.
        ::kill(daemon_->pid(), SIGTERM);
    }
    if (!daemon_->WaitExit(kEndMs)) {
        std::fprintf(stderr, "sap-client: the daemon did not end; it is killed\n");
        daemon_->Terminate();
    }
    const int status = daemon_->exit_status();
    std::printf("daemon exit %d\n", status);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::InstallStopSignals();
    // Line buffering makes each result appear at once even when the output is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string daemon = BesideThisProgram("vsapdmn");
    std::vector<std::string> daemon_args;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given as the last word, without its value, fails this test and ends in the
        // "--" branch as a usage error. A single "-" does not match that branch and is kept as a
        // request.
        if (a == "--daemon" && i + 1 < argc) {
            daemon = argv[++i];
        } else if (a == "--arg" && i + 1 < argc) {
            daemon_args.emplace_back(argv[++i]);
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            Usage();
            return kUsage;
        } else {
            words.push_back(a);
        }
    }
    std::vector<Request> requests;
    std::string problem;
    // All words are checked before anything is created, so a mistake in the last request means
    // that no daemon is started and no earlier request is sent.
    if (words.empty() || !ParseRequests(words, &requests, &problem)) {
        if (!problem.empty()) std::fprintf(stderr, "sap-client: %s\n", problem.c_str());
        Usage();
        return kUsage;
    }
    Client client;
    if (!client.Create()) return 1;
    if (!client.StartDaemon(daemon, daemon_args)) {
        client.Finish();
        return 1;
    }
    // Finish runs even when Run failed, so that the daemon is ended and its exit status printed in
    // either case.
    const bool handed = client.Run(requests);
    const int status = client.Finish();
    return handed && status == 0 ? 0 : 1;
}
