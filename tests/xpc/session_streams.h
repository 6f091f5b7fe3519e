// Sessions between the two linked ports in bulk: request buffers that come and go, many
// sessions opened and closed at once, and byte streams carried over them as session messages
// with every byte checked as it arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "linked_ports.h"
#include "requests/netbfr.h"

namespace xpctest {

// The byte at a position of a session's stream: every stream differs.
uint8_t StreamByte(size_t stream, uint64_t at);

// Request buffers allocated and freed as they are used (the fixture's own stay to its end,
// too many for a long run); what is left goes with the object.
class Buffers {
  public:
    Buffers() = default;
    ~Buffers();
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
    // A buffer of the port for the function code, its header set up (invalid when the pool
    // has no room).
    xpc::Netbfr Make(uint32_t port, uint16_t function, uint16_t size);
    void Free(const xpc::Netbfr& b);

  private:
    std::vector<uint32_t> live_;
};

// The sessions of both ports, one line each, for failure messages.
std::string DumpSessions(LinkedPorts& l);

// Opens n sessions of a service from a to b: every call queued at once, b's listens queued
// one after the other as each is matched. The session ids of both ends, pairwise ends of one
// circuit; false with the reason in *error.
bool OpenSessions(LinkedPorts& l, Buffers& bufs, uint16_t service, size_t n,
                  std::vector<uint32_t>* sa, std::vector<uint32_t>* sb, std::string* error);

// Closes the sessions of both ends; whether every circuit was gone within a minute.
bool CloseSessions(LinkedPorts& l, const std::vector<uint32_t>& sa,
                   const std::vector<uint32_t>& sb);

// A stream of bytes over each session from a to b in messages of up to kMessage bytes, a few
// sends and receives kept queued on each; what arrives is checked byte by byte.
class Streams {
  public:
    static constexpr uint16_t kMessage = 4096;
    static constexpr size_t kQueued = 4;

    Streams(LinkedPorts& l, Buffers& bufs, const std::vector<uint32_t>& sa,
            const std::vector<uint32_t>& sb, uint64_t per_session);
    // Carries every stream whole: false on a failed request, a wrong byte or a timeout, with
    // the reason in error().
    bool Run(double seconds);
    const std::string& error() const { return error_; }
    // The receiver's view: bytes received in all, the bytes that had arrived when the first
    // were seen, and the times of that first sight and of the last delivery.
    uint64_t total() const { return total_; }
    uint64_t first_bytes() const { return first_bytes_; }
    double first() const { return first_; }
    double last() const { return last_; }

  private:
    struct One {
        uint32_t a = 0, b = 0;
        uint64_t sent = 0, received = 0;
        std::deque<xpc::Netbfr> sends, receives;
    };
    void Refill();
    bool Collect();
    bool Done() const;

    LinkedPorts& l_;
    Buffers& bufs_;
    std::vector<One> sessions_;
    uint64_t per_session_;
    bool started_ = false;
    double first_ = 0, last_ = 0;
    uint64_t first_bytes_ = 0, total_ = 0;
    std::string error_;
};

// Seconds of the monotonic clock.
double MonotonicSeconds();

}  // namespace xpctest
