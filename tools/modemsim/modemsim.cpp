// modemsim: a simulated serial cable, or two modems on a telephone exchange, between two
// pseudo-terminals.
//
//   modemsim --null --line a=PATH --line b=PATH [--bps N] [--ber R] [--loss R] [--seed S]
//   modemsim --line a=PATH --line b=PATH --book NUMBER=a|b ... [--auto a|b] [--silent a|b]
//            [--busy NUMBER] [--refuse-speed N] [--error-on N] [--bps N] [--ber R] [--loss R]
//
// Makes two pseudo-terminal pairs, links their slaves at the two paths (symbolic links, made
// exclusively) and joins the lines: what one side writes reaches the other at N/10 bytes per
// second (N bit/s, 10 bits a character; default 115200), with each bit flipped with
// probability R (--ber) and each byte lost with probability R (--loss). With --null the lines
// are a null-modem cable (carrier, DSR and CTS up); otherwise each line has an AT-command
// modem (at_modem.h) that dials the other by its number in the book, and data flows only
// while a call is up. Beside each link it keeps the line's side-band block (PATH.lines). It
// prints "ready" once both links exist and runs until SIGTERM or SIGINT, then removes the
// links and blocks and prints what it carried (and, with modems, the commands each received).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>

#include "at_modem.h"
#include "platform/serial.h"
#include "platform/serial_lines.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

struct Line {
    std::string path;
    int master = -1;
    int slave = -1;  // held open so the master never sees a hang-up between opens
    std::unique_ptr<plat::serial::LineSignals> signals;
    bool linked = false;
};

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool MakeLine(Line& l, uint32_t far_lines) {
    l.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.master < 0 || grantpt(l.master) != 0 || unlockpt(l.master) != 0) return false;
    const char* name = ptsname(l.master);
    if (name == nullptr) return false;
    l.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.slave < 0) return false;
    termios t{};
    if (tcgetattr(l.slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(l.slave, TCSANOW, &t);
    }
    if (symlink(name, l.path.c_str()) != 0) {
        std::fprintf(stderr, "modemsim: cannot link %s: %s\n", l.path.c_str(),
                     std::strerror(errno));
        return false;
    }
    l.linked = true;
    using namespace plat::serial;
    l.signals = LineSignals::Create(l.path, far_lines);
    return l.signals != nullptr;
}

void DropLine(Line& l) {
    l.signals.reset();
    if (l.linked) unlink(l.path.c_str());
    if (l.slave >= 0) close(l.slave);
    if (l.master >= 0) close(l.master);
}

