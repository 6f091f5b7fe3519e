// The port's report: its statistics published under facility "XPC" (XPC_StatUpdate) and the
// probe's text report (XPC_Probe), both from one snapshot taken under the port lock.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "include/vlxpc.h"
#include "link/link.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/task.h"

namespace xpc {
namespace {

constexpr uint16_t kIdle = 0x1401, kAnswering = 0x1402, kConnected = 0x1403, kCalling = 0x1404,
                   kConnectedCalling = 0x1405;
constexpr uint16_t kModemAnswering = 0x02;

// Plain copies of the port's figures, so that they can still be used after the port lock has been
// released, as StatUpdate does.
struct Snapshot {
    bool running = false;
    uint16_t status_id = kIdle;
    char remote[256] = {};
    char port_name[32] = {};
    uint32_t connect_speed = 0, carrier_speed = 0;
    uint16_t active = 0;
    uint32_t msgs_sent = 0, msgs_rcvd = 0, bytes_sent = 0, bytes_rcvd = 0;
    uint32_t retransmissions = 0, crc = 0, port_errors = 0;
};

bool NamedStatus(uint16_t id) {
    // Relies on the ids being consecutive: 0x1403 to 0x1405 are connected, calling and both, and
    // these are the ones shown with a remote's name. An id added inside the range would get a name
    // too.
    return id >= kConnected && id <= kConnectedCalling;
}

// The status text id of the selected port.
uint16_t StatusId(const Port& p) {
    // The running flag is tested first, so a port that runs and has a call end gives
    // kConnectedCalling, while the same call end without a running link gives kCalling. The
    // modem's answering bit counts only when neither holds.
    const bool running = (p.line_state & kLsRunning) != 0;
    if (running) return p.calling_end != 0 ? kConnectedCalling : kConnected;
    if (p.calling_end != 0) return kCalling;
    if ((p.modem_state & kModemAnswering) != 0) return kAnswering;
    return kIdle;
}

// Takes the snapshot of the selected port (port lock held).
void Take(Snapshot* s) {
    // Both pointers are used untested, so Enter_Port must have returned 0 before this.
    const Port& p = *Proc().port;
    const Line& l = *Proc().line;
    s->running = (p.line_state & kLsRunning) != 0;
    s->status_id = StatusId(p);
    // The connected remote is the core's; while calling, the remote being called.
    const uint8_t* core = CorePortBlock(p.core_port);
    // The port's own remote_name is taken only for a call without a running link; when both hold,
    // the connected remote's name wins. Without a core block the name is empty.
    const char* remote =
        p.calling_end != 0 && !s->running
            ? p.remote_name
            : (core != nullptr ? reinterpret_cast<const char*>(core) + CORE_PORT_REMOTE : "");
    // The precision limits the read to 255 bytes, so a name field without a terminator is not read
    // past that.
    std::snprintf(s->remote, sizeof s->remote, "%.*s", static_cast<int>(sizeof s->remote - 1),
                  remote);
    CorePortName(p.core_port, s->port_name);
    s->connect_speed = p.connect_speed;
    s->carrier_speed = p.carrier_speed;
    s->active = p.active_sessions;
    // Each total adds the cur_ and last_ counters: 40 messages in one and 100 in the other are
    // reported as 140.
    s->msgs_sent = uint32_t{p.cur_sent.messages} + p.last_sent.messages;
    s->msgs_rcvd = uint32_t{p.cur_rcvd.messages} + p.last_rcvd.messages;
    s->bytes_sent = p.cur_sent.bytes + p.last_sent.bytes;
    s->bytes_rcvd = p.cur_rcvd.bytes + p.last_rcvd.bytes;
    // The slots of last_errors follow a fixed order: 0 retransmissions, 1 CRC errors, 2 device
    // errors, reported as port errors.
    s->retransmissions = uint32_t{l.retransmissions} + p.last_errors[0];
    s->crc = uint32_t{l.crc_errors} + p.last_errors[1];
    s->port_errors = uint32_t{l.device_errors} + p.last_errors[2];
}

// Text of a string id of the core's table.
void IdText(uint16_t id, char* out, uint16_t size) {
    // Here %e is the core formatter's own directive and takes a string id; printf would read it as
    // a floating-point number, so the two formatters must not be exchanged.
    CoreFormatBounded(out, size, "%e", static_cast<unsigned>(id));
}

// Passes report text to one probe target piece by piece. A piece longer than CORE_FORMAT_MAX is
// cut, so long sections are added in several calls.
class Report {
  public:
    explicit Report(CoreHandle target) : target_(target) {}
    // The attribute counts the implicit this as argument 1, which makes the format argument 2 and
    // the first value 3.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[CORE_FORMAT_MAX];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        CoreProbeAppend(text, target_, nullptr, nullptr);
    }
    void Line(uint32_t value, uint16_t id) {
        char text[128];
        IdText(id, text, sizeof text);
        // The value is right-aligned in ten columns: 42 is preceded by eight blanks.
        Add("%10ld  %s\n", static_cast<long>(value), text);
    }

