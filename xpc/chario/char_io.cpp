// Character-mode sessions: receive and send requests on a line in character mode, moved by
// every request or poll of the session while the port's current call is the session's.
#include <cstring>

#include "chario/chario.h"
#include "driver.h"
#include "line/line.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Besides 0, these are the statuses a request can complete with here. kStClosed also answers a
// close that went through.
constexpr uint16_t kStClosed = 0xA02, kStPortError = 0xA04, kStTimeout = 0xA07,
                   kStCancelled = 0xA08, kStRefused = 0xA14;

// Runs a device function through the port's one request block, so each call overwrites the results
// of the one before. The data address goes into the per-process state because the shared block
// cannot hold an address.
uint16_t DevFct(uint16_t function, uint16_t user, uint8_t* data, uint16_t length) {
    DeviceRequest& r = Proc().port->request;
    r.user = user;
    r.length = length;
    // Cleared so that a count left by the previous function cannot pass for bytes moved by this
    // one.
    r.count = 0;
    r.param1 = 0;
    Proc().request_data = data;
    const uint16_t status = Do_DevFct(function);
    Proc().request_data = nullptr;
    return status;
}

void CompleteAll(Session& s, uint32_t list, uint16_t status) {
    // The head is fetched afresh each round, so no link is read from a block already handed to
    // Complete_Request.
    for (uint32_t b = FirstOf(s, list); b != 0; b = FirstOf(s, list)) {
        Unlink(s, list, b);
        Complete_Request(b, status);
    }
}

void Bump(Session& s, uint32_t at) {
    s.Put<uint16_t>(at, static_cast<uint16_t>(s.Get<uint16_t>(at) + 1));
}

// The buffer's next byte and the bytes still wanted or to send, kept in its header.
struct Progress {
    // Counted from the start of the header, so the first data byte is at nb::kHeaderSize.
    uint32_t offset;
    uint16_t left;
};
Progress Get(const Netbfr& b) {
    Progress p{0, 0};
    if (const uint8_t* h = b.header(); h != nullptr) {
        std::memcpy(&p.offset, h + sm::kSendOffset, 4);
        std::memcpy(&p.left, h + sm::kCount, 2);
    }
    // Both were written by the driver at queue time; keep them within the block anyway.
    const uint32_t block = nb::kHeaderSize + b.payload_size();
    // An offset outside the data moves to the block's end, which makes left 0. With 100 data
    // bytes, an offset 40 into them and left 80, the next line cuts left to 60.
    if (p.offset < nb::kHeaderSize || p.offset > block) p.offset = block;
    if (p.left > block - p.offset) p.left = static_cast<uint16_t>(block - p.offset);
    return p;
}
void Put(Netbfr& b, const Progress& p) {
    if (uint8_t* h = b.header(); h != nullptr) {
        std::memcpy(h + sm::kSendOffset, &p.offset, 4);
        std::memcpy(h + sm::kCount, &p.left, 2);
    }
}

// The length field changes meaning here: on entry it is the size asked for, which moves into left,
// and from then on it counts the bytes moved, starting at 0.
void Queue(Session& s, uint32_t list, Netbfr& b) {
    b.Put<uint16_t>(nb::kStatus, 0);
    uint16_t length = b.Get<uint16_t>(nb::kLength);
    if (length > b.payload_size()) length = static_cast<uint16_t>(b.payload_size());
    Progress p{nb::kHeaderSize, length};
    Put(b, p);
    b.Put<uint16_t>(nb::kLength, 0);
    Append(s, list, b.handle());
    Bump(s, list == sr::kReceives ? sr::kReceivesQueued : sr::kSendsQueued);
}

void Dump(const char* what, const uint8_t* data, uint16_t n) {
    if (Settings().char_io == 0 || n == 0) return;
    Trace(what, n);
    HexDump(data, n);
}