// One direction of the cable.
struct Direction {
    Line* from;
    Line* to;
    std::deque<uint8_t> queue;
    double budget = 0;
    uint64_t carried = 0, flipped = 0, lost = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: modemsim [--null] --line a=PATH --line b=PATH [--bps N] [--ber R] "
                 "[--loss R] [--seed S] [--book NUMBER=a|b]... [--auto a|b] [--silent a|b] "
                 "[--busy NUMBER] [--refuse-speed N] [--error-on N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Line a, b;
    double bps = 115200, ber = 0, loss = 0;
    unsigned seed = 1;
    bool null_modem = false;
    modemsim::ExchangeOptions ex_options;
    auto side = [](const char* v) {
        return std::strcmp(v, "a") == 0 ? 0 : std::strcmp(v, "b") == 0 ? 1 : -1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--null") {
            null_modem = true;
        } else if (arg == "--line" && next != nullptr) {
            const std::string v = argv[++i];
            if (v.rfind("a=", 0) == 0)
                a.path = v.substr(2);
            else if (v.rfind("b=", 0) == 0)
                b.path = v.substr(2);
            else
                return Usage();
        } else if (arg == "--bps" && next != nullptr) {
            bps = std::atof(argv[++i]);
        } else if (arg == "--ber" && next != nullptr) {
            ber = std::atof(argv[++i]);
        } else if (arg == "--loss" && next != nullptr) {
            loss = std::atof(argv[++i]);
        } else if (arg == "--seed" && next != nullptr) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--book" && next != nullptr) {
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            const int to = eq != std::string::npos ? side(v.c_str() + eq + 1) : -1;
            if (to < 0) return Usage();
            ex_options.book[v.substr(0, eq)] = to;
        } else if ((arg == "--auto" || arg == "--silent") && next != nullptr) {
            const int which = side(argv[++i]);
            if (which < 0) return Usage();
            (arg == "--auto" ? ex_options.auto_answer : ex_options.silent).insert(which);
        } else if (arg == "--busy" && next != nullptr) {
            ex_options.busy.insert(argv[++i]);
        } else if (arg == "--refuse-speed" && next != nullptr) {
            ex_options.refuse_speed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--error-on" && next != nullptr) {
            ex_options.error_on = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (a.path.empty() || b.path.empty() || bps < 300 || bps > 10000000 || ber < 0 || ber >= 1 ||
        loss < 0 || loss >= 1)
        return Usage();
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    using namespace plat::serial;
    const uint32_t far = null_modem ? kCarrierOn | kDsrOn | kCtsOn : kDsrOn | kCtsOn;
    if (!MakeLine(a, far) || !MakeLine(b, far)) {
        std::fprintf(stderr, "modemsim: cannot make the lines\n");
        DropLine(a);
        DropLine(b);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double byte_error = 1.0 - std::pow(1.0 - ber, 8.0);
    const double rate = bps / 10.0;  // bytes per second
    Direction dirs[2] = {{&a, &b, {}}, {&b, &a, {}}};
    Line* lines[2] = {&a, &b};
    ex_options.bps = static_cast<uint32_t>(bps);
    modemsim::Exchange exchange(ex_options);
    modemsim::Exchange* ex = null_modem ? nullptr : &exchange;
    int64_t last = NowNs();
    uint8_t buf[4096];
    while (g_stop == 0) {
        pollfd fds[2] = {{a.master, POLLIN, 0}, {b.master, POLLIN, 0}};
        poll(fds, 2, 2);
        const int64_t now = NowNs();
        const double elapsed = static_cast<double>(now - last) / 1e9;
        last = now;
        if (ex != nullptr) {
            bool dtr[2];
            uint32_t speed[2];
            for (int i = 0; i < 2; ++i) {
                dtr[i] = (lines[i]->signals->user_lines() & kLineDtr) != 0;
                speed[i] = lines[i]->signals->speed();
            }
            ex->Tick(now / 1000000, dtr, speed);
            // In command mode the modem takes what its terminal writes.
            for (int i = 0; i < 2; ++i) {
                if (ex->Online(i)) continue;
                const ssize_t n = read(lines[i]->master, buf, sizeof buf);
                if (n > 0)
                    ex->FromTerminal(i, std::string(reinterpret_cast<char*>(buf), n),
                                     now / 1000000);
                if (!ex->Online(1 - i)) dirs[1 - i].queue.clear();  // no call: nothing arrives
            }
            for (int i = 0; i < 2; ++i) {
                const std::string out = ex->TakeOutput(i);
                if (!out.empty() && write(lines[i]->master, out.data(), out.size()) < 0) {
                }
                const uint32_t want =
                    (ex->Carrier(i) ? kCarrierOn : 0) | (ex->Ringing(i) ? kRingOn : 0);
                lines[i]->signals->SetFarLines(want, (kCarrierOn | kRingOn) & ~want);
            }
        }
        for (Direction& d : dirs) {
            const int from = d.from == &a ? 0 : 1;
            if (ex != nullptr && !ex->Online(from)) continue;
            // Take only what the line carries in the next 20 ms: the rest waits in the sender's
            // output, as it waits in a serial port's output queue.
            const size_t hold = rate * 0.02 > 64 ? static_cast<size_t>(rate * 0.02) : 64;
            if (d.queue.size() < hold) {
                const size_t want =
                    hold - d.queue.size() < sizeof buf ? hold - d.queue.size() : sizeof buf;
                const ssize_t n = read(d.from->master, buf, want);
                if (ex != nullptr && n > 0)  // watched for the escape sequence
                    ex->FromTerminal(from, std::string(reinterpret_cast<char*>(buf), n),
                                     now / 1000000);
                for (ssize_t i = 0; i < n; ++i)
                    d.queue.push_back(buf[i]);
            }
            // What the sender's port would still hold in its output queue.
            int waiting = 0;
            if (ioctl(d.from->master, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
            d.from->signals->SetPending(static_cast<uint32_t>(waiting) +
                                        static_cast<uint32_t>(d.queue.size()));
            d.budget += elapsed * rate;
            const double cap = rate * 0.02 > 4 ? rate * 0.02 : 4;
            if (d.budget > cap) d.budget = cap;
            size_t out = 0;
            while (d.budget >= 1 && !d.queue.empty() && out < sizeof buf) {
                uint8_t c = d.queue.front();
                d.queue.pop_front();
                d.budget -= 1;
                if (loss > 0 && uniform(rng) < loss) {
                    ++d.lost;
                    continue;
                }
                if (byte_error > 0 && uniform(rng) < byte_error) {
                    c = static_cast<uint8_t>(c ^ (1u << (rng() % 8)));
                    ++d.flipped;
                }
                buf[out++] = c;
            }
            if (d.queue.empty() && d.budget > 1) d.budget = 1;
            size_t done = 0;
            while (done < out) {
                const ssize_t w = write(d.to->master, buf + done, out - done);
                if (w > 0) {
                    done += static_cast<size_t>(w);
                } else if (w < 0 && errno == EINTR) {
                    continue;
                } else {
                    // The far side's input is full (its reader is slow): the rest waits.
                    for (size_t i = out; i > done; --i)
                        d.queue.push_front(buf[i - 1]);
                    break;
                }
            }
            d.carried += done;
        }
    }
    std::fprintf(stderr,
                 "modemsim: a->b %llu bytes (%llu damaged, %llu lost), b->a %llu bytes (%llu "
                 "damaged, %llu lost)\n",
                 static_cast<unsigned long long>(dirs[0].carried),
                 static_cast<unsigned long long>(dirs[0].flipped),
                 static_cast<unsigned long long>(dirs[0].lost),
                 static_cast<unsigned long long>(dirs[1].carried),
                 static_cast<unsigned long long>(dirs[1].flipped),
                 static_cast<unsigned long long>(dirs[1].lost));
    if (ex != nullptr)
        for (int i = 0; i < 2; ++i) {
            std::fprintf(stderr, "modemsim: %c received:\n%s", i == 0 ? 'a' : 'b',
                         ex->Received(i).c_str());
        }
    DropLine(a);
    DropLine(b);
    return 0;
}