  private:
    CoreHandle target_;
};

}  // namespace

uint16_t StatUpdate(uint32_t handle) {
    // The thread's mode is saved here and put back on both ways out.
    const uint16_t mode = CoreGetThreadMode();
    CoreSetThreadMode(2);
    Snapshot s;
    const uint16_t entered = Enter_Port(handle, false);
    if (entered == 0) Take(&s);
    // Called after a failed entry as well, because Enter_Port keeps the lock then. From here on
    // only the snapshot is used, so the statistics are published without holding up the port.
    Leave_Port();
    if (entered != 0) {
        CoreSetThreadMode(mode);
        return entered;
    }
    char name[128];
    // Builds the statistic's name from the port's: for a port named P, "UserMsgs" and "Sent" give
    // "P.UserMsgs.Sent". The name buffer is shared with the status text's entry, so each name must
    // be used before the next is built.
    auto number = [&](const char* a, const char* b, uint32_t v) {
        if (b != nullptr)
            std::snprintf(name, sizeof name, "%s.%s.%s", s.port_name, a, b);
        else
            std::snprintf(name, sizeof name, "%s.%s", s.port_name, a);
        CoreStatUpdate("XPC", name, 0, 0, &v);
    };
    char status[CORE_FORMAT_MAX];
    char text[128];
    IdText(s.status_id, text, sizeof text);
    // A status with a remote goes through the core's formatter because of its %a directive; the
    // others are copied as they are.
    if (NamedStatus(s.status_id))
        CoreFormatBounded(status, sizeof status, "%s %a", text, s.remote);
    else
        std::snprintf(status, sizeof status, "%s", text);
    std::snprintf(name, sizeof name, "%s.%s", s.port_name, "Status");
    CoreStatUpdate("XPC", name, 0, 1, status);
    // Speeds and active sessions are published only for a running link; the traffic and error
    // totals are published either way.
    if (s.running) {
        number("Speed", "Port", s.connect_speed);
        if (s.carrier_speed != 0) number("Speed", "Carrier", s.carrier_speed);
        number("Sessions", "Active", s.active);
    }
    number("UserMsgs", "Sent", s.msgs_sent);
    number("UserMsgs", "Received", s.msgs_rcvd);
    number("UserBytes", "Sent", s.bytes_sent);
    number("UserBytes", "Received", s.bytes_rcvd);
    number("Errors", "RetransmittedPackets", s.retransmissions);
    number("Errors", "CRC", s.crc);
    number("Errors", "Port", s.port_errors);
    CoreSetThreadMode(mode);
    return 0;
}

