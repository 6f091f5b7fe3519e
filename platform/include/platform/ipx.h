// IPX datagram sockets carried in UDP, in place of the IPX that Linux no longer has.
//
// Each IPX packet is one UDP datagram holding the whole 30-byte IPX header (big-endian:
// checksum 0xFFFF, length 30 + data, transport control 0, packet type, destination net, node
// and socket, then the source's) followed by the data unchanged. A segment of the network is a
// UDP broadcast address and port, VORLIN_IPX_SEGMENT ("127.255.255.255:213" when unset: port
// 213 is the one assigned to IPX over IP). Every bound endpoint binds the segment shared, hears
// every datagram sent to it, and keeps those addressed to its node (or to FF FF FF FF FF FF)
// and its socket number, never its own.
//
// This machine's IPX address is VORLIN_IPX_NET (up to 8 hex digits, 0 when unset) and
// VORLIN_IPX_NODE (12 hex digits; when unset a locally administered node derived from the
// machine id, so that one machine is one node). A socket number is bound once per node and
// segment: a second bind, by any process, fails with kWsaEAddrInUse until the holder closes
// its socket or ends. Sockets that send without a bind get a free number from 0x4000-0x7FFF.
//
// Calls answer as Winsock does: 0 or a count on success, kSocketError on failure with the
// reason in LastError() (the Winsock error numbers, which callers log and test for).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class ProcessLock;

namespace ipx {

inline constexpr int kSocketError = -1;

// The Winsock error numbers these calls report.
inline constexpr int kWsaEInterrupted = 10004;
inline constexpr int kWsaEAccess = 10013;  // a broadcast without the broadcast option
inline constexpr int kWsaEInval = 10022;   // bound twice, or a receive before any bind
inline constexpr int kWsaEMFile = 10024;
inline constexpr int kWsaEWouldBlock = 10035;
inline constexpr int kWsaENotSock = 10038;  // the socket was closed
inline constexpr int kWsaEMsgSize = 10040;  // too long to send, or cut to the buffer
inline constexpr int kWsaEProtoNoSupport = 10043;
inline constexpr int kWsaEAddrInUse = 10048;
inline constexpr int kWsaEAddrNotAvail = 10049;
inline constexpr int kWsaENetDown = 10050;
inline constexpr int kWsaENoBufs = 10055;
inline constexpr int kWsaEShutdown = 10058;    // a receive or send after Shutdown
inline constexpr int kWsaSysNotReady = 10091;  // the settings cannot be used
inline constexpr int kWsaNotInitialised = 10093;

// Protocol numbers of IPX sockets: the packet type is the protocol less kProtocolIpx.
inline constexpr int kProtocolIpx = 1000;
inline constexpr int kProtocolIpxLast = 1255;

inline constexpr size_t kHeaderSize = 30;
// The most data one packet carries (a 576-byte IPX packet).
inline constexpr size_t kMaxData = 546;
inline constexpr uint16_t kFirstDynamicSocket = 0x4000;
inline constexpr uint16_t kLastDynamicSocket = 0x7FFF;

using Net = std::array<uint8_t, 4>;
using Node = std::array<uint8_t, 6>;
inline constexpr Node kBroadcastNode = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Address {
    Net net{};
    Node node{};
    uint16_t socket = 0;  // the number itself; big-endian only on the wire

    // The 12 bytes as IPX and SAP carry them: net, node, socket (big-endian).
    std::array<uint8_t, 12> Wire() const;
    static Address FromWire(const uint8_t* twelve);
    bool operator==(const Address&) const = default;
};

// The IPX header of one packet.
struct Header {
    uint16_t checksum = 0xFFFF;
    uint16_t length = 0;
    uint8_t transport_control = 0;
    uint8_t packet_type = 0;
    Address destination;
    Address source;
};

void EncodeHeader(const Header& header, uint8_t* thirty);
// False when fewer than 30 bytes are given or the length field does not match size exactly.
bool DecodePacket(const uint8_t* bytes, size_t size, Header* header);

// Where this machine is on the network.
struct Settings {
    std::array<uint8_t, 4> segment_address{};  // IPv4, in network order
    uint16_t segment_port = 0;
    Net net{};
    Node node{};
};

// Reads VORLIN_IPX_SEGMENT, VORLIN_IPX_NET and VORLIN_IPX_NODE; false with what is wrong in
// problem when one of them cannot be used.
bool ReadSettings(Settings* settings, std::string* problem);
// The node derived from the machine id: stable, locally administered, not a group address.
Node MachineNode();

// Start and end of socket use, as WSAStartup and WSACleanup: counted, the settings read by
// the first Startup. Startup answers 0 or kWsaSysNotReady.
int Startup();
void Cleanup();
// The error of this thread's last failed call.
int LastError();

class Socket {
  public:
    // A socket of the given protocol (kProtocolIpx + packet type); null with LastError():
    // kWsaNotInitialised before Startup, kWsaEProtoNoSupport, or what the system refused.
    static std::unique_ptr<Socket> Open(int protocol);
    // Closes the socket when that has not been done. No other thread may use it then.
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // The broadcast option: sends to kBroadcastNode need it.
    int SetBroadcast(bool on);
    // Binds the socket number on this node (0: a free dynamic number).
    int Bind(uint16_t socket_number);
    int SetNonBlocking(bool on);
    // As select for reading on this one socket: 1 when a datagram is waiting or the socket was
    // shut down, 0 after timeout_ms (negative: no limit), kSocketError on failure.
    int WaitReadable(int32_t timeout_ms);
    // The next datagram kept for this socket: its length, the sender's address in from.
    // A datagram longer than size is cut to it and answers kWsaEMsgSize.
    int ReceiveFrom(uint8_t* buffer, size_t size, Address* from);
    // Sends one packet of size bytes; binds a dynamic number first when the socket has none.
    int SendTo(const uint8_t* data, size_t size, const Address& to);
    // Ends receiving and sending, both directions: a WaitReadable under way in another thread
    // returns at once, and the next receive or send answers kWsaEShutdown. Safe to call from
    // any thread while another uses the socket.
    int Shutdown();
    // Lets the socket number go and closes; later calls answer kWsaENotSock.
    int Close();

    // This socket's address (socket number 0 until it is bound).
    Address LocalAddress() const;

  private:
    Socket(int udp_fd, int wake_fd, const Settings& settings, uint8_t packet_type);
    int BindNumber(uint16_t socket_number);
    // Reads what the segment holds until a datagram for this socket is found: true then.
    bool FetchKept();
    bool Keeps(const Header& header) const;

    int udp_fd_;
    int wake_fd_;
    Settings settings_;
    uint8_t packet_type_;
    uint16_t bound_socket_ = 0;
    bool broadcast_ = false;
    bool non_blocking_ = false;
    std::atomic<bool> shut_{false};
    std::atomic<bool> closed_{false};
    std::unique_ptr<ProcessLock> number_lock_;
    // The datagram FetchKept found, waiting for ReceiveFrom.
    bool kept_ = false;
    Address kept_from_;
    std::unique_ptr<uint8_t[]> kept_data_;
    size_t kept_size_ = 0;
};

}  // namespace ipx
}  // namespace plat
