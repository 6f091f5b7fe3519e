/*
 * Builds a two-port link inside one process and drives it by polling. The constructor lays the
 * line first, then sets up both ports, opens their devices and polls until each reports packet
 * readiness; a step that fails returns early and leaves up_ false. Work on a port goes through On,
 * because Proc().port refers to whichever port is selected, and Poll, Run and the readiness check
 * all build on it. The destructor undoes this in a fixed order: buffers, environment, then the
 * line under them.
 */
#include "linked_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "names/names.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace xpctest {

using namespace xpc;

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LinkedPorts::LinkedPorts(std::map<std::string, int32_t> settings, bool product,
                         const PacedLineOptions* paced, uint16_t own_channel) {
    env_ = std::make_unique<XpcEnv>(std::move(settings));
    if (paced != nullptr) {
        paced_ = std::make_unique<PacedLine>(env_->dir() + "/COM1", env_->dir() + "/COM2",
                                             env_->dir() + "/line", *paced);
        if (!paced_->ready()) return;
    } else {
        for (int i = 0; i < 2; ++i) {
            char name[128];
            termios raw{};
            // Raw mode stops the terminal layer from echoing, translating line ends or acting on
            // control bytes, which would damage binary packets.
            cfmakeraw(&raw);
            if (::openpty(&masters_[i], &slaves_[i], name, &raw, nullptr) != 0) return;
            ::fcntl(masters_[i], F_SETFL, O_NONBLOCK);
            const std::string link = env_->dir() + "/COM" + std::to_string(i + 1);
            if (::symlink(name, link.c_str()) != 0) return;
        }
        bridge_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                pollfd fds[2] = {{masters_[0], POLLIN, 0}, {masters_[1], POLLIN, 0}};
                // The 20 ms limit bounds how long the destructor's join waits on a silent line,
                // since stop_ is tested once a round.
                if (::poll(fds, 2, 20) <= 0) continue;
                for (int i = 0; i < 2; ++i) {
                    if ((fds[i].revents & POLLIN) == 0) continue;
                    const ssize_t n = ::read(masters_[i], buf, sizeof buf);
                    // The masters are non-blocking, so a write may take a part or nothing: of 100
                    // bytes read, a write of 60 leaves 40 to send from offset 60. Testing stop_
                    // here lets the join finish even when nobody drains the other side.
                    for (ssize_t at = 0; n > 0 && at < n && !stop_;) {
                        const ssize_t w =
                            ::write(masters_[1 - i], buf + at, static_cast<size_t>(n - at));
                        if (w > 0)
                            at += w;
                        else
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            }
        });
    }
    const std::string speed = paced != nullptr ? std::to_string(paced->bps) : "19200";
    if (env_->InitPort("COM1", {"1", "0", "0", "0", "4096", speed}, &a_) != 0 ||
        env_->InitPort("COM2", {"2", "0", "0", "0", "4096", speed}, &b_) != 0 ||
        XPC_ProcessInit(a_, 1) != 0 || XPC_ProcessInit(b_, 1) != 0)
        return;
    bool opened = true;
    for (uint32_t port : {a_, b_}) {
        On(port, [&] {
            Port* p = Proc().port;
            // Exactly one end may be the calling one: a_ gets 1 and b_ gets 0.
            p->calling_end = port == a_ ? 1 : 0;
            p->product_mode = product ? 1 : 0;
            p->modem_state |= 0x01;  // the cable's carrier
            p->idle_hangup = p->last_hangup = 90000;
            if (own_channel != 0 && own_channel < sizeof p->channel_map)
                p->channel_map[own_channel] = 1;
            // The short circuit keeps a failure sticky: once opened is false, no further attach or
            // function 2 is tried on either port.
            opened = opened && Attach_PortDevice() == 0;
            p->request.user = 0;
            Do_DevFct(5);
            opened = opened && Do_DevFct(2) == 0;
        });
    }
    if (!opened) return;
    auto ready = [&](uint32_t port) {
        bool r = false;
        // Function 15 brings pkt_ready up to date before it is read. If the port can't be entered,
        // r keeps its false.
        On(port, [&] {
            Proc().port->request.user = 0;
            Do_DevFct(15);
            r = Proc().port->request.pkt_ready != 0;
        });
        return r;
    };
    up_ = PollUntil([&] { return ready(a_) && ready(b_); });
}

LinkedPorts::~LinkedPorts() {
    // Buffers go while the environment still exists. The bridge keeps copying until env_ is gone,
    // and the descriptors are closed only after the join, so the thread never polls a closed one.
    for (uint32_t h : buffers_) {
        XPC_FreeBuffer(h);
        CoreNetbfrFree(h);
    }
    env_.reset();
    paced_.reset();
    stop_ = true;
    if (bridge_.joinable()) bridge_.join();
    for (int i = 0; i < 2; ++i) {
        if (masters_[i] >= 0) ::close(masters_[i]);
        if (slaves_[i] >= 0) ::close(slaves_[i]);
    }
}

void LinkedPorts::On(uint32_t port, const std::function<void()>& f) {
    // Leave_Port follows a failed entry too, and f is then skipped, so callers preset the result
    // that f would fill.
    if (Enter_Port(port, true) == 0) f();
    Leave_Port();
}

void LinkedPorts::Poll() {
    for (uint32_t port : {a_, b_}) {
        XPC_Poll(port);
        On(port, [] {
            if (Names().state != 0) Name_st(2);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool LinkedPorts::PollUntil(const std::function<bool()>& done, double seconds) {
    const double end = Seconds() + seconds;
    // The condition is tested before the clock, so one that already holds needs no poll, and the
    // last poll's effect is still seen.
    while (!done()) {
        if (Seconds() > end) return false;
        Poll();
    }
    return true;
}

Netbfr LinkedPorts::Buffer(uint32_t port, uint16_t function, uint16_t size) {
    uint32_t h = 0;
    CoreNetbfrAlloc(port, size, size, &h);
    XPC_AllocBuffer(h);
    buffers_.push_back(h);
    Netbfr b(h);
    b.Put<uint16_t>(nb::kFunction, function);
    b.Put<uint16_t>(nb::kStatus, 0xFFFF);
    b.Put<uint16_t>(nb::kLength, size);
    return b;
}

bool LinkedPorts::Done(const Netbfr& b) {
    return (b.flags() & nb::kCompleted) != 0;
}

bool LinkedPorts::Run(uint32_t port, Netbfr b, double seconds) {
    XPC_QueueIO(port, b.handle());
    // True says only that the completed flag was set; the outcome is in the buffer's status.
    return PollUntil([&] { return Done(b); }, seconds);
}

}  // namespace xpctest
