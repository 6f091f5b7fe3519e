// sap-query: plays a remote node towards vsapdmn.
//
//   sap-query [--node HEX] [--wait MS] general|nearest TYPE
//   sap-query [--node HEX] listen MS
//
// general and nearest send that query for the type (0xffff: all types) to every node's socket
// 0x452 from a dynamic socket and print what is answered within --wait milliseconds (1000);
// listen binds socket 0x452 itself and prints what is sent there (the broadcasts) for MS
// milliseconds. Each entry heard is one line, "op 4 type 0x1234 name S1 net 00000001 node
// 020202020202 socket 0x8104 hops 1", and the last line is "replies N", N the responses heard.
// --node gives this node's address (VORLIN_IPX_NODE), so that one machine plays several.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_signals.h"
#include "platform/ipx.h"
#include "platform/process.h"
#include "sap_text.h"
#include "sapd/sap_wire.h"

namespace {

namespace ipx = plat::ipx;

constexpr int kUsage = 64;
constexpr int32_t kDefaultWaitMs = 1000;

void Usage() {
    std::fprintf(stderr,
                 "usage: sap-query [--node HEX] [--wait MS] general|nearest TYPE\n"
                 "       sap-query [--node HEX] listen MS\n");
}

int Fail(const char* what) {
    std::fprintf(stderr, "sap-query: %s (error %d)\n", what, ipx::LastError());
    return 1;
}

// Prints every response that reaches the socket within ms; the count of them.
int Hear(ipx::Socket& socket, int32_t ms) {
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    int replies = 0;
    uint8_t datagram[ipx::kMaxData];
    for (;;) {
        const int64_t left = deadline - plat::MonotonicMilliseconds();
        if (left <= 0 || host_signals::StopRequested()) break;
        // Short waits, so that a stop signal is seen soon.
        const int ready = socket.WaitReadable(static_cast<int32_t>(left < 100 ? left : 100));
        if (ready < 0) return Fail("cannot wait for datagrams");
        if (ready == 0) continue;
        ipx::Address from;
        const int size = socket.ReceiveFrom(datagram, sizeof datagram, &from);
        if (size < 2) continue;
        const uint16_t operation = sapd::GetBe16(datagram);
        if (operation != sapd::kGeneralResponse && operation != sapd::kNearestResponse) continue;
        ++replies;
        const size_t entries = (static_cast<size_t>(size) - 2) / sapd::kEntrySize;
        for (size_t i = 0; i < entries; ++i)
            std::printf(
                "%s\n",
                saptools::ShowEntry(operation, datagram + 2 + sapd::kEntrySize * i).c_str());
    }
    std::printf("replies %d\n", replies);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::InstallStopSignals();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int32_t wait_ms = kDefaultWaitMs;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--node") {
            ::setenv("VORLIN_IPX_NODE", argv[i + 1], 1);
        } else if (option == "--wait") {
            auto ms = saptools::ParseMilliseconds(argv[i + 1]);
            if (!ms) {
                Usage();
                return kUsage;
            }
            wait_ms = *ms;
        } else {
            break;
        }
    }
    if (argc - i != 2) {
        Usage();
        return kUsage;
    }
    const std::string mode = argv[i];
    uint16_t operation = 0;
    uint16_t type = 0;
    if (mode == "general" || mode == "nearest") {
        auto t = saptools::ParseType(argv[i + 1]);
        if (!t) {
            Usage();
            return kUsage;
        }
        operation = mode == "general" ? sapd::kGeneralQuery : sapd::kNearestQuery;
        type = *t;
    } else if (mode == "listen") {
        auto ms = saptools::ParseMilliseconds(argv[i + 1]);
        if (!ms) {
            Usage();
            return kUsage;
        }
        wait_ms = *ms;
    } else {
        Usage();
        return kUsage;
    }

    ipx::Settings settings;
    std::string problem;
    if (!ipx::ReadSettings(&settings, &problem)) {
        std::fprintf(stderr, "sap-query: %s\n", problem.c_str());
        return 1;
    }
    if (ipx::Startup() != 0) return Fail("cannot start the IPX layer");
    auto socket = ipx::Socket::Open(sapd::kSapProtocol);
    if (socket == nullptr) return Fail("cannot open an IPX socket");
    if (socket->SetBroadcast(true) != 0) return Fail("cannot set the broadcast option");
    int status = 0;
    if (operation == 0) {
        if (socket->Bind(sapd::kSapSocket) != 0) return Fail("cannot bind socket 0x452");
        status = Hear(*socket, wait_ms);
    } else {
        if (socket->Bind(0) != 0) return Fail("cannot bind a socket");
        uint8_t query[sapd::kQueryMinSize];
        sapd::PutBe16(query, operation);
        sapd::PutBe16(query + 2, type);
        ipx::Address every;
        every.node = ipx::kBroadcastNode;
        every.socket = sapd::kSapSocket;
        if (socket->SendTo(query, sizeof query, every) < 0) return Fail("cannot send the query");
        status = Hear(*socket, wait_ms);
    }
    socket.reset();
    ipx::Cleanup();
    return status;
}
