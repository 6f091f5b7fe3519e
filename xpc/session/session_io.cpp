// The receive and transmit steps of a connected session: session messages (a 3-byte header of
// length and type, then the body) in product mode, bare payload bytes otherwise.
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "session/session_machine.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint16_t kHeaderBytes = 3;

// The bytes a buffer's message may hold: its data length, within its payload.
uint16_t Room(const Netbfr& b) {
    // A data length of 500 in a payload of 300 gives 300, so a wrong length cannot carry a
    // transfer past the payload.
    const uint16_t length = b.Get<uint16_t>(nb::kLength);
    const uint32_t payload = b.payload_size();
    return length <= payload ? length : static_cast<uint16_t>(payload > 0xFFFF ? 0xFFFF : payload);
}

uint16_t Header16(const uint8_t* h, uint32_t at) {
    uint16_t v = 0;
    // Copied bytewise because fields such as kMessage at 0x4F lie on odd offsets.
    std::memcpy(&v, h + at, 2);
    return v;
}

void Put16(uint8_t* h, uint32_t at, uint16_t v) {
    std::memcpy(h + at, &v, 2);
}

// Reads or sends on the session's channel: the device status; the bytes moved in *count.
uint16_t Move(uint16_t function, uint8_t* data, uint16_t length, uint16_t* count) {
    // The channel is not set here: the call goes out with whatever the shared request's user field
    // holds. The data pointer is set for this one call only.
    DeviceRequest& r = Proc().port->request;
    r.length = length;
    r.count = 0;
    Proc().request_data = data;
    const uint16_t status = Do_DevFct(function);
    Proc().request_data = nullptr;
    *count = r.count <= length ? r.count : length;
    return status;
}

void SetPartial(Netbfr& b, bool on) {
    const uint16_t f = b.flags();
    b.Put<uint16_t>(nb::kFlags, on ? static_cast<uint16_t>(f | sm::kPartial)
                                   : static_cast<uint16_t>(f & ~sm::kPartial));
}

// The trace of a message's first and last payload bytes.
void TraceMessage(const char* what, const Session& s, const uint8_t* h, uint16_t length) {
    const uint8_t* p = h + nb::kHeaderSize;
    // Positions outside the message print as 0. For a 3-byte message at(e - 6) asks for index -3
    // and gets 0, so short messages need no special case.
    auto at = [&](int i) -> unsigned { return i >= 0 && i < length ? p[i] : 0u; };
    Trace("(%s) svc=%1x lci=%1x size=%3x, %5x%3x %3x%3x%3x%3x", what, s.service(), s.channel(),
          length, Header16(h, sm::kMessage), h[sm::kType], at(0), at(1), at(2), at(3));
    const int e = length;
    Trace("%3x%3x%3x %2x%3x%3x...%3x%3x%3x %2x%3x%3x", at(4), at(5), at(6), at(7), at(8), at(9),
          at(e - 6), at(e - 5), at(e - 4), at(e - 3), at(e - 2), at(e - 1));
}

void Idle_Hangup(const Session& s) {
    // Each finished message moves the hangup deadline a full idle period ahead; name-service
    // traffic does not, so it cannot keep the line up by itself.
    if (s.service() != sr::kNameService) Proc().port->hangup_due = Now() + Proc().port->idle_hangup;
}

}  // namespace

