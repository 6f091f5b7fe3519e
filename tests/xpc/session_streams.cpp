/*
 * Opens many sessions between two linked ports, streams checked bytes from port a to port b over
 * all of them at once, and closes them again. OpenSessions yields two lists of session ids in
 * matching order; Streams relies on that order, since a pair's index picks the byte pattern that
 * Refill writes and Collect verifies. Requests are queued first and their completions picked up
 * inside PollUntil, whose condition also queues the next ones. Request buffers come from a Buffers
 * object, which frees whatever is left over.
 */
#include "session_streams.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "driver.h"
#include "include/vlxpc.h"
#include "link/link.h"
#include "session/session.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpctest {

using namespace xpc;

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The shifted term keeps the pattern from repeating every 256 bytes: stream 1 gives 71 at offset 0
// and 72 at offset 256, so a stream displaced by 256 bytes is noticed. It does repeat after 65536
// bytes, and streams 256 apart look alike.
uint8_t StreamByte(size_t stream, uint64_t at) {
    return static_cast<uint8_t>((at * 131 + stream * 71 + (at >> 8)) & 0xFF);
}

Buffers::~Buffers() {
    for (uint32_t h : live_) {
        XPC_FreeBuffer(h);
        CoreNetbfrFree(h);
    }
}

// Gives an invalid Netbfr(0) when the core has no buffer, which Refill tests for. The length
// starts as the full size; Refill lowers it for a short send, and Collect reads it from a
// completed receive as the number of bytes that came.
Netbfr Buffers::Make(uint32_t port, uint16_t function, uint16_t size) {
    uint32_t h = 0;
    if (CoreNetbfrAlloc(port, size, size, &h) != 0) return Netbfr(0);
    XPC_AllocBuffer(h);
    live_.push_back(h);
    Netbfr b(h);
    b.Put<uint16_t>(nb::kFunction, function);
    b.Put<uint16_t>(nb::kStatus, 0xFFFF);
    b.Put<uint16_t>(nb::kLength, size);
    return b;
}

void Buffers::Free(const Netbfr& b) {
    auto it = std::find(live_.begin(), live_.end(), b.handle());
    // A handle that is no longer listed is left alone, so a buffer is not given back twice.
    if (it == live_.end()) return;
    live_.erase(it);
    XPC_FreeBuffer(b.handle());
    CoreNetbfrFree(b.handle());
}

std::string DumpSessions(LinkedPorts& l) {
    std::string out;
    for (uint32_t p : {l.a(), l.b()})
        l.On(p, [&] {
            for (uint32_t r = CoreSessionNext(p, 0); r != 0; r = CoreSessionNext(p, r)) {
                Session s(r);
                out += std::string(p == l.a() ? "a" : "b") + ": svc " +
                       std::to_string(s.service()) + " state " + std::to_string(s.state()) +
                       " ch " + std::to_string(s.channel()) + "\n";
            }
        });
    return out;
}

