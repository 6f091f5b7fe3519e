/*
 * Turns the service table into SAP response datagrams, for queries and for the broadcaster alike.
 * SendPackets walks the entries under the table's mutex, lets Chosen filter them by type and
 * state, packs them into one reused buffer and sends it through the sink. A broadcaster's pass
 * also frees the going-down entries it packs, after which the counts are recomputed.
 */
#include "send_packets.h"

#include <cstring>

#include "daemon.h"
#include "sapd/sap_wire.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kSapOrAll = DebugLog::Need::SapOrAll;

bool Chosen(const SapEntry& e, const ResponseKind& kind) {
    if (e.in_use == 0) return false;
    const bool same_type = std::memcmp(e.type, kind.type, 2) == 0;
    // A nearest query gets no wildcard: the all-types value is honoured only for the other
    // operation, below.
    if (kind.operation == kNearestResponse) return e.going_down == 0 && same_type;
    const bool type_matches = same_type || std::memcmp(kind.type, kAllTypes, 2) == 0;
    return type_matches && (e.going_down == 0 || kind.include_going_down);
}

uint32_t Send(SapDaemon& d, DatagramSink& sink, const uint8_t* datagram, size_t entries,
              const plat::ipx::Address& destination) {
    if (sink.SendTo(datagram, 2 + kEntrySize * entries, destination) >= 0) return kOk;
    d.log.Value(kSapOrAll, "SendPackets", "sendto Error", plat::ipx::LastError());
    return kSocketError;
}

}  // namespace

uint32_t SendPackets(SapDaemon& d, const ResponseKind& kind, DatagramSink& sink,
                     const plat::ipx::Address& destination) {
    // Held through the sends too, so a slow sink delays requests that change the table.
    std::lock_guard<std::mutex> hold(d.table.mutex);
    uint8_t datagram[kResponseMaxSize] = {};
    PutBe16(datagram, kind.operation);
    uint32_t result = kOk;
    size_t count = 0;
    bool freed = false;
    for (SapEntry& e : d.table.entries) {
        if (!Chosen(e, kind)) continue;
        uint8_t* out = datagram + 2 + kEntrySize * count;
        std::memcpy(out + kEntryType, e.type, 2);
        std::memcpy(out + kEntryName, e.name, kNameSize);
        std::memcpy(out + kEntryAddress, e.address, kAddressSize);
        uint16_t hops = kHopsReachable;
        // While the daemon stops, services still active are announced as going down too, and a
        // broadcaster's pass then frees them.
        if (e.going_down != 0 || d.stopping) {
            hops = kHopsGoingDown;
            // Only the broadcast lets an entry go, so that every withdrawal is broadcast once.
            if (kind.broadcaster) {
                e.in_use = 0;
                e.going_down = 0;
                freed = true;
                d.log.Line(kSapOrAll, "SendPackets", "Decremented in-use count");
            }
        }
        PutBe16(out + kEntryHops, hops);
        ++count;
        if (kind.operation == kNearestResponse) break;
        // Seven chosen entries go out as 3, 3 and 1, the last one sent after the loop. A failed
        // send is remembered in the result but does not hold back the rest.
        if (count == kEntriesPerResponse) {
            if (Send(d, sink, datagram, count, destination) != kOk) result = kSocketError;
            count = 0;
        }
    }
    // A response without entries says nothing and is not sent.
    if (count > 0 && Send(d, sink, datagram, count, destination) != kOk) result = kSocketError;
    if (freed) d.table.Recount();
    return result;
}

}  // namespace sapd
