// IPX datagram sockets over the UDP segment.
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ipx_internal.h"
#include "platform/process.h"
#include "platform/process_lock.h"
#include "platform/random.h"

namespace plat::ipx {
namespace {

using detail::Fail;
using detail::FromErrno;

// Large enough for any UDP datagram, so that nothing the segment carries is cut.
constexpr size_t kReceiveBuffer = 65536;
// Datagrams looked at per pass before the caller's time-out is looked at again.
constexpr int kDatagramsPerPass = 64;

sockaddr_in SegmentAddress(const Settings& s) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The four bytes are already in network order and are copied as they stand; the port is a host
    // number and needs htons.
    std::memcpy(&a.sin_addr.s_addr, s.segment_address.data(), 4);
    a.sin_port = htons(s.segment_port);
    return a;
}

// The lock that makes a socket number this node's on this segment.
std::string NumberLockName(const Settings& s, uint16_t number) {
    // The longest name takes 52 characters and a terminator, so 80 bytes do not cut it. A cut name
    // would lose the socket number at its end and make different sockets collide.
    char name[80];
    std::snprintf(name, sizeof name,
                  "ipx:%u.%u.%u.%u:%u:%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x:%04x",
                  s.segment_address[0], s.segment_address[1], s.segment_address[2],
                  s.segment_address[3], s.segment_port, s.net[0], s.net[1], s.net[2], s.net[3],
                  s.node[0], s.node[1], s.node[2], s.node[3], s.node[4], s.node[5], number);
    return name;
}

int PollOne(pollfd* fds, nfds_t count, int timeout_ms) {
    int r;
    do {
        r = ::poll(fds, count, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

std::unique_ptr<Socket> Socket::Open(int protocol) {
    Settings settings;
    // The socket keeps this copy of the settings for its lifetime, so its address does not change
    // with a later Startup.
    if (!detail::StartedSettings(&settings)) {
        Fail(kWsaNotInitialised);
        return nullptr;
    }
    if (protocol < kProtocolIpx || protocol > kProtocolIpxLast) {
        Fail(kWsaEProtoNoSupport);
        return nullptr;
    }
    int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (udp < 0) {
        Fail(FromErrno(errno));
        return nullptr;
    }
    // Every packet goes to the segment's broadcast address, whatever its IPX destination.
    int one = 1;
    if (::setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        Fail(FromErrno(errno));
        ::close(udp);
        return nullptr;
    }
    // A second descriptor to poll beside the UDP one, through which Shutdown wakes a blocked wait.
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        Fail(FromErrno(errno));
        ::close(udp);
        return nullptr;
    }
    // The packet type is the protocol's distance from kProtocolIpx: kProtocolIpx + 4 sends type 4.
    return std::unique_ptr<Socket>(
        new Socket(udp, wake, settings, static_cast<uint8_t>(protocol - kProtocolIpx)));
}

Socket::Socket(int udp_fd, int wake_fd, const Settings& settings, uint8_t packet_type)
    : udp_fd_(udp_fd),
      wake_fd_(wake_fd),
      settings_(settings),
      packet_type_(packet_type),
      kept_data_(new uint8_t[kReceiveBuffer]) {}

Socket::~Socket() {
    // wake_fd_ outlives Close and is released here, whether or not Close was called before.
    if (!closed_) Close();
    ::close(wake_fd_);
}

int Socket::SetBroadcast(bool on) {
    if (closed_) return Fail(kWsaENotSock);
    broadcast_ = on;
    return 0;
}

int Socket::SetNonBlocking(bool on) {
    if (closed_) return Fail(kWsaENotSock);
    non_blocking_ = on;
    return 0;
}

int Socket::Bind(uint16_t socket_number) {
    if (closed_) return Fail(kWsaENotSock);
    // Zero in bound_socket_ means not bound, so a socket can be bound once, including through the
    // automatic bind in SendTo.
    if (bound_socket_ != 0) return Fail(kWsaEInval);
    return BindNumber(socket_number);
}

int Socket::BindNumber(uint16_t number) {
    std::unique_ptr<ProcessLock> lock;
    ProcessLock::Failure failure = ProcessLock::Failure::None;
    if (number != 0) {
        lock = ProcessLock::TryAcquire(NumberLockName(settings_, number), &failure);
        if (lock == nullptr)
            return Fail(failure == ProcessLock::Failure::Held ? kWsaEAddrInUse : kWsaENoBufs);
    } else {
        // A free dynamic number, looked for from a random place so that processes starting
        // together do not all try the same ones.
        constexpr unsigned kCount = kLastDynamicSocket - kFirstDynamicSocket + 1;
        unsigned start = 0;
        // Without random bytes the process id still spreads the starting points.
        if (!RandomBytes(&start, sizeof start)) start = static_cast<unsigned>(::getpid());
        for (unsigned i = 0; i < kCount && lock == nullptr; ++i) {
            // The remainder wraps the search inside the dynamic range: starting at kCount - 1, the
            // next candidate is kFirstDynamicSocket.
            uint16_t candidate = static_cast<uint16_t>(kFirstDynamicSocket + (start + i) % kCount);
            lock = ProcessLock::TryAcquire(NumberLockName(settings_, candidate), &failure);
            if (lock != nullptr) number = candidate;
            // A number held elsewhere is passed over, but if locks cannot be used at all, further
            // candidates would fail too.
            if (failure == ProcessLock::Failure::Unusable) break;
        }
        if (lock == nullptr) return Fail(kWsaENoBufs);
    }
    // Everyone on the segment binds its address and port, and hears all that is sent there.
    int one = 1;
    sockaddr_in segment = SegmentAddress(settings_);
    // SO_REUSEADDR must be set before bind, or the second socket on this machine could not share
    // the segment's port.
    if (::setsockopt(udp_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(udp_fd_, reinterpret_cast<const sockaddr*>(&segment), sizeof segment) != 0) {
        return Fail(FromErrno(errno));
    }
    // Recorded after bind has succeeded. On the failure above, the lock goes with its local
    // pointer and the socket stays unbound.
    bound_socket_ = number;
    number_lock_ = std::move(lock);
    return 0;
}

bool Socket::Keeps(const Header& h) const {
    // All IPX sockets on the segment share one UDP port, so the choice by socket number has to be
    // made here.
    if (h.destination.socket != bound_socket_) return false;
    if (h.destination.node != settings_.node && h.destination.node != kBroadcastNode) return false;
    const Net zero{};
    const Net all = {0xFF, 0xFF, 0xFF, 0xFF};
    // Net zero, this node's own net and all ones are accepted: on net 00 00 00 05, a packet for 00
    // 00 00 06 is dropped.
    if (h.destination.net != zero && h.destination.net != settings_.net &&
        h.destination.net != all) {
        return false;
    }
    // What this socket sent comes back to it from the segment; that is not kept.
    return !(h.source == LocalAddress());
}

bool Socket::FetchKept() {
    // At most one datagram is held. It must be taken by ReceiveFrom before the buffer is filled
    // again, so repeated waits do not lose it.
    if (kept_) return true;
    if (bound_socket_ == 0) return false;
    // Giving up after a full pass loses nothing: what remains in the UDP socket makes the next
    // poll return at once.
    for (int i = 0; i < kDatagramsPerPass; ++i) {
        ssize_t n = ::recv(udp_fd_, kept_data_.get(), kReceiveBuffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Header header;
        // Malformed packets and those for others are dropped silently, and the next datagram
        // overwrites them.
        if (!DecodePacket(kept_data_.get(), static_cast<size_t>(n), &header) || !Keeps(header))
            continue;
        kept_ = true;
        kept_from_ = header.source;
        // DecodePacket has checked that n covers the header, so the subtraction cannot wrap; a
        // packet without data gives 0.
        kept_size_ = static_cast<size_t>(n) - kHeaderSize;
        return true;
    }
    return false;
}

// Returns 1 when a packet is held or the socket is shut down, 0 when the time is up, and
// kSocketError on failure. A negative time-out waits without limit.
int Socket::WaitReadable(int32_t timeout_ms) {
    if (closed_) return Fail(kWsaENotSock);
    const int64_t deadline = MonotonicMilliseconds() + (timeout_ms < 0 ? 0 : timeout_ms);
    for (bool first = true;; first = false) {
        // Shutdown counts as readable, so the caller goes on to ReceiveFrom and learns of it
        // there.
        if (shut_ || FetchKept()) return 1;
        int wait = -1;
        if (timeout_ms >= 0) {
            int64_t left = deadline - MonotonicMilliseconds();
            // With a time-out of 0 the first pass still polls once without waiting, and FetchKept
            // then looks again before 0 is returned.
            wait = left > 0 ? static_cast<int>(left) : 0;
            // Once the time is up, what arrived meanwhile has been looked at: a flood of
            // datagrams for others does not hold the caller past its time-out.
            if (wait == 0 && !first) return 0;
        }
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {udp_fd_, POLLIN, 0}};
        // An unbound socket has nothing to receive, so just the wake descriptor is polled, and
        // Shutdown can still end the wait.
        if (PollOne(fds, bound_socket_ != 0 ? 2 : 1, wait) < 0) return Fail(FromErrno(errno));
    }
}

int Socket::ReceiveFrom(uint8_t* buffer, size_t size, Address* from) {
    if (closed_) return Fail(kWsaENotSock);
    if (shut_) return Fail(kWsaEShutdown);
    if (bound_socket_ == 0) return Fail(kWsaEInval);
    // WaitReadable returns with the packet already held, so the next FetchKept succeeds at once;
    // shutdown is tested first because it ends the wait as well.
    while (!FetchKept()) {
        if (non_blocking_) return Fail(kWsaEWouldBlock);
        if (WaitReadable(-1) < 0) return kSocketError;
        if (shut_) return Fail(kWsaEShutdown);
    }
    // The packet is used up even if the buffer is too small: 100 bytes of data with room for 60
    // copies 60, fills in from, and fails with kWsaEMsgSize.
    kept_ = false;
    const size_t length = kept_size_;
    std::memcpy(buffer, kept_data_.get() + kHeaderSize, length < size ? length : size);
    if (from != nullptr) *from = kept_from_;
    if (length > size) return Fail(kWsaEMsgSize);
    return static_cast<int>(length);
}

int Socket::SendTo(const uint8_t* data, size_t size, const Address& to) {
    if (closed_) return Fail(kWsaENotSock);
    if (shut_) return Fail(kWsaEShutdown);
    if (size > kMaxData) return Fail(kWsaEMsgSize);
    if (to.node == kBroadcastNode && !broadcast_) return Fail(kWsaEAccess);
    // An unbound socket first takes a dynamic number, because LocalAddress must supply a source
    // that receivers can answer.
    if (bound_socket_ == 0 && BindNumber(0) != 0) return kSocketError;
    uint8_t packet[kHeaderSize + kMaxData];
    Header header;
    // The length covers header and data, and DecodePacket on the other side insists that it match
    // the datagram size.
    header.length = static_cast<uint16_t>(kHeaderSize + size);
    header.packet_type = packet_type_;
    header.destination = to;
    header.source = LocalAddress();
    EncodeHeader(header, packet);
    if (size > 0) std::memcpy(packet + kHeaderSize, data, size);
    const sockaddr_in segment = SegmentAddress(settings_);
    for (;;) {
        ssize_t n = ::sendto(udp_fd_, packet, kHeaderSize + size, 0,
                             reinterpret_cast<const sockaddr*>(&segment), sizeof segment);
        // Reports the caller's data size, without the header that was sent along.
        if (n >= 0) return static_cast<int>(size);
        if (errno == EINTR) continue;
        // A full send buffer is an error for a non-blocking socket; a blocking one polls and tries
        // again.
        if (errno != EAGAIN || non_blocking_) return Fail(FromErrno(errno));
        // A blocking send waits for room, or for Shutdown.
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {udp_fd_, POLLOUT, 0}};
        if (PollOne(fds, 2, -1) < 0) return Fail(FromErrno(errno));
        if (shut_) return Fail(kWsaEShutdown);
    }
}

int Socket::Shutdown() {
    if (closed_) return Fail(kWsaENotSock);
    // Set before the wake-up is written, so that a woken thread finds the flag already true.
    shut_ = true;
    const uint64_t one = 1;
    ssize_t written;
    do {
        // The event is not read back anywhere, so the descriptor stays readable and wakes later
        // polls too, not just the first waiter.
        written = ::write(wake_fd_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
    return 0;
}

int Socket::Close() {
    // The exchange lets one caller through, so two closing threads cannot both close the
    // descriptor.
    if (closed_.exchange(true)) return Fail(kWsaENotSock);
    ::close(udp_fd_);
    udp_fd_ = -1;
    // Gives the socket number up, so that another socket on this node can bind it.
    number_lock_.reset();
    bound_socket_ = 0;
    return 0;
}

Address Socket::LocalAddress() const {
    Address a;
    a.net = settings_.net;
    a.node = settings_.node;
    a.socket = bound_socket_;
    return a;
}

}  // namespace plat::ipx