// The vectors and the error text must come in empty: ids are appended, the size of sb is compared
// with n, and a call's status is noted only while the text is empty. On failure sa may still hold
// the calls that succeeded.
bool OpenSessions(LinkedPorts& l, Buffers& bufs, uint16_t service, size_t n,
                  std::vector<uint32_t>* sa, std::vector<uint32_t>* sb, std::string* error) {
    std::vector<Netbfr> calls;
    for (size_t i = 0; i < n; ++i) {
        Netbfr call = bufs.Make(l.a(), 3, 64);
        call.Put<uint16_t>(nb::kService, service);
        XPC_QueueIO(l.a(), call.handle());
        calls.push_back(call);
    }
    std::vector<uint32_t> listened;
    Netbfr listen(0);
    // One listen is out at a time, because a second on the same service would end with 0x91C while
    // the first holds the slot.
    auto next_listen = [&] {
        listen = bufs.Make(l.b(), 2, 64);
        listen.Put<uint16_t>(nb::kService, service);
        XPC_QueueIO(l.b(), listen.handle());
    };
    next_listen();
    // The limit grows with the number of sessions: 100 of them get 60 + 50 = 110 seconds.
    const bool done = l.PollUntil(
        [&] {
            // The size is tested first, since after the last match listen still names a buffer
            // already freed.
            while (listened.size() < n && LinkedPorts::Done(listen)) {
                // Ends the poll early; the short count of listened then makes the whole call fail.
                if (listen.status() != 0) return true;
                listened.push_back(listen.session());
                bufs.Free(listen);
                if (listened.size() < n) next_listen();
            }
            if (listened.size() < n) return false;
            for (const Netbfr& c : calls)
                if (!LinkedPorts::Done(c)) return false;
            return true;
        },
        60 + 0.5 * static_cast<double>(n));
    size_t called = 0;
    // A call still pending when time ran out is reported as "call status 0".
    for (Netbfr& c : calls) {
        if (LinkedPorts::Done(c) && c.status() == 0) {
            sa->push_back(c.session());
            ++called;
        } else if (error->empty()) {
            *error = "call status " + std::to_string(c.status());
        }
        bufs.Free(c);
    }
    if (!done || listened.size() != n || called != n) {
        if (error->empty()) *error = "listens matched " + std::to_string(listened.size());
        *error += "\n" + DumpSessions(l);
        return false;
    }
    // The far end's sessions in the order of the calls: by the circuits' logical channel,
    // which both ends of the link share.
    auto lci = [&](uint32_t port, uint32_t id) {
        // Stays -1 when the session has no channel; the ch >= 0 test below keeps two such ends
        // from being paired.
        int number = -1;
        l.On(port, [&] {
            const Channel* c = UserChannel(Session(FindSession(id)).channel());
            if (c != nullptr) number = c->lci;
        });
        return number;
    };
    // If the calls got channels 1 and 2 but the listens matched 2 first, sb is still filled with
    // the end on 1, then the end on 2.
    for (uint32_t a_id : *sa) {
        const int ch = lci(l.a(), a_id);
        for (uint32_t b_id : listened)
            if (ch >= 0 && lci(l.b(), b_id) == ch) sb->push_back(b_id);
    }
    if (sb->size() != n) *error = "the circuits' ends do not pair up\n" + DumpSessions(l);
    return sb->size() == n;
}

// Closes all of a's ends, polls for 0.3 seconds whatever happens, then closes b's. The final wait
// looks at every session record of both ports, so a session outside sa and sb that is still open
// makes it time out.
bool CloseSessions(LinkedPorts& l, const std::vector<uint32_t>& sa,
                   const std::vector<uint32_t>& sb) {
    if (CoreNetEnter() != 0) return false;
    for (uint32_t id : sa)
        XPC_CloseSession(l.a(), id);
    CoreNetLeave();
    // Each far end sees its circuit cleared; its user closes it too.
    l.PollUntil([] { return false; }, 0.3);
    if (CoreNetEnter() != 0) return false;
    for (uint32_t id : sb)
        XPC_CloseSession(l.b(), id);
    CoreNetLeave();
    return l.PollUntil(
        [&] {
            bool gone = true;
            for (uint32_t p : {l.a(), l.b()})
                l.On(p, [&] {
                    // Records under kAnyService may remain and do not hold up the wait.
                    for (uint32_t r = CoreSessionNext(p, 0); r != 0; r = CoreSessionNext(p, r))
                        gone = gone && Session(r).service() == sr::kAnyService;
                });
            return gone;
        },
        60);
}

Streams::Streams(LinkedPorts& l, Buffers& bufs, const std::vector<uint32_t>& sa,
                 const std::vector<uint32_t>& sb, uint64_t per_session)
    : l_(l), bufs_(bufs), per_session_(per_session) {
    for (size_t i = 0; i < sa.size() && i < sb.size(); ++i) {
        One one;
        one.a = sa[i];
        one.b = sb[i];
        sessions_.push_back(std::move(one));
    }
}

