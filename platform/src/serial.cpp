/*
 * Offers COM ports, addressed by numeric handles, on top of Linux terminal devices. Open turns a
 * name into a device path, locks the device, makes it raw and enters a Port in a table; the other
 * calls look the handle up with Find and work on the shared Port, which lives until the last of
 * them lets go. Modem lines come from the tty driver, from a LineSignals object or from fixed
 * values as on a null-modem cable, and the line calls branch on that choice. Calls report failure
 * by returning false or kInvalidPort and leave the code for LastError.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/process.h"
#include "platform/serial_lines.h"

namespace plat::serial {
namespace {

constexpr const char* kDefaultComDir = "/etc/vorlin/com";

// Where the port's modem lines come from.
enum class Lines { Tty, Simulated, Cable };

struct Port {
    // Drops DTR, RTS and break so the far side sees the port close. Open's early returns also rely
    // on this to close the descriptor.
    ~Port() {
        if (signals != nullptr) signals->SetUserLines(0, kLineDtr | kLineRts | kLineBreak);
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    // Stays Cable unless Open finds a source of real or simulated lines. signals is set only for
    // Simulated.
    Lines lines = Lines::Cable;
    std::unique_ptr<LineSignals> signals;
    Timeouts timeouts;
    uint32_t cable_lines = kLineDtr | kLineRts;  // what a null-modem cable's user set
    uint32_t event_mask = 0;
    uint32_t output_queue = 0;        // most bytes waiting in the device's output (0: no limit)
    uint32_t speed = 0;               // bit/s as last set (0: not set)
    serial_icounter_struct counts{};  // a tty's error counters as last seen
};

// Kept per thread, so one thread's failure doesn't replace another's. Success does not clear it.
thread_local uint32_t t_last_error = 0;

// Guards the table and g_next. It is not held during device calls, so a waiting Write doesn't hold
// up other ports.
std::mutex g_mutex;
std::map<PortHandle, std::shared_ptr<Port>>& Ports() {
    static std::map<PortHandle, std::shared_ptr<Port>> ports;
    return ports;
}
PortHandle g_next = 0x100;

// Returns false so that callers can record the error and leave in one statement.
bool Fail(uint32_t error) {
    t_last_error = error;
    return false;
}

// A terminal already held exclusively gives EBUSY and a held flock gives EWOULDBLOCK; both become
// a sharing violation.
uint32_t ErrorOf(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
            return kErrorFileNotFound;
        case EACCES:
        case EPERM:
            return kErrorAccessDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return kErrorSharingViolation;
        default:
            return kErrorGenFailure;
    }
}

// The returned pointer keeps the Port and its descriptor alive even if Close removes the handle
// meanwhile.
std::shared_ptr<Port> Find(PortHandle handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Ports().find(handle);
    if (it == Ports().end()) {
        t_last_error = kErrorInvalidHandle;
        return nullptr;
    }
    return it->second;
}

// B0 marks an unsupported speed. It must not reach the device, where it means hang up; SetSettings
// rejects it.
speed_t SpeedCode(uint32_t speed) {
    switch (speed) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// Inverts SpeedCode by trying each speed, so one added there must be added to this list as well.
// Gives 0 for a speed not listed.
uint32_t SpeedOf(speed_t code) {
    static const uint32_t kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    for (uint32_t s : kSpeeds) {
        if (SpeedCode(s) == code) return s;
    }
    return 0;
}

// The request sets or clears just the given bits, so the other modem lines keep their state.
bool ModemBits(Port& p, int request, int bits) {
    if (::ioctl(p.fd, request, &bits) != 0) return Fail(ErrorOf(errno));
    return true;
}

// The user's own line (DTR, RTS or break) on or off.
bool SetOwnLine(Port& p, uint32_t line, bool on) {
    switch (p.lines) {
        case Lines::Tty:
            if (line == kLineBreak) {
                if (::ioctl(p.fd, on ? TIOCSBRK : TIOCCBRK) != 0) return Fail(ErrorOf(errno));
                return true;
            }
            return ModemBits(p, on ? TIOCMBIS : TIOCMBIC, line == kLineDtr ? TIOCM_DTR : TIOCM_RTS);
        case Lines::Simulated:
            // The first argument names the lines to raise, the second those to drop.
            p.signals->SetUserLines(on ? line : 0, on ? 0 : line);
            return true;
        case Lines::Cable:
            p.cable_lines = on ? (p.cable_lines | line) : (p.cable_lines & ~line);
            return true;
    }
    return true;
}

}  // namespace

uint32_t LastError() {
    return t_last_error;
}

std::string DevicePath(const std::string& name) {
    std::string n = name;
    if (n.rfind("\\\\.\\", 0) == 0) n = n.substr(4);
    if (n.size() < 4 || n.size() > 8 || n.compare(0, 3, "COM") != 0) return {};
    uint32_t number = 0;
    for (size_t i = 3; i < n.size(); ++i) {
        if (n[i] < '0' || n[i] > '9') return {};
        number = number * 10 + static_cast<uint32_t>(n[i] - '0');
    }
    if (number == 0 || number > 65535) return {};
    const char* dir = std::getenv("VLCORE_COMDIR");
    std::string base = dir != nullptr && dir[0] != '\0' ? dir : kDefaultComDir;
    return base + "/COM" + std::to_string(number);
}

PortHandle Open(const std::string& name) {
    const std::string path = DevicePath(name);
    if (path.empty()) {
        Fail(kErrorFileNotFound);
        return kInvalidPort;
    }
    auto port = std::make_shared<Port>();
    // O_NONBLOCK keeps the open from waiting for a carrier and lets Read and Write decide
    // themselves how long to wait. O_NOCTTY keeps the device from becoming the process's
    // controlling terminal.
    port->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->fd < 0) {
        Fail(ErrorOf(errno));
        return kInvalidPort;
    }
    if (::isatty(port->fd) == 0) {
        Fail(kErrorGenFailure);
        return kInvalidPort;
    }
    // Exclusive: the terminal refuses further opens (except to root), and the lock keeps out
    // even those.
    if (::flock(port->fd, LOCK_EX | LOCK_NB) != 0) {
        Fail(ErrorOf(errno == EWOULDBLOCK ? EBUSY : errno));
        return kInvalidPort;
    }
    ::ioctl(port->fd, TIOCEXCL);
    termios t{};
    if (::tcgetattr(port->fd, &t) != 0) {
        Fail(ErrorOf(errno));
        return kInvalidPort;
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line and CREAD turns the receiver on. With VMIN and VTIME at 0 a
    // read returns at once, with 0 bytes if none are waiting.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(port->fd, TCSANOW, &t) != 0) {
        Fail(ErrorOf(errno));
        return kInvalidPort;
    }
    int bits = 0;
    // A device that answers TIOCMGET has modem lines of its own. Its error counters are taken now
    // so that ClearError reports only what happens after the open.
    if (::ioctl(port->fd, TIOCMGET, &bits) == 0) {
        port->lines = Lines::Tty;
        ::ioctl(port->fd, TIOCGICOUNT, &port->counts);
    } else if ((port->signals = LineSignals::Open(path)) != nullptr) {
        port->lines = Lines::Simulated;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    PortHandle handle;
    // Handles count up and start again at 0x100: after 0xFFFEFFFF comes 0x100. Following such a
    // restart an old port may still hold a number, so those in use are skipped.
    do {
        handle = g_next++;
        if (g_next >= 0xFFFF0000u) g_next = 0x100;
    } while (Ports().count(handle) != 0);
    Ports().emplace(handle, std::move(port));
    return handle;
}

bool Close(PortHandle handle) {
    // Declared outside the block so that the Port is destroyed, if this is its last owner, after
    // the mutex is released.
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Ports().find(handle);
        if (it == Ports().end()) return Fail(kErrorInvalidHandle);
        port = std::move(it->second);
        Ports().erase(it);
    }
    return true;  // the descriptor closes when the last call on it has returned
}

bool SetQueueSizes(PortHandle handle, uint32_t input, uint32_t output) {
    (void)input;  // the terminal's own input queue serves
    auto p = Find(handle);
    if (p == nullptr) return false;
    // A pseudo-terminal buffers far more than a serial port's output queue: writes wait while
    // this many bytes are still on their way, as they would on a port.
    p->output_queue = output;
    return true;
}

// Write computes its deadline from the write values; Read returns at once whatever is set.
bool SetTimeouts(PortHandle handle, const Timeouts& timeouts) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    p->timeouts = timeouts;
    return true;
}

bool GetSettings(PortHandle handle, LineSettings* settings) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    termios t{};
    if (::tcgetattr(p->fd, &t) != 0) return Fail(ErrorOf(errno));
    LineSettings s;
    s.speed = SpeedOf(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.data_bits = 5;
            break;
        case CS6:
            s.data_bits = 6;
            break;
        case CS7:
            s.data_bits = 7;
            break;
        default:
            s.data_bits = 8;
            break;
    }
    // Parity is 0 for none, 1 for odd and 2 for even; stop_bits is 0 for one and 2 for two.
    // SetSettings takes the same values.
    s.parity = (t.c_cflag & PARENB) == 0 ? 0 : ((t.c_cflag & PARODD) != 0 ? 1 : 2);
    s.stop_bits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    s.cts_flow = (t.c_cflag & CRTSCTS) != 0;
    s.rts_control = s.cts_flow ? 2 : 1;
    *settings = s;
    return true;
}

bool SetSettings(PortHandle handle, const LineSettings& s) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    // Everything is checked before the device is touched, so a bad value changes nothing. The
    // range of data_bits also keeps the kSizes index within 0 to 3: 8 bits picks kSizes[3], CS8.
    const speed_t code = SpeedCode(s.speed);
    if (code == B0 || s.data_bits < 5 || s.data_bits > 8 || s.parity > 2 ||
        (s.stop_bits != 0 && s.stop_bits != 2))
        return Fail(kErrorInvalidParameter);
    termios t{};
    if (::tcgetattr(p->fd, &t) != 0) return Fail(ErrorOf(errno));
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    // The old bits must be cleared first; CSIZE is a field of several bits, and setting a new size
    // over the old would mix them.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[s.data_bits - 5];
    if (s.parity != 0) t.c_cflag |= PARENB | (s.parity == 1 ? PARODD : 0);
    if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
    if (s.cts_flow) t.c_cflag |= CRTSCTS;
    if (::tcsetattr(p->fd, TCSANOW, &t) != 0) return Fail(ErrorOf(errno));
    if (p->signals != nullptr) p->signals->SetSpeed(s.speed);
    // Stored only after the device took the settings, because Write derives its queue limit from
    // it.
    p->speed = s.speed;
    return true;
}

bool Purge(PortHandle handle, uint32_t flags) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    const bool tx = (flags & kPurgeTransmit) != 0;
    const bool rx = (flags & kPurgeReceive) != 0;
    // With neither flag there is nothing to flush, which counts as success.
    if (!tx && !rx) return true;
    if (::tcflush(p->fd, tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH)) != 0)
        return Fail(ErrorOf(errno));
    return true;
}

bool ClearError(PortHandle handle, uint32_t* errors, uint32_t* input_count,
                uint32_t* output_count) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    uint32_t e = 0;
    // The driver's counters only grow, so an error is a difference from the last snapshot. Storing
    // the new one makes each error show up once.
    if (p->lines == Lines::Tty) {
        serial_icounter_struct now{};
        if (::ioctl(p->fd, TIOCGICOUNT, &now) == 0) {
            if (now.overrun != p->counts.overrun || now.buf_overrun != p->counts.buf_overrun)
                e |= kErrorOverrun;
            if (now.parity != p->counts.parity) e |= kErrorParity;
            if (now.frame != p->counts.frame) e |= kErrorFrame;
            if (now.brk != p->counts.brk) e |= kErrorBreak;
            p->counts = now;
        }
    } else if (p->lines == Lines::Simulated) {
        e = p->signals->TakeErrors();
    }
    int in = 0;
    int out = 0;
    if (::ioctl(p->fd, FIONREAD, &in) != 0) return Fail(ErrorOf(errno));
    // A device that can't tell its output count is reported as empty, while a failed input count
    // fails the call.
    if (::ioctl(p->fd, TIOCOUTQ, &out) != 0) out = 0;
    if (errors != nullptr) *errors = e;
    if (input_count != nullptr) *input_count = static_cast<uint32_t>(in < 0 ? 0 : in);
    if (output_count != nullptr) *output_count = static_cast<uint32_t>(out < 0 ? 0 : out);
    return true;
}

bool Escape(PortHandle handle, uint32_t function) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    switch (function) {
        case kSetRts:
        case kClearRts:
            return SetOwnLine(*p, kLineRts, function == kSetRts);
        case kSetDtr:
        case kClearDtr:
            return SetOwnLine(*p, kLineDtr, function == kSetDtr);
        case kSetBreak:
        case kClearBreak:
            return SetOwnLine(*p, kLineBreak, function == kSetBreak);
        default:
            return Fail(kErrorInvalidParameter);
    }
}

// The cable case reports CTS, DSR and carrier as on, and no ring, so a program waiting for the far
// side's readiness goes ahead.
bool GetModemStatus(PortHandle handle, uint32_t* status) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    uint32_t s = 0;
    switch (p->lines) {
        case Lines::Tty: {
            int bits = 0;
            if (::ioctl(p->fd, TIOCMGET, &bits) != 0) return Fail(ErrorOf(errno));
            if ((bits & TIOCM_CTS) != 0) s |= kCtsOn;
            if ((bits & TIOCM_DSR) != 0) s |= kDsrOn;
            if ((bits & TIOCM_RNG) != 0) s |= kRingOn;
            if ((bits & TIOCM_CAR) != 0) s |= kCarrierOn;
            break;
        }
        case Lines::Simulated:
            s = p->signals->far_lines() & (kCtsOn | kDsrOn | kRingOn | kCarrierOn);
            break;
        case Lines::Cable:
            s = kCtsOn | kDsrOn | kCarrierOn;
            break;
    }
    if (status != nullptr) *status = s;
    return true;
}

bool SetEventMask(PortHandle handle, uint32_t mask) {
    auto p = Find(handle);
    if (p == nullptr) return false;
    p->event_mask = mask;
    return true;
}

// Takes what is waiting and doesn't block. No data is a success with *got at 0, so callers must
// look at the count.
bool Read(PortHandle handle, void* buffer, uint32_t count, uint32_t* got) {
    if (got != nullptr) *got = 0;
    auto p = Find(handle);
    if (p == nullptr) return false;
    if (count == 0) return true;
    for (;;) {
        ssize_t n = ::read(p->fd, buffer, count);
        if (n >= 0) {
            if (got != nullptr) *got = static_cast<uint32_t>(n);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        return Fail(ErrorOf(errno));
    }
}

bool Write(PortHandle handle, const void* buffer, uint32_t count, uint32_t* written) {
    if (written != nullptr) *written = 0;
    auto p = Find(handle);
    if (p == nullptr) return false;
    // Multiplier times count plus constant, in milliseconds: 2 and 100 with 50 bytes allow 200 ms.
    // The 64-bit product can't overflow. If both are 0 there is no time limit.
    const uint64_t limit =
        uint64_t{p->timeouts.write_multiplier} * count + p->timeouts.write_constant;
    const bool unlimited = p->timeouts.write_multiplier == 0 && p->timeouts.write_constant == 0;
    const int64_t deadline = MonotonicMilliseconds() + static_cast<int64_t>(limit);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        uint32_t room = count - done;
        if (p->output_queue != 0) {
            // A serial port's driver hands its bytes to the line as the line takes them: what
            // waits beyond the write is a transmitter's worth, some 50 ms of the line (at
            // least 64 bytes), however large the queue asked for. Protocols that resend what
            // followed a lost frame lose no more than that.
            uint32_t queue_limit = p->output_queue;
            if (p->speed != 0) {
                // At 115200 bit/s this gives 576 bytes, at 9600 the floor of 64, as 48 is too
                // small. A smaller queue requested by the caller still wins.
                const uint32_t line = p->speed / 200 < 64 ? 64 : p->speed / 200;
                if (line < queue_limit) queue_limit = line;
            }
            int queued = 0;
            if (p->lines == Lines::Simulated) {
                // The mask keeps the value from turning negative in an int.
                queued = static_cast<int>(p->signals->pending() & 0x7FFFFFFF);
            } else if (::ioctl(p->fd, TIOCOUTQ, &queued) != 0) {
                queued = 0;
            }
            const uint32_t q = queued < 0 ? 0u : static_cast<uint32_t>(queued);
            // With a limit of 576 and 500 bytes queued, 76 may go now; at 576 or more, none.
            room = q >= queue_limit ? 0 : queue_limit - q;
            if (room > count - done) room = count - done;
        }
        // No room is treated like a full device, by setting EAGAIN, so both go through the same
        // deadline check below.
        ssize_t n = room == 0 ? (errno = EAGAIN, -1) : ::write(p->fd, bytes + done, room);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (written != nullptr) *written = done;
            return Fail(ErrorOf(errno));
        }
        // -1 lets poll wait without end. With a deadline each wait is at most a second, and the
        // time left is worked out anew on the next pass.
        int wait = -1;
        if (!unlimited) {
            int64_t left = deadline - MonotonicMilliseconds();
            // Running out of time is not an error: the call returns true and *written tells how
            // much went out.
            if (left <= 0) break;
            wait = static_cast<int>(left > 1000 ? 1000 : left);
        }
        // poll is no help here: the device may still accept bytes although the limit above is
        // reached, and would report ready at once. A short sleep avoids spinning.
        if (room == 0) {
            // The output queue is full: wait for the line to take some of it.
            ::usleep(2000);
            if (!unlimited && MonotonicMilliseconds() >= deadline) break;
            continue;
        }
        pollfd fds{p->fd, POLLOUT, 0};
        int r = ::poll(&fds, 1, wait);
        if (r < 0 && errno != EINTR) {
            if (written != nullptr) *written = done;
            return Fail(ErrorOf(errno));
        }
        // A hung-up or failed device makes poll return immediately each time, so without this exit
        // the loop would spin until the deadline, or forever without one.
        if (r > 0 && (fds.revents & (POLLERR | POLLHUP)) != 0 && (fds.revents & POLLOUT) == 0) {
            if (written != nullptr) *written = done;
            return Fail(kErrorGenFailure);
        }
    }
    if (written != nullptr) *written = done;
    return true;
}

}  // namespace plat::serial
