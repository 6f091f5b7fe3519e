// The packet-mode poll of a line: entering packet mode, reading frames, the channels' timers
// and sending what the channels of the transmit-ready list have to send.
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/frame_fields.h"
#include "link/link.h"

namespace xpc {

using namespace frm;

// Polls a line in packet mode (io_mode 5), with FRM_Receive as the driver. A poll starts the link
// if that is still due, reads frames while input is there, lets Check_RexmtTimers look at each
// open channel, and then, if this process owns the device, calls FRM_Transmit until
// kLnOutputPending goes off. The timers do not write to the line: they set flags or x_next on a
// channel and pass it to Schedule_LCI. FRM_Transmit serves the first channel of the ready list and
// sends at most one frame per call, so the steps must keep this order for expired timers to be
// answered in the same poll.
void Enter_PKT_mode() {
    Line* l = Proc().line;
    Release_SavedReads();
    Release_AllLCIs();
    l->trace_mask = 0;
    l->user_state[0] = 8;
    l->io_mode = 5;
    l->reader_state = 0;
    Init_FrameSizes();
    Init_LCI(0);
    Proc().sds->toss_in_count = 20;
    Proc().sds->toss_out_count = 20;
    if (Settings().frame_io != 0)
        Trace("Enter_PKT_mode: InputRingSize = %d, OutputRingSize = %d, MaxFrameBody = %d",
              l->in_ring_size, l->out_ring_size, l->max_xmt);
}

namespace {

// The originator's link start, on channel 0 in the normal format.
void Send_LinkStart() {
    Line* l = Proc().line;
    // The flags are put back after Enter_PKT_mode, so kLnStartToSend outlives the reset of the
    // channels. It is cleared only once the frame is built; if FrameBytes gives nothing, the next
    // poll starts the link again.
    const uint16_t flags = l->flags;
    Enter_PKT_mode();
    l->flags = flags;
    Channel* c0 = &l->lci0;
    uint8_t* b = FrameBytes(c0->control);
    if (b == nullptr) return;
    b[kNKind] = 0x80;
    b[kNSeq] = 0;
    b[kNCode] = 0xFB;
    const bool offer = !Flag(kEnhFormatOff);
    // All four data bytes are written below either way. With kEnhFormatOff the length of 2 leaves
    // the last two out, and so the offer of the enhanced format.
    b[kNLen] = offer ? 4 : 2;
    b[kNData] = 0;
    b[kNData + 1] = 0;
    b[kNData + 2] = 1;
    b[kNData + 3] = 0;
    l->flags &= static_cast<uint16_t>(~kLnStartToSend);
    l->flags |= kLnStartSent;
    Queue_CtlFrame(c0);
}

// The wait grows as retries run down: 12 left gives (14 - 12) * 5 = 10 seconds, 11 left gives 15,
// cut to 12 unless kNoMaxDelay is set. A poll_seconds of 3 then adds 7 more, after the cut.
uint32_t RexmtSeconds(const Channel* c) {
    uint32_t s = (14u - (c->retries < 14 ? c->retries : 14)) * 5u;
    if (s > 12 && !Flag(kNoMaxDelay)) s = 12;
    if (Settings().poll_seconds != 0) s += Settings().poll_seconds + 4u;
    return s;
}

}  // namespace

void FRM_Transmit() {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    const bool enh = Enhanced();
    const uint16_t hsize = enh ? 12 : 7;
    Channel* c = nullptr;
    if (l->ready.first != 0) {
        c = l->ready.first == pool.RawHandle(&l->lci0) ? &l->lci0
                                                       : pool.As<Channel>(l->ready.first);
    }
    if (c == nullptr) {
        // A first handle that leads to no channel empties the whole list; otherwise each later
        // call would stop at the same handle.
        if (l->ready.first != 0) Pool::ListInit(&l->ready);
        l->flags &= static_cast<uint16_t>(~kLnOutputPending);
        return;
    }
    // Without room for even the smallest frame the channel stays first on the list. Clearing
    // kLnOutputPending is what ends the caller's loop until the next poll.
    if (OutRingFree() < hsize) {
        l->flags &= static_cast<uint16_t>(~kLnOutputPending);
        return;
    }
    uint8_t* tmpl = enh ? Proc().enhanced_template : Proc().normal_template;
    uint8_t* send = nullptr;
    bool queued = false;
    uint32_t frame = 0;
    for (int round = 0; round < 2 && send == nullptr; ++round) {
        // A pending reject goes first, even on a blocked channel. A blocked channel may otherwise
        // send only an acknowledgement, and queued frames from x_next wait until it is unblocked.
        if ((c->fl & kFlRejToSend) != 0) {
            c->fl &= static_cast<uint16_t>(~kFlRejToSend);
            std::memset(tmpl, 0,
                        enh ? sizeof Proc().enhanced_template : sizeof Proc().normal_template);
            if (enh) {
                tmpl[kEType] = 0x83;
            } else {
                tmpl[kNKind] = 0x80;
                tmpl[kNCode] = 9;
            }
            send = tmpl;
        } else if ((c->fl & kFlBlocked) != 0) {
            if ((c->fl & kFlAckDue) != 0) {
                std::memset(tmpl, 0,
                            enh ? sizeof Proc().enhanced_template : sizeof Proc().normal_template);
                if (enh) {
                    tmpl[kEType] = 0x81;
                } else {
                    tmpl[kNKind] = 0x80;
                    tmpl[kNCode] = 1;
                }
                send = tmpl;
            }
            break;
        } else if (c->x_next != 0) {
            frame = c->x_next;
            send = FrameBytes(frame);
            if (send == nullptr) {
                c->x_next = 0;
                break;
            }
            queued = true;
        } else {
            c->fl |= kFlNothingToSend;
        }
    }
    if (send != nullptr && queued) {
        const uint16_t n = DataLength(send, enh);
        const uint32_t need = WireLength(n, enh);
        const bool rewrite = (Head(send)->flags & (kFrmUnsequenced | kFrmWritten)) == kFrmWritten;
        const uint16_t spacer = enh ? 16 : 8;
        if (OutRingFree() < need) {
            l->flags &= static_cast<uint16_t>(~kLnOutputPending);
            return;  // the channel stays on the list
        }
        // A frame gets its number at its first sending, not when it is queued; a repeat keeps the
        // number it has. In the normal format the number after 15 is 0, in the enhanced one it
        // runs over 16 bits.
        if ((Head(send)->flags & kFrmUnsequenced) != 0) {
            SetNs(send, enh, c->x_hi);
            c->x_hi = static_cast<uint16_t>(enh ? c->x_hi + 1 : (c->x_hi + 1) & 0x0F);
            // The oldest unacknowledged frame is going out for the first time, so the channel gets
            // a full set of 12 tries.
            if (frame == c->xmt.first) c->retries = 12;
        } else if (rewrite && OutRingFree() >= need + spacer) {
            uint8_t pad[16];
            std::memset(pad, 0xFF, sizeof pad);
            if (Settings().frame_io != 0 || l->trace_mask != 0)
                Trace("LCI(%1x) Send %d-byte spacer for remote resync", c->lci, spacer);
            Write_Device(pad, spacer);
        }
        if ((c->fl & kFlRexmtTimer) == 0) {
            c->fl |= kFlRexmtTimer;
            // Ticks are 10 ms: a wait of 10 seconds becomes 1000. A configured rexmt_timer is
            // taken in ticks as it stands and replaces the growing wait.
            c->response_due = Now() + (Settings().rexmt_timer != 0 ? Settings().rexmt_timer
                                                                   : RexmtSeconds(c) * 100u);
        }
        c->x_next = pool.ListNext(frame);
        Head(send)->flags =
            static_cast<uint16_t>((Head(send)->flags | kFrmSent) & ~kFrmUnsequenced);
    }
    if (send != nullptr) {
        // Whatever frame goes out also counts as the acknowledgement, so a separate one is no
        // longer due.
        c->fl &= static_cast<uint16_t>(~(kFlAckTimer | kFlAckDue));
        c->since_ack = 0;
        bool toss = false;
        if (Flag(kTossOutgoing)) {
            Sds* sds = Proc().sds;
            // A count of n drops the nth frame from here; the next count is 1 to 8. A dropped
            // queued frame keeps its sent mark and running timer, so it has to be recovered by
            // retransmission.
            if (sds->toss_out_count > 0) --sds->toss_out_count;
            if (sds->toss_out_count == 0) {
                toss = true;
                sds->toss_out_count = static_cast<uint16_t>(1 + (std::rand() & 7));
                Trace("Tossed outgoing packet");
            }
        }
        if (!toss) {
            const bool answer = !enh && send[kNKind] == 0x80 && send[kNCode] == 0xFF && c->lci == 0;
            if (!Encode_And_Write(c, send, queued)) {
                if (queued) {
                    // Not sent: it goes out again as it was.
                    Head(send)->flags &= static_cast<uint16_t>(~kFrmSent);
                    c->x_next = frame;
                }
                l->flags &= static_cast<uint16_t>(~kLnOutputPending);
                return;
            }
            if (answer && (l->format & kFmtAgreed) != 0) {
                // The answering end switches once its answer is on the line.
                l->format = Flag(kEnhFormatOff) ? 0 : kFmtEnhanced;
            }
        }
    }
    // Reached after a sent or dropped frame and also when the channel had nothing to send. The
    // early returns above skip this, which keeps the channel on the list for another try.
    Unlink_ReadyLCI(c);
    Schedule_LCI(c);
}

void Check_RexmtTimers(Channel* c) {
    Line* l = Proc().line;
    const uint32_t now = Now();
    if ((c->fl & kFlRexmtTimer) != 0 && TickReached(now, c->response_due) && c->xmt.first != 0) {
        ++l->retransmissions;
        ++Proc().port->retransmissions;
        // Sending restarts at the oldest unacknowledged frame, so all frames after it are repeated
        // too. The timer flag is cleared below so that FRM_Transmit starts a new wait with the
        // lowered retries.
        c->x_next = c->xmt.first;
        if (Settings().netbfr_error > 1)
            l->trace_mask |= static_cast<uint16_t>(1u << (c->lci & 15));
        c->fl &= static_cast<uint16_t>(~kFlRexmtTimer);
        if (c->retries > 0) --c->retries;
        if (c->retries == 0) {
            if (Settings().netbfr_error != 0)
                Trace("Session closed: retransmission threshold exceeded");
            Pkt_st(5, c, 0);
            // Nothing below may run for a channel whose session has just been closed.
            return;
        }
        if (Settings().frame_io != 0 || l->trace_mask != 0)
            Trace("LCI(%1x) Retransmit %x (%ld msec overdue) with %d sec timer", c->lci, c->x_lo,
                  static_cast<long>((now - c->response_due) * 10), RexmtSeconds(c));
        Reduce_FrameSize();
        Schedule_LCI(c);
    } else if ((c->fl & kFlRexmtTimer) != 0 && TickReached(now, c->response_due) && c->lci != 0 &&
               (l->flags & kLnLinkStarting) != 0) {
        // A postponed channel: try again on the next tick.
        c->fl &= static_cast<uint16_t>(~kFlRexmtTimer);
        Schedule_LCI(c);
    }
    // A channel already on the ready list is left alone: a frame it sends will carry the
    // acknowledgement and stop this timer.
    if ((c->fl & kFlAckTimer) != 0 && TickReached(now, c->ack_due) &&
        (c->fl & kFlOnReadyList) == 0) {
        c->since_ack = 0;
        c->fl |= kFlAckDue;
        c->fl &= static_cast<uint16_t>(~kFlAckTimer);
        Schedule_LCI(c);
    }
    if (c->rej_due != 0 && TickReached(now, c->rej_due)) {
        c->fl |= kFlRejToSend;
        c->rej_due = now + 1500;
        // Zero means that no reject is due, so a sum that wraps to exactly 0 is stored as 1. The
        // repeat comes after 1500 ticks, 15 seconds.
        if (c->rej_due == 0) c->rej_due = 1;
        Schedule_LCI(c);
    }
}

void FRM_Receive() {
    Line* l = Proc().line;
    if (l == nullptr || l->io_mode != 5) return;
    const bool owner = IsDeviceOwner();
    if (owner) GetIO_Info();
    if ((l->flags & kLnStartToSend) != 0) Send_LinkStart();
    bool starve = false;
    if (Flag(kSlowReceiver)) {
        uint16_t& polls = Proc().slow_receiver_polls;
        ++polls;
        // Of every 81 polls, 7 to 80 read nothing; poll 81 sets the count back and reads again.
        // Timers and output go on meanwhile.
        if (polls >= 7 && polls <= 80) starve = true;
        if (polls > 80) {
            polls = 0;
            Trace("FRM_Receive: Resetting");
        }
    }
    l->flags |= kLnInputPending;
    for (int guard = 0; guard < 100000 && !starve && (l->flags & kLnInputPending) != 0 &&
                        uint32_t{InRingUsed()} + l->pre_count != 0;
         ++guard)
        Read_Frame();
    l->flags &= static_cast<uint16_t>(~kLnInputPending);
    for (uint16_t i = 0; i < 1024; ++i) {
        if (l->by_lci[i] == 0) continue;
        Channel* c = ChannelOf(i);
        if (c != nullptr) Check_RexmtTimers(c);
    }
    if (owner) {
        l->flags |= kLnOutputPending;
        for (int guard = 0; guard < 4096 && (l->flags & kLnOutputPending) != 0; ++guard)
            FRM_Transmit();
        l->flags &= static_cast<uint16_t>(~kLnOutputPending);
    }
}

}  // namespace xpc