// Tops each session up to kQueued sends and receives. If a buffer cannot be had, the session is
// left short and the next call tries again.
void Streams::Refill() {
    for (size_t i = 0; i < sessions_.size(); ++i) {
        One& s = sessions_[i];
        while (s.sends.size() < kQueued && s.sent < per_session_) {
            // The last send carries only the remainder: a stream of two and a half messages goes
            // out as two full ones and a half.
            const auto n =
                static_cast<uint16_t>(std::min<uint64_t>(kMessage, per_session_ - s.sent));
            Netbfr send = bufs_.Make(l_.a(), 6, kMessage);
            if (!send.valid()) break;
            send.Put<uint32_t>(nb::kSession, s.a);
            send.Put<uint16_t>(nb::kLength, n);
            for (uint16_t k = 0; k < n; ++k)
                send.payload()[k] = StreamByte(i, s.sent + k);
            // Counts bytes queued, not delivered, and so is the pattern offset of the next send.
            s.sent += n;
            XPC_QueueIO(l_.a(), send.handle());
            s.sends.push_back(send);
        }
        // Not bounded by per_session_, so receives are still queued after the last byte; Buffers
        // frees those.
        while (s.receives.size() < kQueued) {
            Netbfr receive = bufs_.Make(l_.b(), 7, kMessage);
            if (!receive.valid()) break;
            receive.Put<uint32_t>(nb::kSession, s.b);
            XPC_QueueIO(l_.b(), receive.handle());
            s.receives.push_back(receive);
        }
    }
}

bool Streams::Collect() {
    if (!started_) {
        // The receiver's clock starts with the first bytes in any receive, whole or not: with
        // many sessions sharing the line a first message completes only once all have made
        // headway.
        uint64_t arrived = 0;
        for (const One& s : sessions_) {
            arrived += s.received;
            if (!s.receives.empty())
                if (const uint8_t* h = s.receives.front().header(); h != nullptr) {
                    uint16_t partial = 0;
                    std::memcpy(&partial, h + sm::kCount, 2);
                    arrived += partial;
                }
        }
        if (arrived > 0) {
            started_ = true;
            first_ = MonotonicSeconds();
            // These bytes also enter total_ once their receives complete. With 300 here and a
            // total_ of 10300, 10000 bytes came after first_.
            first_bytes_ = arrived;
        }
    }
    for (size_t i = 0; i < sessions_.size(); ++i) {
        One& s = sessions_[i];
        // Completions are taken from the front only, in the order queued, which keeps s.received
        // the right offset for the check below.
        while (!s.sends.empty() && LinkedPorts::Done(s.sends.front())) {
            if (s.sends.front().status() != 0) {
                error_ = "send status " + std::to_string(s.sends.front().status());
                return false;
            }
            bufs_.Free(s.sends.front());
            s.sends.pop_front();
        }
        while (!s.receives.empty() && LinkedPorts::Done(s.receives.front())) {
            Netbfr& r = s.receives.front();
            if (r.status() != 0) {
                error_ = "receive status " + std::to_string(r.status());
                return false;
            }
            const uint16_t n = r.Get<uint16_t>(nb::kLength);
            for (uint16_t k = 0; k < n; ++k)
                if (r.payload()[k] != StreamByte(i, s.received + k)) {
                    error_ = "stream " + std::to_string(i) + " differs at " +
                             std::to_string(s.received + k);
                    return false;
                }
            s.received += n;
            const double now = MonotonicSeconds();
            // Covers a receive that completed although the scan above counted nothing, so first_
            // is set before last_.
            if (!started_) {
                started_ = true;
                first_ = now;
                first_bytes_ = n;
            }
            last_ = now;
            total_ += n;
            // r refers to the front element, so it must be freed before the pop.
            bufs_.Free(r);
            s.receives.pop_front();
        }
    }
    return true;
}

// Judged by bytes received and checked; the last sends may not have been collected yet.
bool Streams::Done() const {
    for (const One& s : sessions_)
        if (s.received < per_session_) return false;
    return true;
}

bool Streams::Run(double seconds) {
    bool failed = false;
    Refill();
    const bool done = l_.PollUntil(
        [&] {
            if (!Collect()) {
                failed = true;
                return true;
            }
            // Follows Collect, which makes the room that this fills.
            Refill();
            return Done();
        },
        seconds);
    // A failed Collect also ends the poll with true, hence the separate flag; its error text is
    // kept.
    if (!failed && !done) error_ = "timed out\n" + DumpSessions(l_);
    return !failed && done;
}

}  // namespace xpctest
