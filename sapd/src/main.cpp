// vsapdmn: advertises the product server's services on the IPX network with SAP.
#include "daemon_main.h"
#include "host_signals.h"

int main(int argc, char** argv) {
    // SIGINT, SIGTERM and SIGHUP stop the daemon as the withdrawal of its last service does:
    // every service left goes out once more with hops 16 before it ends.
    host_signals::InstallStopSignals();
    return sapd::SapDaemonMain(argc, argv, host_signals::StopRequested);
}