void Transfer(Session& s) {
    Port* port = Proc().port;
    DevFct(15, 0, nullptr, 0);
    // A reference, not a copy: r.count below is the result of the latest DevFct. The line status
    // must therefore be saved before the first read or write.
    const DeviceRequest& r = port->request;
    port->line_status[0] = r.param1;
    port->line_status[1] = r.length;
    port->line_status[2] = r.count;
    port->line_status[3] = r.result[0];
    port->line_status[4] = r.result[1];
    for (uint32_t first = FirstOf(s, sr::kReceives); first != 0;
         first = FirstOf(s, sr::kReceives)) {
        Netbfr b(first);
        // The error flag is used up by one receive. The next one queued goes on to read the
        // device, and with no receive queued the flag stays set.
        if ((port->line_state & kLsPortError) != 0) {
            port->line_state &= static_cast<uint16_t>(~kLsPortError);
            if (Settings().log_port > 1) Trace("DoCharIO: port error - FLAKY");
            Unlink(s, sr::kReceives, first);
            Complete_Request(first, kStPortError);
            continue;
        }
        Progress p = Get(b);
        uint8_t* at = b.header() != nullptr ? b.header() + p.offset : nullptr;
        if (at == nullptr || p.left == 0) break;
        DevFct(16, 0, at, p.left);
        // Capping at p.left keeps left from wrapping below zero and the offset inside the block.
        const uint16_t got = r.count <= p.left ? r.count : p.left;
        if (got == 0) break;
        Dump("CharIO  In (%x):", at, got);
        p.offset += got;
        p.left = static_cast<uint16_t>(p.left - got);
        Put(b, p);
        b.Put<uint16_t>(nb::kLength, static_cast<uint16_t>(b.Get<uint16_t>(nb::kLength) + got));
        Bump(s, sr::kReceivesDone);
        port->cur_rcvd.bytes += got;
        port->bytes_rcvd += got;
        // A receive completes with whatever has arrived: 30 bytes for a request of 100 finish it
        // with length 30. Only an empty read leaves it queued.
        Unlink(s, sr::kReceives, first);
        Complete_Request(first, 0);
    }
    for (uint32_t first = FirstOf(s, sr::kSends); first != 0; first = FirstOf(s, sr::kSends)) {
        Netbfr b(first);
        Progress p = Get(b);
        uint8_t* at = b.header() != nullptr ? b.header() + p.offset : nullptr;
        uint16_t got = 0;
        if (at != nullptr && p.left > 0) {
            DevFct(17, 0, at, p.left);
            got = r.count <= p.left ? r.count : p.left;
            Dump("CharIO Out (%x):", at, got);
        }
        p.offset += got;
        p.left = static_cast<uint16_t>(p.left - got);
        Put(b, p);
        b.Put<uint16_t>(nb::kLength, static_cast<uint16_t>(b.Get<uint16_t>(nb::kLength) + got));
        port->cur_sent.bytes += got;
        port->bytes_sent += got;
        // A send stays at the head until all of it is written. If the device takes 60 of 100
        // bytes, left is 40 and the next request or poll resumes at byte 60. A send of length 0
        // completes without a device call.
        if (p.left != 0) break;
        Bump(s, sr::kSendsDone);
        Unlink(s, sr::kSends, first);
        Complete_Request(first, 0);
    }
}

void Expire(Session& s, uint32_t list) {
    const uint32_t now = Now();
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    for (uint32_t b = FirstOf(s, list); b != 0;) {
        // The successor is read first, since unlinking and completing b gives up its links.
        const uint32_t next = CoreNetbfrBlock(b) != nullptr ? CorePoolListNext(pool, b) : 0;
        Netbfr n(b);
        const uint32_t deadline = n.Get<uint32_t>(nb::kListenValue);
        // A deadline of 0 means the request never times out.
        if (deadline != 0 && TickReached(now, deadline)) {
            Unlink(s, list, b);
            Complete_Request(b, kStTimeout);
        }
        b = next;
    }
}

}  // namespace

void DoCharIO(uint16_t function, uint32_t netbfr, uint32_t record) {
    Session s(record);
    Port* port = Proc().port;
    if (!s.valid()) {
        if (netbfr != 0) Complete_Request(netbfr, kStClosed);
        return;
    }
    DevFct(3, 0, nullptr, 0);
    const uint16_t mode = port->request.param1;
    // Close comes before the mode and call checks, so it works even after the line has left
    // character mode or a new call has begun.
    if (function == 1) {
        CompleteAll(s, sr::kReceives, kStCancelled);
        CompleteAll(s, sr::kSends, kStCancelled);
        if (Flag(kLogSessions))
            Trace("DoCharIO close: proc,sess=%lx,%lx",
                  static_cast<unsigned long>(CoreCurrentProcess()),
                  static_cast<unsigned long>(s.id()));
        CoreSessionFree(port->core_port, record);
        if (netbfr != 0) Complete_Request(netbfr, kStClosed);
        return;
    }
    if (function == 7 || (mode != 3 && mode != 4) ||
        s.Get<uint32_t>(sr::kCallId) != port->call_id) {
        CompleteAll(s, sr::kReceives, kStCancelled);
        CompleteAll(s, sr::kSends, kStCancelled);
        if (netbfr != 0) Complete_Request(netbfr, kStRefused);
        return;
    }
    Netbfr b(netbfr);
    if (function == 5 || function == 6) {
        if (!b.valid()) return;
        Queue(s, function == 5 ? sr::kReceives : sr::kSends, b);
        // The list owns the request now, and Transfer may complete it at once. Clearing the handle
        // keeps the last line from completing it a second time.
        netbfr = 0;
    }
    Transfer(s);
    // Expiry follows the transfer, so a request that finishes in this round succeeds even if its
    // deadline has just passed.
    Expire(s, sr::kReceives);
    Expire(s, sr::kSends);
    if (netbfr != 0) Complete_Request(netbfr, kStRefused);
}

}  // namespace xpc
