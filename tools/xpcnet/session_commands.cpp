// Sessions from the client's side: a listen that takes calls of a service (and with --echo sends
// every message back), and a call to a remote's service that sends a file as messages and
// compares what comes back.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "requests.h"
#include "vlcore/network.h"

namespace xpcnet {
namespace {

constexpr uint16_t kListen = 2, kCall = 3, kSend = 6, kReceive = 7;
constexpr uint16_t kListenEnded = 0xA02;  // a listen the end of the call ended
constexpr uint16_t kMessageRoom = 2048;   // a receive's room: more than any message we send
constexpr size_t kWindow = 8;             // messages in flight at once
constexpr size_t kRemoteMost = 255;
constexpr double kCallTimeout = 600;

void Pause() {
    const timespec t{0, 2000000};
    nanosleep(&t, nullptr);
}

bool ParseService(const std::string& word, uint16_t* service) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v > 0xFFFF) return false;
    *service = static_cast<uint16_t>(v);
    return true;
}

bool Stopped(const Client& c) {
    return c.stop != nullptr && *c.stop != 0;
}

// Closes the client's end of a session (the core holds the network region around it).
void CloseSession(Client& c, uint32_t session) {
    if (session == 0) return;
    CoreNetEnter();
    c.driver.CloseSession(c.port, session);
    CoreNetLeave();
}

std::unique_ptr<Pending> Receive(Client& c, uint32_t session, uint16_t* status) {
    auto p = std::make_unique<Pending>();
    Fields f;
    f.session = session;
    f.length = kMessageRoom;
    if (!p->Start(c, kReceive, f, {}, kMessageRoom, status)) return nullptr;
    return p;
}

std::unique_ptr<Pending> Send(Client& c, uint32_t session, const uint8_t* data, size_t size,
                              uint16_t* status) {
    auto p = std::make_unique<Pending>();
    Fields f;
    f.session = session;
    f.length = static_cast<uint16_t>(size);
    if (!p->Start(c, kSend, f, std::vector<uint8_t>(data, data + size), static_cast<uint16_t>(size),
                  status))
        return nullptr;
    return p;
}

// Takes the completed sends off the front; false (with the status) when one failed.
bool ReapSends(std::deque<std::unique_ptr<Pending>>& sends, uint16_t* failed) {
    while (!sends.empty() && sends.front()->Completed()) {
        Outcome o;
        sends.front()->Finish(0, &o);
        sends.pop_front();
        if (o.status != 0) {
            *failed = o.status;
            return false;
        }
    }
    return true;
}

// One session of a listen: receives until the session ends, each message sent back when echo
// holds. The messages and bytes received.
void Serve(Client& c, uint32_t session, bool echo, double end, uint32_t* messages,
           uint64_t* bytes) {
    std::deque<std::unique_ptr<Pending>> receives, sends;
    uint16_t status = 0;
    bool ended = false;
    while (!ended && !Stopped(c) && Seconds() < end) {
        while (receives.size() < kWindow) {
            auto r = Receive(c, session, &status);
            if (r == nullptr) break;
            receives.push_back(std::move(r));
        }
        if (receives.empty()) break;
        bool moved = false;
        while (!receives.empty() && receives.front()->Completed()) {
            Outcome o;
            receives.front()->Finish(0, &o);
            receives.pop_front();
            moved = true;
            if (o.status != 0) {
                ended = true;  // the session has ended (the caller closed it, the line went)
                break;
            }
            const size_t n = o.length <= o.payload.size() ? o.length : o.payload.size();
            ++*messages;
            *bytes += n;
            if (echo && n > 0) {
                auto s = Send(c, session, o.payload.data(), n, &status);
                if (s == nullptr) {
                    ended = true;
                    break;
                }
                sends.push_back(std::move(s));
            }
        }
        if (!ReapSends(sends, &status)) ended = true;
        if (!moved) Pause();
    }
    CloseSession(c, session);
    // What the close ended is taken back; what the driver still holds is left to it.
    const double grace = Seconds() + 2;
    for (auto* list : {&receives, &sends})
        for (auto& p : *list) {
            Outcome o;
            p->Finish(grace - Seconds(), &o);
        }
}

// The size of message k of a call: every size from 1 to 200 once in each 200 messages (so a
// file of 20100 * n bytes goes as 200 * n messages).
size_t MessageSize(size_t k) {
    return (k * 73) % 200 + 1;
}

}  // namespace

bool ParseSeconds(const std::string& word, double* seconds) {
    char* end = nullptr;
    const double s = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !(s >= 0) || s > 86400) return false;
    *seconds = s;
    return true;
}

