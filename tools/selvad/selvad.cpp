// selvad: the daemon of the serial port driver. It owns the COM devices of every port that
// vorlin.ini configures and polls them while any client process uses a port.
//
//   selvad [PORT]
//
// The driver starts it (beside the client's program) when a client sets itself up on a port
// and no daemon is registered, with the port's text as its argument. It sets every configured
// port up, registers as the device owner, and its first XPC_ProcessInit runs the pulse loop,
// which returns once the last client has left; then it leaves every port and ends. Its lines
// go to the product log; exit status 0, 1 when it cannot run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vlcore/task.h"
#include "xpc_host.h"

namespace {

void Log(const std::string& text) {
    CoreLogText(0, 0, 0, ("selvad: " + text).c_str());
}

// A daemon keeps no terminal's input or output (its lines go to the log) and is in a session
// of its own, so that a terminal's interrupt does not reach it.
void Detach() {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (null > 1) ::close(null);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: selvad [PORT]\n");
        return 2;
    }
    Detach();
    CoreInit(argc, argv);
    const std::string asked = argc == 2 ? argv[1] : "";
    xpchost::Driver driver;
    std::string error;
    if (!xpchost::LoadDriver(&driver, &error)) {
        Log(error);
        CoreTerm();
        return 1;
    }
    std::vector<std::string> missing;
    const std::vector<xpchost::PortConfig> ports = xpchost::ConfiguredPorts(&missing);
    for (const std::string& m : missing)
        Log(std::string(m)
                .append(" is listed in XPC_PORTS without its XPC_PORT_")
                .append(m)
                .append(" parameters"));
    std::vector<uint32_t> handles;
    size_t first = 0;
    for (const xpchost::PortConfig& p : ports) {
        uint32_t h = 0;
        const uint16_t status = xpchost::SetUpPort(driver, p, &h);
        if (status != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "cannot set up %s (0x%X)", p.name.c_str(), status);
            Log(text);
            continue;
        }
        if (p.name == asked) first = handles.size();
        handles.push_back(h);
    }
    if (handles.empty()) {
        Log("no port to poll (XPC_PORTS in vorlin.ini)");
        CoreTerm();
        return 1;
    }
    if (!asked.empty() && first == 0 && ports.front().name != asked)
        Log("started for " + asked + ", which vorlin.ini does not configure");
    uint16_t status = driver.RegisterDaemon(static_cast<uint32_t>(::getpid()), 0);
    if (status == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "process %d polls %zu port(s)",
                      static_cast<int>(::getpid()), handles.size());
        Log(text);
        // Returns once the last client has left every port.
        status = driver.ProcessInit(handles[first], 1);
        if (status != 0) {
            char failed[64];
            std::snprintf(failed, sizeof failed, "XPC_ProcessInit gives 0x%X", status);
            Log(failed);
        }
    }
    for (uint32_t h : handles)
        driver.ProcessInit(h, 0);
    driver.DeRegisterDaemon();
    Log("the last client has left");
    CoreTerm();
    return status == 0 ? 0 : 1;
}
