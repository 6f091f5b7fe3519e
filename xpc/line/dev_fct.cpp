// The device-function dispatcher of the line and the functions of command and character
// mode: the line is driven only through these numbered functions.
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// Runs numbered requests against the selected line. Dev_Fct checks a request, clears its status
// and passes it, by the line's io_mode, to the packet, command or character mode handler. The
// handlers take their arguments from the port's request block and leave their results there, so a
// failure shows in its status. Set_IO_Mode and Back_To_Command move the line between modes and
// reset state that must not outlive the old one. Init_LineBlock has to prepare the line before the
// first function runs.
void Proc_ModemMode_Fct(uint16_t function) {
    DeviceRequest& r = Proc().port->request;
    if (function == 1) {
        Set_IO_Mode(r.param1, r.length);
    } else if (function == 15) {
        r.count = 3;
        r.param1 = r.length = 0;
        r.result[0] = r.result[1] = r.result[2] = 0;
        if (r.user != 0) r.status = kDfCommandMode;
    } else {
        r.status = kDfCommandMode;
    }
}

// Function 25: watches the character stream for the peer's link start.
void Watch_LinkStart() {
    // Collects one candidate header across calls: watch_count and the buffer belong to the line,
    // so a header that arrives in pieces is continued at the next call. A match is pushed back
    // with UnRead, so the next reader of the line gets the whole header again. Each early return
    // leaves the status at kDfNoLinkStart.
    Line* l = Proc().line;
    DeviceRequest& r = Proc().port->request;
    r.status = kDfNoLinkStart;
    if (l->io_mode != 3) return;
    // Nothing else reads the device while the line waits for the link to start: what the
    // caller sent is taken into the input ring here (the device owner's part).
    Fill_InRing();
    const bool enh = Enhanced();
    const uint16_t frame_len = enh ? 12 : 7;
    uint8_t* buf = l->lci0.control_block;  // 94 bytes: room for a header
    // Enhanced may answer differently than at the last call: 9 bytes kept for a 12-byte header are
    // too many for a 7-byte one, and the length computed below would wrap.
    if (l->watch_count > frame_len) l->watch_count = 0;
    for (;;) {
        if (l->watch_count == 0) {
            uint8_t b = 0;
            if (Char_Read(&b, 1, 1) == 0) return;
            if (b == 0x02) buf[l->watch_count++] = b;
            continue;
        }
        // The rest is asked for in one piece. With the STX of a 7-byte header held, this asks for
        // 6 bytes; if only 4 are waiting on the line, Read_Dev takes none of them and the watch
        // goes on at the next call.
        const uint16_t got =
            Char_Read(buf + l->watch_count, static_cast<uint16_t>(frame_len - l->watch_count), 1);
        l->watch_count = static_cast<uint16_t>(l->watch_count + got);
        if (l->watch_count < frame_len) return;
        const bool shape =
            enh ? (buf[1] == 0x84 && buf[6] == 0 && buf[7] == 0 && buf[8] == 0 && buf[9] == 0)
                : (buf[2] == 0x80 && buf[3] == 0 && buf[4] == 0xFB);
        if (shape && Check_CRC(buf + 1, static_cast<uint16_t>(frame_len - 1), 0)) {
            UnRead(buf, frame_len);
            l->watch_count = 0;
            r.status = 0;
            return;
        }
        // Drop the leading STX and go on from the next one inside the candidate.
        uint16_t next = 1;
        // A 02 inside the rejected candidate can be the real start. With 02 11 02 80 00 FB 33,
        // next stops at 2 and the last 5 bytes move to the front; without a second 02, next
        // reaches 7, keep is 0 and the search goes on byte by byte.
        while (next < frame_len && buf[next] != 0x02)
            ++next;
        const uint16_t keep = static_cast<uint16_t>(frame_len - next);
        std::memmove(buf, buf + next, keep);
        l->watch_count = keep;
    }
}

void Proc_CharMode_Fct(uint16_t function) {
    Port* port = Proc().port;
    Line* l = Proc().line;
    DeviceRequest& r = port->request;
    switch (function) {
        case 0:
            if (l->port_number != port->port_number) {
                r.status = kDfWrongPort;
            } else {
                Back_To_Command();
            }
            break;
        case 1:
            Set_IO_Mode(r.param1, r.length);
            break;
        case 2:
            // The flags are assigned, not added to, so nothing set in the earlier mode survives
            // into packet mode.
            l->flags = port->calling_end != 0 ? (kLnStartToSend | kLnStartSent) : kLnWaitPeerStart;
            Enter_PKT_mode();
            break;
        case 3:
            r.param1 = l->io_mode;
            break;
        case 4:
            break;
        case 5:
            Set_DCB_PortSpeed();
            break;
        case 6:
            break;
        case 7:
        case 8:
        case 9:
        case 13:
            if (l->io_mode == 1 && (function == 8 || function == 9)) {
                r.status = kDfCommandMode;
                break;
            }
            if (function == 9 && Settings().log_port > 1) Trace("Proc_CharMode_Fct: dropping DTR");
            Comm_Escape(function);
            break;
        case 15:
            if (r.user != 0) {
                r.status = kDfUnknown;
                break;
            }
            Fill_InRing();
            // Waiting bytes can be in two places: 100 in the input ring and 20 in the pre-read
            // buffer give 120.
            r.param1 = static_cast<uint16_t>(InRingUsed() + l->pre_count);
            r.length = 0;
            r.count = OutRingFree() == 0 ? 0 : 3;
            r.result[0] = l->user_state[0];
            r.result[1] = l->user_reserved[0];
            r.result[2] = 0;
            break;
        case 16: {
            if (l->io_mode == 1) {
                r.status = kDfCommandMode;
                break;
            }
            uint16_t len = r.length;
            if (l->io_mode != 3) {
                GetIO_Info();
                // Read_Dev gives all or nothing, so outside mode 3 the length is cut to what is
                // there: a request for 200 with 50 waiting reads 50 instead of nothing.
                const uint32_t avail = uint32_t{InRingUsed()} + l->pre_count;
                if (len > avail) len = static_cast<uint16_t>(avail);
            }
            r.count = Proc().request_data != nullptr ? Char_Read(Proc().request_data, len, 0) : 0;
            if (r.count == 0) r.status = kDfNothing;
            break;
        }
        case 17:
        case 26:
            if (l->io_mode == 1) {
                r.status = kDfCommandMode;
                break;
            }
            // The status stays 0 even when nothing was taken, so the caller has to look at count.
            r.count =
                Proc().request_data != nullptr ? Write_Device(Proc().request_data, r.length) : 0;
            break;
        case 25:
            Watch_LinkStart();
            break;
        default:
            r.status = kDfUnknown;
            break;
    }
}

}  // namespace

