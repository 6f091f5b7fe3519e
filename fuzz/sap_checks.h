// What the SAP fuzz targets hold every answer and every table to: a sink that checks each
// datagram before it would go on the wire, and the table's counts against its entries.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon.h"
#include "sapd/sap_wire.h"
#include "send_packets.h"

namespace sapfuzz {

inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

class CheckingSink : public sapd::DatagramSink {
  public:
    int SendTo(const uint8_t* data, size_t size, const plat::ipx::Address& to) override {
        // The lower bound comes first, so an empty datagram fails here and size - 2 can't wrap
        // below zero. The two bytes left out of the division hold the response code.
        Check(size >= 2 + sapd::kEntrySize && size <= sapd::kResponseMaxSize &&
                  (size - 2) % sapd::kEntrySize == 0,
              "a response of one to three entries");
        const uint16_t op = sapd::GetBe16(data);
        Check(op == sapd::kGeneralResponse || op == sapd::kNearestResponse, "a response code");
        Check(op != sapd::kNearestResponse || size == 2 + sapd::kEntrySize,
              "a nearest response of one entry");
        // The size check above leaves whole entries only, so each hop count read here lies inside
        // the datagram.
        for (size_t at = 2; at < size; at += sapd::kEntrySize) {
            const uint16_t hops = sapd::GetBe16(data + at + sapd::kEntryHops);
            Check(hops == sapd::kHopsReachable || hops == sapd::kHopsGoingDown, "hops 1 or 16");
        }
        Check(to.socket != 0, "an address to answer");
        ++sent;
        // Every datagram counts as sent in full, so the sink itself never makes an answer or a
        // broadcast fail.
        return static_cast<int>(size);
    }
    size_t sent = 0;
};

// Takes the table's mutex, which isn't recursive, so the caller must not hold it.
inline void CheckTable(sapd::SapDaemon& d) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    size_t in_use = 0;
    size_t active = 0;
    for (const sapd::SapEntry& e : d.table.entries) {
        if (e.in_use == 0) {
            Check(e.going_down == 0, "a free entry is not going down");
            continue;
        }
        ++in_use;
        // A withdrawn entry stays in use until it is let go. Eight services with one withdrawn
        // give 8 in use and 7 active.
        if (e.going_down == 0) ++active;
    }
    Check(d.table.in_use_count == in_use, "the in-use count");
    Check(d.table.active_count == active, "the active count");
    Check(d.table.entries.size() >= sapd::SapTable::kFirstSize, "room for ten at least");
}

}  // namespace sapfuzz