// listen SVC [--echo] [--for SECS]: takes calls of the service; without --for the first
// session only, with it every session that comes within that time.
int Listen(Client& c, const std::vector<std::string>& args) {
    uint16_t service = 0;
    if (args.empty() || !ParseService(args[0], &service)) return 2;
    bool echo = false;
    double seconds = -1;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--echo")
            echo = true;
        else if (args[i] == "--for" && i + 1 < args.size() && ParseSeconds(args[i + 1], &seconds))
            ++i;
        else
            return 2;
    }
    const double end = Seconds() + (seconds < 0 ? 1e9 : seconds);
    int result = 0;
    bool served = false;
    while (!Stopped(c) && Seconds() < end && (seconds >= 0 || !served)) {
        Pending listen;
        Fields f;
        f.service = service;
        uint16_t status = 0;
        if (!listen.Start(c, kListen, f, {}, 16, &status)) {
            std::printf("listen: status=0x%X\n", status);
            return 1;
        }
        Outcome o;
        if (!listen.Finish(end - Seconds(), &o, c.stop)) {
            // Nobody called in time: the listen's circuit goes, which ends the listen.
            CloseSession(c, listen.session());
            listen.Finish(2, &o);
            break;
        }
        std::printf("listen: status=0x%X session=0x%X\n", o.status, o.session);
        std::fflush(stdout);
        if (o.status == kListenEnded && seconds >= 0) {
            // The line went (a listen without a session ends with the call): listen again for
            // the next call while the time lasts.
            const timespec pause{0, 200000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (o.status != 0) {
            result = 1;
            break;
        }
        served = true;
        uint32_t messages = 0;
        uint64_t bytes = 0;
        Serve(c, o.session, echo, end, &messages, &bytes);
        std::printf("listen: messages=%u bytes=%llu\n", messages,
                    static_cast<unsigned long long>(bytes));
        std::fflush(stdout);
    }
    return result;
}

// call SVC --remote NAME --send FILE: calls the service of the connected remote, sends the
// file as messages of 1 to 200 bytes and compares the echo of each.
int Call(Client& c, const std::vector<std::string>& args) {
    uint16_t service = 0;
    if (args.empty() || !ParseService(args[0], &service)) return 2;
    std::string remote, file;
    double seconds = kCallTimeout;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--remote" && i + 1 < args.size())
            remote = args[++i];
        else if (args[i] == "--send" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--for" && i + 1 < args.size() && ParseSeconds(args[i + 1], &seconds))
            ++i;
        else
            return 2;
    }
    if (remote.size() > kRemoteMost) return 2;
    std::vector<uint8_t> data;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "xpcnet: call: cannot read %s\n", file.c_str());
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The call's payload: the name's length with its NUL, then from offset 4 the name.
    std::vector<uint8_t> payload(4 + kRemoteMost + 1, 0);
    const auto length = static_cast<uint16_t>(remote.empty() ? 0 : remote.size() + 1);
    std::memcpy(payload.data(), &length, 2);
    std::memcpy(payload.data() + 4, remote.data(), remote.size());
    const double end = Seconds() + seconds;
    Pending call;
    Fields f;
    f.service = service;
    uint16_t status = 0;
    Outcome o;
    if (!call.Start(c, kCall, f, payload, static_cast<uint16_t>(payload.size()), &status)) {
        std::printf("call: status=0x%X\n", status);
        return 1;
    }
    if (!call.Finish(end - Seconds(), &o, c.stop)) {
        std::printf("call: not answered\n");
        return 1;
    }
    if (o.status != 0) {
        std::printf("call: status=0x%X\n", o.status);
        return 1;
    }
    const uint32_t session = o.session;
    // The messages go with a few in flight; each echo must be the message it answers.
    std::deque<std::unique_ptr<Pending>> receives, sends;
    std::deque<std::pair<size_t, size_t>> expected;  // offset and size of each message in flight
    size_t at = 0, k = 0, messages = 0;
    uint64_t bytes = 0;
    const char* failure = nullptr;
    const double start = Seconds();
    while (failure == nullptr && (at < data.size() || !expected.empty())) {
        if (Stopped(c) || Seconds() >= end) {
            failure = "timed out";
            break;
        }
        bool moved = false;
        while (at < data.size() && expected.size() < kWindow) {
            const size_t n = MessageSize(k) < data.size() - at ? MessageSize(k) : data.size() - at;
            auto r = Receive(c, session, &status);
            auto s = r != nullptr ? Send(c, session, data.data() + at, n, &status) : nullptr;
            if (s == nullptr) {
                failure = "no buffer";
                break;
            }
            receives.push_back(std::move(r));
            sends.push_back(std::move(s));
            expected.emplace_back(at, n);
            at += n;
            ++k;
            moved = true;
        }
        while (failure == nullptr && !receives.empty() && receives.front()->Completed()) {
            Outcome r;
            receives.front()->Finish(0, &r);
            receives.pop_front();
            const auto [offset, n] = expected.front();
            expected.pop_front();
            moved = true;
            if (r.status != 0) {
                status = r.status;
                failure = "the session ended";
            } else if (r.length != n ||
                       std::memcmp(r.payload.data(), data.data() + offset, n) != 0) {
                failure = "an echo differs";
            } else {
                ++messages;
                bytes += n;
            }
        }
        if (failure == nullptr && !ReapSends(sends, &status)) failure = "a send failed";
        if (!moved) Pause();
    }
    const double took = Seconds() - start;
    CloseSession(c, session);
    const double grace = Seconds() + 2;
    for (auto* list : {&receives, &sends})
        for (auto& p : *list) {
            Outcome ignored;
            p->Finish(grace - Seconds(), &ignored);
        }
    if (failure != nullptr) {
        std::printf("echo=failed messages=%zu bytes=%llu seconds=%.2f status=0x%X (%s)\n", messages,
                    static_cast<unsigned long long>(bytes), took, status, failure);
        return 1;
    }
    std::printf("echo=ok messages=%zu bytes=%llu seconds=%.2f\n", messages,
                static_cast<unsigned long long>(bytes), took);
    return 0;
}

}  // namespace xpcnet