// Release_AllLCIs runs first, while io_mode and the flags still hold their old values. Clearing
// watch_count drops a half-read link start, so a later watch begins with a new STX.
void Back_To_Command() {
    Line* l = Proc().line;
    Release_AllLCIs();
    l->io_mode = 1;
    l->lci0.state = 0;
    l->user_state[0] = 0;
    l->flags = 0;
    Release_SavedReads();
    l->watch_count = 0;
}

void Set_IO_Mode(uint16_t mode, uint16_t flag) {
    Line* l = Proc().line;
    // Coming from mode 0, 1 or 5 the line starts afresh: pre-read bytes are dropped and the speed
    // is read from the device again. A change from mode 2, 3 or 4 keeps the buffered bytes.
    if (l->io_mode == 0 || l->io_mode == 1 || l->io_mode == 5) {
        if (l->io_mode == 5) Release_AllLCIs();
        l->lci0.state = 3;
        l->user_state[0] = 3;
        l->flags = 0;
        l->pre_count = l->pre_take = l->pre_put = 0;
        Get_DeviceSpeed();
    }
    Release_SavedReads();
    if (mode > 5) mode = 1;
    l->io_mode = mode;
    if (mode == 4) {
        if (flag != 0) {
            l->flags |= kLnMode4Flag;
        } else {
            l->flags &= static_cast<uint16_t>(~kLnMode4Flag);
        }
        Set_DCB();
    }
}

// Needs a selected port, because even a refusal is written to its request. The status starts at 0,
// so a handler with nothing to report can leave it alone.
void Dev_Fct(uint16_t function) {
    Port* port = Proc().port;
    Line* l = Proc().line;
    DeviceRequest& r = port->request;
    r.status = 0;
    if (l == nullptr || port->port_number > Settings().port_slots) {
        r.status = kDfBadPort;
        return;
    }
    if (r.user >= 1024) {
        r.status = kDfBadUser;
        return;
    }
    if (function >= 31) {
        r.status = kDfNothing;
        return;
    }
    const uint16_t before = l->io_mode;
    // Mode and number together choose the handler. In mode 5, function 16 goes to the packet
    // handler but 9 to the character handler; in mode 1 both go to the command handler, while 7
    // and 25 still reach the character handler.
    const bool pkt =
        function == 1 || function == 2 || (function >= 15 && function <= 24) || function == 28;
    const bool modem =
        function == 1 || function == 8 || function == 9 || (function >= 15 && function <= 24);
    if (l->io_mode == 5 && pkt) {
        Proc_PktMode_Fct(function, r.user);
    } else if (l->io_mode == 1 && modem) {
        Proc_ModemMode_Fct(function);
    } else {
        Proc_CharMode_Fct(function);
    }
    // Computed after the handler has run, since it may have changed the mode or the flags.
    r.pkt_ready = l->io_mode == 5 && (l->flags & kLnLinkStarting) == 0 ? 1 : 0;
    if (before != l->io_mode && (Settings().frame_io > 1 || Settings().char_io != 0))
        Trace("IO_Mode change from %d to %d (Vorlin=%1x, fl=0x%x, callid=0x%lx)", before,
              l->io_mode, port->calling_end, l->flags, static_cast<unsigned long>(port->call_id));
}

uint16_t Do_DevFct(uint16_t function) {
    Dev_Fct(function);
    return Proc().port->request.status;
}

void Init_LineBlock(uint16_t port_number) {
    Line* l = Proc().line;
    // A second call changes nothing, so a line already in use is not reset.
    if (l->set_up != 0) return;
    Pool::ListInit(&l->ready);
    Pool::ListInit(&l->saved);
    l->io_mode = 0;
    l->device_speed = 0;
    l->port_number = port_number;
    l->out_ring_size = 4096;
    l->in_ring_size = 4096;
    l->poll_value = 100;
    l->pre_count = l->pre_take = l->pre_put = 0;
    Init_FrameSizes();
    Reset_AllLCIs();
    // Needs the lists made above, because it walks the saved reads; it also takes io_mode from 0
    // to 1.
    Back_To_Command();
    l->set_up = 1;
}

}  // namespace xpc
