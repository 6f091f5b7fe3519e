// The name exchange on the service-4 circuit of a product-mode link (the name block of the
// port, its machine and messages, and the NAME table) and the network control requests.
#pragma once

#include <cstdint>

#include "blocks.h"

namespace xpc {

#pragma pack(push, 1)
// The name block of the port (inside the port block's name area). The peer's name is kept as
// the core port block's remote name (at most 255 characters and the NUL).
struct NameBlock {
    uint8_t state;       // 0 I, 1 E, 2 C, 3 R, 4 Q
    uint8_t sequence;    // hello sequence number
    uint8_t peer[3];     // bytes 1 to 3 of the peer's identity (peer[1]: its version)
    uint16_t peer_word;  // the u16 at offset 4 of the peer's identity
    uint32_t session;    // the name session (id of the service-4 circuit)
    uint16_t flags;
    uint32_t mask;        // service mask last announced
    uint32_t interval;    // hello interval (ticks)
    uint32_t next_hello;  // tick
    uint32_t link_check;  // tick
    uint32_t timer;       // tick
};
#pragma pack(pop)
static_assert(sizeof(NameBlock) <= sizeof(Port::names));

NameBlock& Names();
// The name state of a run-down under way (Q): the goodbye is queued and its timer runs.
constexpr uint8_t kNameRunDown = 4;

// Name flags.
namespace nf {
constexpr uint16_t kNameAwaited = 0x01, kType2Awaited = 0x02, kCircuitAsked = 0x04,
                   kReceivePosted = 0x10, kSendOut = 0x20, kPostReceive = 0x40, kSendGoodbye = 0x80,
                   kSendIdentity = 0x100, kSendName = 0x200, kSendType2 = 0x400, kSendHello = 0x800,
                   kCircuitUp = 0x8000, kAtCircuitUp = 0x8D42;
}  // namespace nf

// The NAME table (a core memory handle of type 0x8A02, 856 bytes).
constexpr uint16_t kNameTableType = 0x8A02;
constexpr uint32_t kNameTableSize = 856;
// The peer's name and second text as the table keeps them.
constexpr uint32_t kNameMost = 255, kSecondMost = 60;

// Functions of Name_st: 1 start, 2 tick, 3 stop, 5 circuit up, 6 failure, 7 goodbye. The
// result: 1, or what an action set (0 random, 4 hang up, 2 link alive, 1 link check failed).
uint16_t Name_st(uint16_t function);
// A completed name-service buffer from the port's name queue.
void Name_IODone(uint32_t netbfr);
// Posts the next receive and sends the next due message on the name circuit.
void Send_NameMsg();
// Queues a service-4 listen (function 2) or call (3) on the port; 0 or the status.
uint16_t Open_NameVC(uint16_t function);
// This server's service mask as the master poll sees it: a hello goes out when it changed.
void Name_CheckServices(uint32_t service_mask);
// Schedules the next hello.
void Schedule_Hello();

// A network control request (function 21).
void NCC_req_ACCESS(uint32_t netbfr);

}  // namespace xpc
