// A frame handed over by the frame reader: decoded, its acknowledgement applied, checked
// against the channel's state and sequence, put on the receive list and passed to the packet
// machine.
#include <cstdlib>

#include "driver.h"
#include "link/frame_fields.h"
#include "link/link.h"
#include "vlcore/network.h"

namespace xpc {

using namespace frm;

namespace {

// Kind is the high nibble of the kind byte, and the same code means different things under
// different kinds: code 9 is a call under kind 2 but a reject under kind 8. Kind 0 is data
// whatever its code. An unknown pair gives kEvNone, which ProcessIncomingFrame drops before it
// looks at the acknowledgement.
int EventOfNormal(uint8_t kind, uint8_t code) {
    if (kind == 0) return kEvData;
    if (kind == 15) return kEvBad;
    if (kind == 2) {
        switch (code) {
            case 9:
                return kEvCall;
            case 10:
                return kEvAccept;
            case 11:
                return kEvClear;
            case 12:
                return kEvClearConf;
            default:
                return kEvNone;
        }
    }
    if (kind != 8) return kEvNone;
    switch (code) {
        case 1:
            return kEvRR;
        case 9:
            return kEvRej;
        case 5:
            return kEvRnr;
        case 0x0B:
            return kEvCall;
        case 0x0F:
            return kEvAccept;
        case 0x13:
            return kEvClear;
        case 0x17:
            return kEvClearConf;
        case 0x1B:
            return kEvReset;
        case 0x1F:
            return kEvResetConf;
        case 0xF1:
            return kEvNoAction;
        case 0xFB:
            return kEvStart;
        case 0xFF:
            return kEvStartAnswer;
        default:
            return kEvNone;
    }
}

// Maps the enhanced type byte onto the same events as EventOfNormal, so the state and sequence
// checks further down need no second version for this format.
int EventOfEnhanced(uint8_t type) {
    switch (type) {
        case 0x00:
            return kEvData;
        case 0x81:
            return kEvRR;
        case 0x83:
            return kEvRej;
        case 0x82:
            return kEvRnr;
        case 0x88:
            return kEvCall;
        case 0x89:
            return kEvAccept;
        case 0x8A:
            return kEvClear;
        case 0x8B:
            return kEvClearConf;
        case 0x86:
            return kEvReset;
        case 0x87:
            return kEvResetConf;
        case 0x8C:
            return kEvNoAction;
        case 0x84:
            return kEvStart;
        case 0x85:
            return kEvStartAnswer;
        case 0xFF:
            return kEvBad;
        default:
            return kEvNone;
    }
}

// Events allowed per packet machine state (bit per event).
constexpr uint16_t Bits(std::initializer_list<int> events) {
    // Events must lie between 0 and 15 to fit the mask; Bits({1, 2, 3}) gives 0x000E. The negative
    // events can't be put in a set.
    uint16_t m = 0;
    for (int e : events)
        m = static_cast<uint16_t>(m | (1u << e));
    return m;
}
// The index is the channel state and the bits are FrameEvent values, not the event numbers of
// Pkt_st. Row 2, for instance, is 0x0A8F. Data (bit 0) is let in only in states 2 and 3. Row 9
// admits nothing, so a channel there has to be moved on first, and kEvStartAnswer is in no row
// because ProcessIncomingFrame handles it by itself.
constexpr uint16_t kAllowed[10] = {Bits({1, 2, 3, 5, 7, 9, 11}), Bits({1, 2, 3, 6, 7, 9, 11}),
                                   Bits({0, 1, 2, 3, 7, 9, 11}), Bits({0, 1, 2, 3, 9, 11}),
                                   Bits({1, 2, 3, 7, 8, 9, 11}), Bits({1, 2, 3, 7, 9, 11}),
                                   Bits({1, 2, 3, 7, 9, 11}),    Bits({1, 2, 3, 7, 9, 11}),
                                   Bits({1, 2, 3, 9, 10, 11}),   0};

// The tests on state and event come first because they guard the array index and the shift:
// kEvNone, kEvBad and kEvStart are negative.
bool Allowed(uint16_t state, int event) {
    return state < 10 && event >= 0 && (kAllowed[state] & (1u << event)) != 0;
}

// Events that use up a sequence number. RR, REJ, RNR and reset are left out, so their N(S) is not
// checked and they do not advance r_next.
bool Sequenced(int e) {
    return e == kEvData || e == kEvCall || e == kEvAccept || e == kEvClear || e == kEvClearConf ||
           e == kEvResetConf || e == kEvNoAction || e == kEvStartAnswer;
}

// Whether n lies after lo and not after hi, counted with wrap-around.
bool InWindow(uint16_t lo, uint16_t hi, uint16_t n) {
    // With lo 3 and hi 6, the numbers 4, 5 and 6 are inside; lo itself acknowledges nothing new.
    if (lo < hi) return lo < n && n <= hi;
    // The window has wrapped: with lo 14 and hi 2 in the normal format, 15, 0, 1 and 2 are inside.
    if (hi < lo) return n > lo || n <= hi;
    // Equal ends mean that nothing is outstanding, so no number can acknowledge anything.
    return false;
}

// Reads the peer's wish for the enhanced format out of a start frame or its answer. The frame must
// be in the normal layout. The wish is the third data byte of a start but the first of an answer,
// hence the different length tests. Only the agreement is recorded here; kFmtEnhanced is left
// unset, so the line does not change format yet.
void Set_EnhFormat(const uint8_t* b, bool answer) {
    Line* l = Proc().line;
    const uint16_t n = b[kNLen];
    bool agreed = false;
    if (!Flag(kEnhFormatOff))
        agreed = answer ? (n >= 1 && b[kNData] == 1) : (n > 2 && b[kNData + 2] == 1);
    l->format = agreed ? kFmtAgreed : 0;
    if (Flag(kDisplayFrameSizes)) Trace("Enhanced frame format: %sABLED", agreed ? "EN" : "DIS");
}

// The reject logic: a sequence gap, bad data, or a forced reject.
void AskReject(Channel* c, bool sequenced_or_bad) {
    // A max_rcv_frms of 0 selects the default for the format, 511 or 15.
    const uint16_t quota =
        Settings().max_rcv_frms != 0 ? Settings().max_rcv_frms : (Enhanced() ? 511 : 15);
    // A nonzero rej_due means a reject is already pending, so a run of out-of-sequence frames asks
    // for one reject only. It is cleared when the next expected frame gets in.
    if (c->rej_due == 0 && sequenced_or_bad && c->rcv_count < quota) {
        // The block is taken and given straight back, just to learn whether the pool has one:
        // asking for a repeat is pointless if there is no room to receive it.
        const uint32_t probe = Get_Free_FRM();
        if (probe != 0) {
            Free_FRM(nullptr, probe);
            c->fl |= kFlRejToSend;
            c->rej_due = Now() + 1500;
            // Zero stands for "no reject pending", so a clock sum that wraps to exactly 0 is moved
            // to 1.
            if (c->rej_due == 0) c->rej_due = 1;
            Schedule_LCI(c);
        }
    }
    Note_Received(c);
}

// A link start on channel 0: restart the link and answer it.
void LinkStartReceived(uint8_t* b) {
    Line* l = Proc().line;
    const bool enh_frame = Enhanced();
    // A start that came in the enhanced layout can't be read by Set_EnhFormat, but the layout
    // itself shows that the peer knows the format.
    if (!enh_frame)
        Set_EnhFormat(b, false);
    else
        l->format = Flag(kEnhFormatOff) ? 0 : kFmtAgreed;
    Enter_PKT_mode();
    Channel* c0 = &l->lci0;
    uint8_t* a = FrameBytes(c0->control);
    if (a == nullptr) return;
    // Kind 8 on channel 0 with code 0xFF is what EventOfNormal turns into kEvStartAnswer at the
    // other end.
    a[kNLen] = 0;
    a[kNKind] = 0x80;
    a[kNSeq] = 0;
    a[kNCode] = 0xFF;
    if (!Flag(kEnhFormatOff)) {
        // The leading 1 is the byte Set_EnhFormat tests in an answer. Without these two bytes the
        // other end would settle on the normal format.
        a[kNLen] = 2;
        a[kNData] = 1;
        a[kNData + 1] = 0;
    }
    // Until this flag is cleared, ProcessIncomingFrame drops what arrives on the channels other
    // than 0, start frames aside.
    l->flags &= static_cast<uint16_t>(~kLnLinkStarting);
    // The answer goes out in the normal format: the agreed format is switched to once it is
    // written.
    const uint32_t fmt = l->format;
    l->format &= ~kFmtEnhanced;
    Queue_CtlFrame(c0);
    l->format = fmt;
}

}  // namespace

// Takes over the frame's block. Each path must end in one of three ways: the block is freed, it is
// on the channel's receive list, or it has become the reader's block again. The order of the steps
// matters: an acknowledgement is applied before the state and sequence checks, so a frame refused
// by those still releases what it acknowledged.
void ProcessIncomingFrame(uint32_t frame) {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    uint8_t* b = FrameBytes(frame);
    if (b == nullptr) return;
    const bool enh = Enhanced();
    uint16_t lci, nr, ns, n;
    int event;
    if (enh) {
        // The fields are converted in place, so later reads of the block, such as the traces
        // below, find them in host order. Converting a second time would spoil them on hosts that
        // swap.
        Put16(b, kELci, static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kELci))));
        Put16(b, kENs, static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kENs))));
        Put16(b, kENr, static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kENr))));
        Put16(b, kEHcrc, static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kEHcrc))));
        lci = Get16(b, kELci);
        nr = Get16(b, kENr);
        ns = Get16(b, kENs);
        n = Get16(b, kELen);
        event = EventOfEnhanced(b[kEType]);
    } else {
        // Two nibbles share each byte: a sequence byte of 0x53 means N(R) 5 and N(S) 3, and the
        // low half of the kind byte is the channel.
        lci = b[kNKind] & 0x0F;
        nr = b[kNSeq] >> 4;
        ns = b[kNSeq] & 0x0F;
        n = b[kNLen];
        event = EventOfNormal(static_cast<uint8_t>(b[kNKind] >> 4), b[kNCode]);
    }
    auto drop = [&] { Free_FRM(nullptr, frame); };
    Channel* c = lci < 1024 ? ChannelOf(lci) : nullptr;
    // A channel comes into being with the first frame that names it.
    if (c == nullptr && lci < 1024) c = Init_LCI(lci);
    const bool traced = Settings().frame_io != 0 && !(Flag(kFilterLci1) && lci == 1);
    if (c == nullptr) {
        // Also an enhanced channel number of 1024 or more: dropped like one that cannot be made.
        if (Settings().frame_io != 0) {
            if (enh) {
                Trace("Frm  In-%x(no LCI found): %4x %4x %4x %4x %2x %04x", lci, n, lci, nr, ns,
                      b[kEType], Get16(b, kEHcrc));
            } else {
                Trace("Frm  In-%x(no LCI found): %2x %2x %2x %2x %02x%02x", lci, b[kNLen],
                      b[kNKind], b[kNSeq], b[kNCode], b[kNHcrc], b[kNHcrc + 1]);
            }
        }
        drop();
        return;
    }
    // The mask has one bit for sixteen channels, so channels 3 and 19 of the enhanced format are
    // traced together.
    if (traced || (l->trace_mask & (1u << (lci & 15))) != 0) {
        if (enh) {
            Trace("Frm  In-%x(%04x,%2x %2x %2x): %4x %4x %4x %4x %2x %04x", lci, c->state,
                  b[kEType], c->x_lo, c->x_hi, n, lci, nr, ns, b[kEType], Get16(b, kEHcrc));
        } else {
            Trace("Frm  In-%x(%04x,%x %x %x): %2x %2x %2x %2x %02x%02x", lci, c->state,
                  b[kNKind] >> 4, c->x_lo, c->x_hi, b[kNLen], b[kNKind], b[kNSeq], b[kNCode],
                  b[kNHcrc], b[kNHcrc + 1]);
        }
    }
    if (Flag(kXmtList))
        Trace("lci-%x Xmt List: first, next, last: %4x %4x %4x", lci, c->xmt.first, c->x_next,
              c->xmt.last);
    // Test setting: toss incoming frames now and then.
    if (Settings().toss_incoming != 0) {
        Sds* sds = Proc().sds;
        if (sds->toss_in_count > 0) --sds->toss_in_count;
        if (sds->toss_in_count == 0) {
            const int v = Settings().toss_incoming;
            // The new count is at least 1 and varies by up to 7: a setting of 10 gives 7 to 14,
            // and the frame that brings the count to 0 is tossed. Tossing happens before the
            // acknowledgement is read, so that is lost too, as with a frame lost on the line.
            sds->toss_in_count = static_cast<uint16_t>((v > 4 ? v : 4) - 3 + (std::rand() & 7));
            Trace("Tossed incoming packet");
            if (Flag(kForceRej) && (Now() & 0x40) == 0) AskReject(c, true);
            drop();
            return;
        }
    }
    if ((l->flags & kLnLinkStarting) != 0 && lci != 0 && event != kEvStart) {
        drop();
        return;
    }
    // After a reset of our own (action 3 of Pkt_st), frames the peer sent before it saw the reset
    // may still arrive. They belong to the old numbering, so they go without their N(R) being
    // applied, until a reset or its confirmation comes.
    if ((c->fl & kFlResetSent) != 0) {
        if (event != kEvReset && event != kEvResetConf) {
            drop();
            return;
        }
        c->fl &= static_cast<uint16_t>(~kFlResetSent);
    }
    // Only channel 0 can restart the link; a start on another channel is discarded. The answer is
    // built in channel 0's control block, so this block can be freed either way.
    if (event == kEvStart) {
        if (lci == 0) LinkStartReceived(b);
        drop();
        return;
    }
    if (event == kEvNone) {
        drop();
        return;
    }
    // Acknowledgement: every event but a reset carries a valid N(R).
    if (event != kEvReset && event != kEvBad) {
        // N(R) is the number the peer expects next. With x_lo 3, x_hi 6 and N(R) 5, frames 3 and 4
        // are released, the loop stops at frame 5 and x_lo becomes 5.
        if (InWindow(c->x_lo, c->x_hi, nr)) {
            uint8_t* first = FrameBytes(c->xmt.first);
            if (first != nullptr && (Head(first)->flags & kFrmUnsequenced) == 0) {
                if (lci == 0) Note_Received(c);
                c->x_lo = nr;
                for (int guard = 0; guard < 2048; ++guard) {
                    uint8_t* f = FrameBytes(c->xmt.first);
                    if (f == nullptr || (Head(f)->flags & kFrmUnsequenced) != 0 || Ns(f, enh) == nr)
                        break;
                    // A frame that filled the current size and got through is a reason to try
                    // larger ones; a received REJ does the reverse. The length has to be read
                    // before the block is released.
                    if (DataLength(f, enh) >= l->cur_xmt && l->cur_xmt < l->max_xmt)
                        Increase_FrameSize();
                    Release_AckedFrame(c);
                }
                if (Settings().netbfr_error > 1)
                    l->trace_mask &= static_cast<uint16_t>(~(1u << (lci & 15)));
                // Progress was made, so the retry budget and the response deadline start afresh.
                c->retries = 12;
                c->fl &= static_cast<uint16_t>(~kFlRexmtTimer);
                c->response_due =
                    Now() + (Settings().rexmt_timer != 0 ? Settings().rexmt_timer : 1000u);
                uint8_t* head = FrameBytes(c->xmt.first);
                // The timer is armed again only if the new head of the list has already been sent;
                // otherwise no answer is due from the peer.
                if (head != nullptr && (Head(head)->flags & kFrmSent) != 0) c->fl |= kFlRexmtTimer;
                if (c->xmt.first == 0) c->fl |= kFlIdle;
            }
        }
    }
    if (event == kEvBad) {
        AskReject(c, true);
        drop();
        return;
    }
    // Event check against the channel's state.
    bool start_answer = false;
    for (int round = 0; round < 4; ++round) {
        if (Allowed(c->state, event)) break;
        // An answer counts only while a start of our own is open. It settles format and frame
        // sizes and resets channel 0, so c is fetched again before the sequence check uses it.
        if (event == kEvStartAnswer && lci == 0 && (l->flags & kLnStartSent) != 0) {
            Set_EnhFormat(b, true);
            Init_FrameSizes();
            Reset_LCI(0);
            c = &l->lci0;
            start_answer = true;
            break;
        }
        // Our clear or reset confirmation has been acknowledged, so the channel can leave its
        // waiting state. In state 9 with empty lists, event 6 leads to state 0, and the second
        // round then admits a new call that row 9 had refused. The flag is cleared first so that
        // this happens once.
        if ((c->fl & kFlConfirmSent) != 0 && c->xmt.first == 0) {
            c->fl &= static_cast<uint16_t>(~kFlConfirmSent);
            Pkt_st(6, c, 0);
            continue;
        }
        // A clear is accepted in whatever state the channel is.
        if (event == kEvClear) break;
        Note_Received(c);
        drop();
        return;
    }
    if (!Allowed(c->state, event) && !start_answer && event != kEvClear) {
        Note_Received(c);
        drop();
        return;
    }
    bool kept = false;
    if (Sequenced(event)) {
        // A duplicate is treated like a gap, since both differ from r_next.
        if (ns != c->r_next) {
            AskReject(c, true);
            drop();
            return;
        }
        const bool listed =
            event == kEvData || event == kEvCall || event == kEvAccept || event == kEvClear;
        // A confirmation is acted on at once, so it must not overtake frames the user has yet to
        // read. r_next is not advanced, so the same number is still expected when the peer repeats
        // it.
        if (!listed && c->rcv.first != 0) {
            Note_Received(c);
            drop();
            return;
        }
        if (listed) {
            const uint16_t quota =
                Settings().max_rcv_frms != 0 ? Settings().max_rcv_frms : (enh ? 511 : 15);
            if (c->rcv_count > quota) {
                if (Settings().frame_io != 0 || l->trace_mask != 0)
                    Trace(
                        "ProcessIncomingFrame: LCI Frame quota (%d) exceeded, currently have "
                        "queued %d frames - cannot accept frame",
                        quota, c->rcv_count);
                drop();
                return;
            }
            // The reader needs a block of its own before this one is kept.
            if (l->reader_frame == 0) {
                l->reader_frame = Get_Free_FRM();
                if (l->reader_frame == 0) {
                    Note_Received(c);
                    l->reader_frame = frame;  // the frame is lost, its block stays the reader's
                    l->reader_state = 0;
                    return;
                }
            }
            if (enh) {
                // From here on this field is no longer a checksum but the read offset that
                // ReadStart and Consume use, so it must start at 0.
                Put16(b, kEHcrc, 0);
                Put16(b, kENr, 0);
            } else {
                // The normal format carries the first user byte in the code field. It is copied in
                // front of the data, byte 19 becomes the read offset and the word at 14 the unread
                // count: 4 data bytes make 5 readable ones. The sequence byte keeps only N(S),
                // which frees bit 0x80 for the mark set below.
                b[20] = b[kNCode];
                b[19] = 0;
                b[kNSeq] = static_cast<uint8_t>(ns & 0x0F);
                Put16(b, 14, static_cast<uint16_t>(n + 1));
            }
            pool.ListAppend(&c->rcv, frame);
            ++c->rcv_count;
            kept = true;
        }
        c->r_next = static_cast<uint16_t>(enh ? c->r_next + 1 : (c->r_next + 1) & 0x0F);
        // The expected frame has arrived, so a later gap may ask for a reject again.
        c->rej_due = 0;
        const uint16_t buffering =
            Settings().rcvpkt_buffering != 0 ? Settings().rcvpkt_buffering : 8;
        // Data beyond the buffering limit is taken but not yet acknowledged, which holds the peer
        // back. With the default of 8, the eighth queued data frame gets no 0x80 mark, and nr_send
        // moves on only when the user has read it, in function 16 of Proc_PktMode_Fct.
        if (!(event == kEvData && c->rcv_count >= buffering)) {
            if (kept) b[enh ? 21 : kNSeq] |= 0x80;
            c->nr_send = c->r_next;
            Note_Received(c);
        }
    }
    switch (event) {
        case kEvCall:
        case kEvAccept:
        case kEvClearConf:
        case kEvResetConf:
            // Confirmations are never kept and pass 0; calls and accepts pass their block, which
            // action 6 compares with the head of the receive list.
            Pkt_st(6, c, kept ? frame : 0);
            break;
        case kEvClear:
            Pkt_st(7, c, kept ? frame : 0);
            break;
        case kEvReset:
            Pkt_st(8, c, 0);
            break;
        case kEvRR:
            c->fl &= static_cast<uint16_t>(~kFlPeerNotReady);
            break;
        case kEvRnr:
            c->fl |= kFlPeerNotReady;
            break;
        case kEvStartAnswer:
            // With the flag gone, a repeated answer fails the state check.
            l->flags &= static_cast<uint16_t>(~kLnStartSent);
            Note_Received(c);
            break;
        case kEvRej:
            Reduce_FrameSize();
            c->fl |= kFlRejReceived;
            if (c->xmt.first != 0) {
                // The N(R) of the REJ was applied above, so the head of the list is already the
                // frame the peer wants. Sending goes back to it, and the sent marks are removed so
                // that the entire list counts as unsent.
                c->x_next = c->xmt.first;
                ++l->retransmissions;
                ++Proc().port->retransmissions;
                if (Settings().frame_io != 0 || l->trace_mask != 0)
                    Trace(enh ? "LCI(%x) Retransmit %x due to received REJ"
                              : "LCI(%1x) Retransmit %x due to received REJ",
                          lci, c->x_lo);
                for (uint32_t f = c->xmt.first; f != 0; f = pool.ListNext(f)) {
                    uint8_t* fb = FrameBytes(f);
                    if (fb == nullptr) break;
                    Head(fb)->flags &= static_cast<uint16_t>(~kFrmSent);
                }
            } else {
                c->x_next = 0;
            }
            Note_Received(c);
            Schedule_LCI(c);
            break;
        default:
            break;
    }
    // A kept block belongs to the receive list, and Pkt_st may already have released it when
    // answering a clear, so it must not be touched here.
    if (!kept) Free_FRM(nullptr, frame);
}

}  // namespace xpc
