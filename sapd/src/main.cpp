// vsapdmn: advertises the product server's services on the IPX network with SAP.
#include <unistd.h>

#include "daemon_main.h"
#include "host_signals.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // SIGINT, SIGTERM and SIGHUP stop the daemon as the withdrawal of its last service does:
    // every service left goes out once more with hops 16 before it ends. So does the end of
    // the server that started it, whose services are then gone with it.
    host_signals::InstallStopSignals();
    const pid_t server = ::getppid();
    return sapd::SapDaemonMain(argc, argv, [server] {
        return host_signals::StopRequested() || !plat::ParentAlive(server);
    });
}