bool Sess_st(uint32_t record) {
    Session s(record);
    if (!s.valid()) return false;
    // A local copy, counted down as bytes are read; the record's own field is not written here, so
    // it must be refreshed before the next call.
    uint16_t waiting = s.Get<uint16_t>(sr::kWaiting);
    for (uint32_t first = FirstOf(s, sr::kReceives); first != 0;
         first = FirstOf(s, sr::kReceives)) {
        Netbfr b(first);
        uint8_t* h = b.header();
        if (h == nullptr) {
            Unlink(s, sr::kReceives, first);
            continue;
        }
        uint8_t* payload = h + nb::kHeaderSize;
        // A non-zero length means an earlier call already started this message: its header is not
        // read again and the body resumes at kCount.
        uint16_t length = Header16(h, sm::kLength);
        bool failed = false;
        if (length == 0) {
            const uint16_t room = Room(b);
            if (!InProductMode()) {
                if (waiting == 0) return true;
                // Without message framing, whatever has arrived makes up the message: 40 bytes
                // waiting and room for 100 complete the buffer with 40.
                length = room < waiting ? room : waiting;
                if (length == 0) return true;
            } else {
                // The header is read only when it can come whole; with 1 or 2 bytes waiting the
                // buffer stays untouched until a later call.
                if (waiting < kHeaderBytes) return true;
                uint16_t got = 0;
                // The 3 bytes land at 0x4F to 0x51, directly before the payload at 0x52, so length
                // and type fall into their own header fields.
                const uint16_t status = Move(16, h + sm::kMessage, kHeaderBytes, &got);
                waiting = static_cast<uint16_t>(waiting > got ? waiting - got : 0);
                if (status != 0) {
                    LogLine("Sess_st: rcv error %x, size %x", status, got);
                    failed = true;
                } else if (got != kHeaderBytes) {
                    LogLine("Sess_st: rcv size error: %x (%x)", got, kHeaderBytes);
                    failed = true;
                } else {
                    // The wire length counts the body only, not the 3 header bytes.
                    length = static_cast<uint16_t>(
                        CoreWireToHost(CORE_WIRE_16, Header16(h, sm::kMessage)));
                    if (length > room) {
                        LogLine("Sess_st: rcv buffer too small, msg:%x, buf:%x", length, room);
                        LogLine("..size:%x type:%x, body:%3x%3x%3x%3x %3x%3x%3x%3x", length,
                                h[sm::kType], 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
                        failed = true;
                    } else if (length == 0) {
                        LogLine("XPC: Sess-Rcv: zero lengthed message rcv'd");
                        failed = true;
                    }
                }
            }
            if (!failed) {
                // Storing the length marks the message as started, which is what the test at the
                // top of the loop relies on when the body arrives in pieces.
                Put16(h, sm::kLength, length);
                Put16(h, sm::kCount, 0);
            }
        }
        uint16_t received = Header16(h, sm::kCount);
        uint16_t status = 0;
        // For a 10-byte body with 6 bytes waiting, one read brings received to 6 and waiting to 0.
        // The buffer is then marked partial, and the next call asks for the remaining 4.
        while (!failed && received < length && waiting > 0) {
            uint16_t got = 0;
            status = Move(16, payload + received, static_cast<uint16_t>(length - received), &got);
            if (status != 0 || got == 0) break;
            received = static_cast<uint16_t>(received + got);
            waiting = static_cast<uint16_t>(waiting > got ? waiting - got : 0);
        }
        if (!failed) Put16(h, sm::kCount, received);
        if (!failed && received < length) {
            SetPartial(b, true);
            // kDfNothing only means that no data is there now, so the buffer keeps its place and
            // its count; any other status ends the step as an error.
            if (status != 0 && status != kDfNothing) {
                LogLine("Sess_st: rcv io error=%x", status);
                failed = true;
            } else {
                return true;
            }
        }
        if (failed) {
            LogLine("VC_receive: error %4x,%4x,%4x", waiting, s.Get<uint16_t>(sr::kIoError),
                    s.Get<uint16_t>(sr::kXmtState));
            // The failed buffer is not completed here and is still on the receive list when the
            // caller sees false.
            return false;
        }
        if (Flag(kVcIo)) TraceMessage("rcv", s, h, length);
        // Until now this field held the room offered by the buffer's owner; from here it tells the
        // owner how much arrived, so it must be set before the completion.
        b.Put<uint16_t>(nb::kLength, length);
        SetPartial(b, false);
        Count_Message(false, length);
        Idle_Hangup(s);
        Complete_First(s, sr::kReceives, 0);
        s.Put<uint16_t>(sr::kReceivesDone,
                        static_cast<uint16_t>(s.Get<uint16_t>(sr::kReceivesDone) + 1));
    }
    return true;
}

bool VC_transmit(uint32_t record) {
    Session s(record);
    if (!s.valid()) return false;
    bool sent = false;
    uint32_t first = FirstOf(s, sr::kSends);
    // Sending goes on until the list is empty, the device takes less than offered, or the transmit
    // state is 2.
    while (first != 0 && s.Get<uint16_t>(sr::kXmtState) != 2) {
        Netbfr b(first);
        uint8_t* h = b.header();
        if (h == nullptr) {
            Unlink(s, sr::kSends, first);
            first = FirstOf(s, sr::kSends);
            continue;
        }
        // Only a fresh buffer is prepared. One that was partly sent keeps its offset and remaining
        // count, so it continues where it stopped.
        if ((b.flags() & sm::kPartial) == 0 && Header16(h, sm::kLength) == 0) {
            const uint16_t length = Room(b);
            if (length == 0) {
                // An empty message has nothing to carry: done at once.
                Complete_First(s, sr::kSends, 0);
                first = FirstOf(s, sr::kSends);
                continue;
            }
            Put16(h, sm::kLength, length);
            // The data length has been saved in kLength of the message fields; this field now
            // restarts at 0 and adds up the bytes the device has taken.
            b.Put<uint16_t>(nb::kLength, 0);
            uint32_t start = nb::kHeaderSize;
            uint16_t total = length;
            if (InProductMode()) {
                Put16(h, sm::kMessage, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, length)));
                // Header and body are adjacent, so one write can carry both: a 100-byte body
                // starts at 0x4F with a total of 103.
                start = sm::kMessage;
                total = static_cast<uint16_t>(length + kHeaderBytes);
            }
            std::memcpy(h + sm::kSendOffset, &start, 4);
            Put16(h, sm::kCount, total);
        }
        uint32_t offset = 0;
        std::memcpy(&offset, h + sm::kSendOffset, 4);
        const uint16_t left = Header16(h, sm::kCount);
        const uint32_t block = nb::kHeaderSize + b.payload_size();
        // The offset is checked first, so the subtraction in the second test cannot wrap.
        if (offset > block || left > block - offset) {
            // Fields the driver wrote itself: never outside the block.
            Complete_First(s, sr::kSends, kStClosed);
            return false;
        }
        uint16_t got = 0;
        const uint16_t status = Move(17, h + offset, left, &got);
        // If 60 of 103 bytes are taken, the offset moves from 79 to 139 and 43 remain for the next
        // call.
        offset += got;
        std::memcpy(h + sm::kSendOffset, &offset, 4);
        Put16(h, sm::kCount, static_cast<uint16_t>(left - got));
        b.Put<uint16_t>(nb::kLength, static_cast<uint16_t>(b.Get<uint16_t>(nb::kLength) + got));
        if (got < left) {
            SetPartial(b, true);
            // A short write with status 0 is no error: the buffer stays at the head, marked
            // partial, and waits for a later call.
            if (status != 0) {
                LogLine("VC_transmit: write io error=%x", status);
                LogLine("VC_transmit: error %4x,%4x,%4x", s.Get<uint16_t>(sr::kWaiting),
                        s.Get<uint16_t>(sr::kIoError), s.Get<uint16_t>(sr::kXmtState));
                return false;
            }
            if (got > 0) sent = true;
            break;
        }
        // Taken from the message fields, because the buffer's data length now includes the 3
        // header bytes in product mode.
        const uint16_t length = Header16(h, sm::kLength);
        if (Flag(kVcIo)) TraceMessage("xmt", s, h, length);
        Count_Message(true, InProductMode() ? length + kHeaderBytes : length);
        SetPartial(b, false);
        Idle_Hangup(s);
        Complete_First(s, sr::kSends, 0);
        s.Put<uint16_t>(sr::kSendsDone, static_cast<uint16_t>(s.Get<uint16_t>(sr::kSendsDone) + 1));
        sent = true;
        // Fetched again after each completion, so a zero below means the list has drained; a short
        // write leaves it non-zero and the send timer keeps its value.
        first = FirstOf(s, sr::kSends);
    }
    if (first == 0) {
        // No send waits: the send timer has nothing left to guard.
        s.Put<uint32_t>(sr::kTimer, 0);
    } else if (Flag(kVcIo) && s.Get<uint16_t>(sr::kXmtState) == 2) {
        LogLine("VC_transmit: Cannot queue frames, o_status=%d", s.Get<uint16_t>(sr::kXmtState));
    }
    // Runs once after the loop if any bytes went out, including a part of a message; the error
    // returns above skip it.
    if (sent) FRM_Receive();
    return true;
}

}  // namespace xpc
