// Two ports of one process linked in packet mode: COM1 (the calling end) and COM2 each on a
// pseudo-terminal, the two terminals' master sides joined by a thread that copies bytes both
// ways, or (given a bit rate) by modemsim pacing the line at that rate. The test polls both
// ports itself; everything goes with the fixture.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "paced_line.h"
#include "requests/netbfr.h"
#include "xpc_env.h"

namespace xpctest {

class LinkedPorts {
  public:
    // product: the link runs in product mode (session messages with headers).
    // paced: the line is modemsim's null-modem cable at paced->bps (the ports set up at that
    // speed) instead of the unpaced thread. own_channel: a user channel of both ports kept off
    // the sessions for the test's own device functions (as xpclink keeps channel 1).
    explicit LinkedPorts(std::map<std::string, int32_t> settings = {}, bool product = true,
                         const PacedLineOptions* paced = nullptr, uint16_t own_channel = 0);
    ~LinkedPorts();
    LinkedPorts(const LinkedPorts&) = delete;
    LinkedPorts& operator=(const LinkedPorts&) = delete;

    // Whether both ends reached packet mode with the link started.
    bool up() const { return up_; }
    uint32_t a() const { return a_; }
    uint32_t b() const { return b_; }
    XpcEnv& env() { return *env_; }

    // One poll of both ports (with a name-machine tick where the exchange runs), then 10 ms.
    void Poll();
    // Polls until done() holds (false after seconds).
    bool PollUntil(const std::function<bool()>& done, double seconds = 10);
    // A buffer of the port for the function code, its header set up; freed with the fixture.
    xpc::Netbfr Buffer(uint32_t port, uint16_t function, uint16_t size = 256);
    // Queues the buffer and reports whether it completed within the polls of seconds.
    bool Run(uint32_t port, xpc::Netbfr b, double seconds = 10);
    static bool Done(const xpc::Netbfr& b);
    // Runs f with the port entered (the port lock held, the port selected).
    void On(uint32_t port, const std::function<void()>& f);

  private:
    std::unique_ptr<XpcEnv> env_;
    std::unique_ptr<PacedLine> paced_;
    int masters_[2] = {-1, -1};
    int slaves_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread bridge_;
    uint32_t a_ = 0, b_ = 0;
    bool up_ = false;
    std::vector<uint32_t> buffers_;
};

}  // namespace xpctest
