// xpcnet: the core's network layer as far as the serial port driver needs it, for trying the
// driver from a shell and from tests.
//
//   xpcnet [--ns NS] [--port NAME] COMMAND [ARGS] [+ COMMAND [ARGS]]...
//
// It loads vlxpc.so (beside this program), sets up the ports of vorlin.ini in this process
// (which starts the daemon selvad when none runs), runs the commands in order on the first
// port (or the one --port names), and leaves the ports again. --ns NS stands for VLCORE_NS.
// Each request command prints one line beginning "status=0x..". Exit status 0 when every
// command succeeded, 1 when a request failed, 2 on bad usage, 3 when the ports cannot be set
// up. Every signal message the driver shows the client is printed as "signal: TEXT". SIGINT or
// SIGTERM end the command that runs (a listen, a wait) and the client leaves its ports.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "vlcore/task.h"
#include "xpc_host.h"

namespace {

volatile int g_stop = 0;

void OnStop(int) {
    g_stop = 1;
}

void ShowSignal(const char* text, uint16_t) {
    std::printf("signal: %s\n", text);
    std::fflush(stdout);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: xpcnet [--ns NS] [--port NAME] COMMAND [ARGS] [+ COMMAND [ARGS]]...\n"
                 "commands:\n");
    for (const xpcnet::Command& c : xpcnet::Commands())
        std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}

struct Step {
    const xpcnet::Command* command;
    std::vector<std::string> args;
};

}  // namespace

int main(int argc, char** argv) {
    std::string port_name;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ns" && i + 1 < argc) {
            ::setenv("VLCORE_NS", argv[++i], 1);
        } else if (a == "--port" && i + 1 < argc) {
            port_name = argv[++i];
        } else if (a == "--help" || a == "-h") {
            return Usage();
        } else {
            break;
        }
    }
    std::vector<Step> steps;
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "+") {
            if (steps.empty() || i + 1 == argc) return Usage();
            continue;
        }
        if (steps.empty() || std::string(argv[i - 1]) == "+") {
            const xpcnet::Command* c = xpcnet::FindCommand(word);
            if (c == nullptr) {
                std::fprintf(stderr, "xpcnet: no command %s\n", word.c_str());
                return Usage();
            }
            steps.push_back({c, {}});
        } else {
            steps.back().args.push_back(word);
        }
    }
    if (steps.empty()) return Usage();

    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    CoreInit(0, nullptr);
    CoreSetSignalRoutine(ShowSignal);
    xpcnet::Client client;
    client.stop = &g_stop;
    std::string error;
    if (!xpchost::LoadDriver(&client.driver, &error)) {
        std::fprintf(stderr, "xpcnet: %s\n", error.c_str());
        CoreTerm();
        return 3;
    }
    std::vector<std::string> missing;
    const std::vector<xpchost::PortConfig> ports = xpchost::ConfiguredPorts(&missing);
    for (const std::string& m : missing)
        std::fprintf(stderr, "xpcnet: %s has no XPC_PORT_%s in vorlin.ini\n", m.c_str(), m.c_str());
    std::vector<uint32_t> joined;
    int result = 0;
    for (const xpchost::PortConfig& p : ports) {
        if (!port_name.empty() && p.name != port_name) continue;
        uint32_t h = 0;
        uint16_t status = xpchost::SetUpPort(client.driver, p, &h);
        if (status == 0) status = client.driver.ProcessInit(h, 1);
        if (status != 0) {
            std::fprintf(stderr, "xpcnet: cannot set up %s (0x%X)\n", p.name.c_str(), status);
            result = 3;
            continue;
        }
        joined.push_back(h);
        if (client.port == 0) {
            client.port = h;
            client.port_name = p.name;
        }
    }
    if (client.port == 0) {
        if (result == 0)
            std::fprintf(stderr, "xpcnet: no port %s in vorlin.ini (XPC_PORTS)\n",
                         port_name.empty() ? "at all" : port_name.c_str());
        result = 3;
    }
    for (size_t s = 0; result != 3 && s < steps.size() && g_stop == 0; ++s) {
        const int r = steps[s].command->routine(client, steps[s].args);
        std::fflush(stdout);
        if (r == 2) {
            std::fprintf(stderr, "usage: %s\n", steps[s].command->usage);
            result = 2;
            break;
        }
        if (r != 0) result = 1;
    }
    for (uint32_t h : joined)
        client.driver.ProcessInit(h, 0);
    CoreTerm();
    return result;
}