// Writes the report for targets[index]; the caller must keep index within the array. Unlike
// StatUpdate it holds the port lock until the last line is added, because the later sections read
// the live port, line and segment besides the snapshot.
uint16_t Probe(uint32_t handle, uint16_t index, const CoreHandle* targets) {
    if (targets == nullptr) return kErrNoRecord;
    Report r(targets[index]);
    const uint16_t mode = CoreGetThreadMode();
    CoreSetThreadMode(2);
    const uint16_t entered = Enter_Port(handle, false);
    if (entered != 0) {
        Leave_Port();
        char text[128];
        // With need_entry false, Enter_Port fails only with kErrNoSuchPort, so this text agrees
        // with the code returned.
        IdText(kErrNoSuchPort, text, sizeof text);
        r.Add("%s\n", text);
        CoreSetThreadMode(mode);
        return entered;
    }
    GetDebugVariables(true);
    Snapshot s;
    Take(&s);
    const Port& p = *Proc().port;
    const Sds& sds = *Proc().sds;
    char title[128];
    IdText(s.status_id, title, sizeof title);
    if (NamedStatus(s.status_id)) {
        char named[CORE_FORMAT_MAX];
        CoreFormatBounded(named, sizeof named, "\n%s %a\n", title, s.remote);
        // The finished text is passed as an argument, so a percent sign in the remote's name is
        // not taken for a directive.
        r.Add("%s", named);
    } else {
        r.Add("\n%s\n", title);
    }
    char section[128];
    IdText(s.running ? 0x140F : 0x1410, section, sizeof section);
    r.Add("\n%s\n\n", section);
    if (s.running) {
        r.Line(s.connect_speed, 0x1406);
        if (s.carrier_speed != 0) r.Line(s.carrier_speed, 0x1411);
        r.Line(s.active, 0x1407);
    }
    r.Line(s.msgs_sent, 0x140A);
    r.Line(s.msgs_rcvd, 0x140B);
    r.Line(s.bytes_sent, 0x1408);
    r.Line(s.bytes_rcvd, 0x1409);
    r.Line(s.retransmissions, 0x140C);
    r.Line(s.crc, 0x140D);
    r.Line(s.port_errors, 0x140E);
    r.Add("\n");
    if (Flag(kLogListen) || sds.display_vc != 0)
        r.Add("\nListen on SVC 1: %4x   SVC Wait count %4x\n", p.listens[1], p.pending_listens);
    // Any nonzero show_flags adds the memory and packet figures; a value above 1 also adds the
    // port's inner state below.
    if (sds.show_flags != 0) {
        r.Add(
            "XPC Memory Pool (%ld out of %ld used):\n  Frame     %5u - %lu\n  LCI       %5u - "
            "%lu\n  Root      %5u - %lu\n  Response  %5u - %lu\n  Request   %5u - %lu\n",
            static_cast<long>(Proc().pool->in_use()), static_cast<long>(Proc().pool->size()),
            sds.pool_count[kPoolFrame], static_cast<unsigned long>(sds.pool_bytes[kPoolFrame]),
            sds.pool_count[kPoolChannel], static_cast<unsigned long>(sds.pool_bytes[kPoolChannel]),
            sds.pool_count[kPoolPort], static_cast<unsigned long>(sds.pool_bytes[kPoolPort]),
            sds.pool_count[kPoolResponse],
            static_cast<unsigned long>(sds.pool_bytes[kPoolResponse]), sds.pool_count[kPoolRequest],
            static_cast<unsigned long>(sds.pool_bytes[kPoolRequest]));
        r.Add("  Pulse     %5u - %lu\n  Exposed   %5u - %lu\n", sds.pool_count[kPoolPulse],
              static_cast<unsigned long>(sds.pool_bytes[kPoolPulse]), sds.pool_count[kPoolExposed],
              static_cast<unsigned long>(sds.pool_bytes[kPoolExposed]));
        r.Add("\nEnhanced Packet Format: %s\nCurrent Packet Size = %d\n",
              Enhanced() ? "ENABLED" : "DISABLED", Proc().line->cur_xmt);
    }
    if (sds.show_flags > 1) {
        r.Add("\nStatus = 0x%x    Flags = 0x%x\nAckDlyThrshld = 0x%X,   RcvPktBuffering = 0x%X\n",
              p.state_flags, p.line_state, sds.ack_threshold, sds.rcvpkt_buffering);
        // The bracketed figure is the ticks left, printed unsigned: a due tick of 100 seen at tick
        // 103 shows as 0xfffffffd, meaning it is already past.
        r.Add("HangupDue = 0x%lx (0x%lx)\n", static_cast<unsigned long>(p.hangup_due),
              static_cast<unsigned long>(p.hangup_due - Now()));
        // Stays 0, and is printed so, when the port has no core block.
        uint32_t mask = 0;
        if (const uint8_t* core = CorePortBlock(p.core_port); core != nullptr)
            std::memcpy(&mask, core + 118, 4);
        r.Add("Service Mask: %x %lx\n", mask, 0ul);
        if (sds.poll_delay_stats != 0) {
            r.Add("Average ticks per poll = %d (%d)\n", p.poll_lateness, p.poll_interval);
            r.Add("TickCount = %ld, Ticks = %ld, Tick1s = %ld, Tick1Diff = %ld",
                  static_cast<long>(sds.pulse_sleeps), static_cast<long>(sds.pulse_sleep_ticks),
                  static_cast<long>(sds.pulse_late), static_cast<long>(sds.pulse_late_ticks));
        }
    }
    if (Flag(kLogSessions)) r.Add("\n");
    // The references p and sds must not be used after this, as other processes may change the port
    // again.
    Leave_Port();
    CoreSetThreadMode(mode);
    return 0;
}

}  // namespace xpc
