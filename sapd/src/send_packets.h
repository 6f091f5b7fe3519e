// SAP responses built from the table and sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ipx.h"

namespace sapd {

class SapDaemon;

// Where datagrams go: the daemon's sockets, or what a test or fuzzer captures.
class DatagramSink {
  public:
    virtual ~DatagramSink() = default;
    // The count sent, or plat::ipx::kSocketError with the reason in plat::ipx::LastError().
    virtual int SendTo(const uint8_t* data, size_t size, const plat::ipx::Address& to) = 0;
};

class SocketSink : public DatagramSink {
  public:
    explicit SocketSink(plat::ipx::Socket& socket) : socket_(socket) {}
    int SendTo(const uint8_t* data, size_t size, const plat::ipx::Address& to) override {
        return socket_.SendTo(data, size, to);
    }

  private:
    plat::ipx::Socket& socket_;
};

struct ResponseKind {
    uint16_t operation;       // kGeneralResponse or kNearestResponse
    const uint8_t* type;      // the queried type, 2 bytes as on the wire
    bool include_going_down;  // withdrawn services go too (the broadcast)
    bool broadcaster;         // the broadcaster frees each going-down entry it sends
};

// Sends the chosen entries, three to a datagram, in table order; a nearest response carries
// the first match only, and nothing is sent when nothing matches. 0, or 6 when a send failed.
uint32_t SendPackets(SapDaemon& d, const ResponseKind& kind, DatagramSink& sink,
                     const plat::ipx::Address& destination);

}  // namespace sapd
