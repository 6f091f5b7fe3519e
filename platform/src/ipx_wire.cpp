// IPX addresses and headers as they are laid out on the wire.
#include "ipx_internal.h"

namespace plat::ipx {
namespace {

void Put16(uint8_t* p, uint16_t v) {
    // High byte first, whatever the machine's own order: 0x0451 is stored as 04 51.
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutAddress(uint8_t* p, const Address& a) {
    const auto wire = a.Wire();
    for (size_t i = 0; i < wire.size(); ++i)
        p[i] = wire[i];
}

}  // namespace

std::array<uint8_t, 12> Address::Wire() const {
    // Net in bytes 0 to 3, node in 4 to 9, socket in 10 and 11; FromWire reads the same layout
    // back.
    std::array<uint8_t, 12> w{};
    for (size_t i = 0; i < 4; ++i)
        w[i] = net[i];
    for (size_t i = 0; i < 6; ++i)
        w[4 + i] = node[i];
    Put16(&w[10], socket);
    return w;
}

Address Address::FromWire(const uint8_t* twelve) {
    Address a;
    for (size_t i = 0; i < 4; ++i)
        a.net[i] = twelve[i];
    for (size_t i = 0; i < 6; ++i)
        a.node[i] = twelve[4 + i];
    a.socket = Get16(twelve + 10);
    return a;
}

void EncodeHeader(const Header& h, uint8_t* p) {
    Put16(p, h.checksum);
    Put16(p + 2, h.length);
    p[4] = h.transport_control;
    p[5] = h.packet_type;
    // The addresses take 12 bytes each, at 6 to 17 and 18 to 29, so p must have room for 30 bytes.
    PutAddress(p + 6, h.destination);
    PutAddress(p + 18, h.source);
}

bool DecodePacket(const uint8_t* bytes, size_t size, Header* h) {
    // The stated length must equal the datagram size, so a cut or padded packet is refused: 40
    // bytes stating 38 fail. On failure h is left unchanged.
    if (size < kHeaderSize || Get16(bytes + 2) != size) return false;
    h->checksum = Get16(bytes);
    h->length = Get16(bytes + 2);
    h->transport_control = bytes[4];
    h->packet_type = bytes[5];
    h->destination = Address::FromWire(bytes + 6);
    h->source = Address::FromWire(bytes + 18);
    return true;
}

}  // namespace plat::ipx
