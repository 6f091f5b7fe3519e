// Any bytes as a datagram the responder receives, over a table with live, withdrawn and
// 48-character services; every answer is checked as it would go on the wire, then the
// broadcast. The first byte chooses whether the daemon is stopping.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sap_checks.h"
#include "service_table.h"
#include "service_threads.h"

namespace {

void Advertise(sapd::SapDaemon& d, const std::string& name, uint16_t type, uint8_t node) {
    char n[sapd::kNameSize] = {};
    std::memcpy(n, name.data(), std::min(name.size(), sizeof n));
    const uint8_t t[2] = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
    uint8_t address[sapd::kAddressSize] = {0, 0, 0, 1, node, node, node, node, node, node, 0x81, 4};
    sapd::AddToSapTable(d, n, t, address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    sapd::SapDaemon d;
    sapd::GrowTable(d);
    for (int i = 0; i < 5; ++i)
        Advertise(d, "S" + std::to_string(i), 0x1234, static_cast<uint8_t>(i + 1));
    Advertise(d, std::string(48, 'L'), 0x0004, 9);
    Advertise(d, "ALL", 0xFFFF, 10);
    Advertise(d, "W", 0x1234, 11);
    char w[sapd::kNameSize] = {'W'};
    const uint8_t type[2] = {0x12, 0x34};
    sapd::ShutdownService(d, w, type);
    d.stopping = (data[0] & 1) != 0;

    plat::ipx::Address from;
    from.node = {0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A};
    from.socket = 0x4001;
    sapfuzz::CheckingSink sink;
    sapfuzz::Check(sapd::AnswerQuery(d, data + 1, size - 1, from, sink) == sapd::kOk,
                   "an answer that could be sent");
    sapfuzz::CheckTable(d);
    // A query never lets an entry go: the broadcast still carries the withdrawn one.
    sapfuzz::Check(d.table.in_use_count == 8, "queries leave the table as it was");
    sapfuzz::Check(sapd::Broadcast(d, sink) == sapd::kOk, "a broadcast that could be sent");
    sapfuzz::CheckTable(d);
    return 0;
}
