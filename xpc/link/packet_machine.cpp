// The packet machine of a channel (call set-up, clearing, resets) and the packet-mode device
// functions that the port driver calls on its user channels.
#include <cstring>

#include "driver.h"
#include "link/frame_fields.h"
#include "link/link.h"

namespace xpc {

using namespace frm;

namespace {

// One step of the machine: the action picks a case in Pkt_st, which may still override the next
// state and chooses the event that follows.
struct Cell {
    uint8_t action;
    int8_t next;  // -1: the state stays
};

// Events 1 to 9 by states 0 to 9.
constexpr Cell kMachine[9][10] = {
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}},
    {{1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}},
    {{2, 1}, {1, -1}, {2, 3}, {1, -1}, {1, -1}, {2, 6}, {2, 7}, {2, 3}, {1, -1}, {1, -1}},
    {{1, -1}, {2, 4}, {2, 4}, {2, 4}, {1, -1}, {1, -1}, {2, 4}, {2, 4}, {1, -1}, {1, -1}},
    {{3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}},
    {{5, 5}, {6, 2}, {1, -1}, {1, -1}, {7, 0}, {1, -1}, {1, -1}, {1, -1}, {7, 0}, {7, 0}},
    {{8, 9}, {8, 9}, {8, 9}, {8, 9}, {8, 9}, {8, 9}, {8, 9}, {8, 9}, {3, 8}, {3, 8}},
    {{4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}, {4, 9}},
    {{1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}},
};

// Fills the channel's own control frame: normal kind and code, or enhanced type; no data.
uint8_t* FillControl(Channel* c, uint8_t kind, uint8_t code, uint8_t type) {
    uint8_t* b = FrameBytes(c->control);
    // A channel without a control block yields null, and callers then send nothing.
    if (b == nullptr) return nullptr;
    // The same block serves one control frame after another, so old lengths and data have to go.
    // The bytes before kFrameWire are left alone.
    std::memset(b + kFrameWire, 0, 94 - kFrameWire);
    if (Enhanced()) {
        b[kEType] = type;
    } else {
        b[kNKind] = static_cast<uint8_t>(kind << 4);
        b[kNCode] = code;
    }
    return b;
}

// The length is not checked here. Callers pass 2 bytes or call data that Send_CallFrame has
// limited to 64; in the normal format n must also fit the length byte.
void SetData(uint8_t* b, const uint8_t* data, uint16_t n) {
    if (Enhanced()) {
        Put16(b, kELen, n);
        std::memcpy(b + kEData, data, n);
    } else {
        b[kNLen] = static_cast<uint8_t>(n);
        std::memcpy(b + kNData, data, n);
    }
}

// Whether a frame of the receive list carries user data (a call, accept or clear frame
// does not).
bool IsData(const uint8_t* b, bool enh) {
    return enh ? b[kEType] == 0x00 : (b[kNKind] >> 4) == 0;
}
// In the normal format a clear comes in two forms, kind 2 with code 11 and kind 8 with code 0x13.
// The code is read from byte 20, where ProcessIncomingFrame copies it, so this works only for
// frames on the receive list.
bool IsClear(const uint8_t* b, bool enh) {
    return enh ? b[kEType] == 0x8A
               : ((b[kNKind] >> 4) == 2 && b[20] == 11) || ((b[kNKind] >> 4) == 8 && b[20] == 0x13);
}

bool ListsEmpty(const Channel* c) {
    return c->xmt.first == 0 && c->rcv.first == 0;
}

// Readable bytes of a frame on the receive list.
uint8_t* ReadStart(uint8_t* b, bool enh) {
    // The offset of what has been read lives in the checksum field (enhanced) or in byte 19
    // (normal). Both were set to 0 when the frame was listed.
    return enh ? b + kEData + Get16(b, kEHcrc) : b + 20 + b[19];
}
// In the normal format the count includes the code byte, so it is one more than the length the
// frame arrived with.
uint16_t Unread(const uint8_t* b, bool enh) {
    return enh ? Get16(b, kELen) : Get16(b, 14);
}
// Offset and count move together: a normal frame with 5 unread bytes has offset 2 and 3 unread
// after n = 2. The caller must keep n within Unread, or the count wraps.
void Consume(uint8_t* b, bool enh, uint16_t n) {
    if (enh) {
        Put16(b, kEHcrc, static_cast<uint16_t>(Get16(b, kEHcrc) + n));
        Put16(b, kELen, static_cast<uint16_t>(Get16(b, kELen) - n));
    } else {
        b[19] = static_cast<uint8_t>(b[19] + n);
        Put16(b, 14, static_cast<uint16_t>(Get16(b, 14) - n));
    }
}

}  // namespace

// Runs the machine until it settles. Each action names a follow-up event: 1 confirms the new state
// and ends the run, 5 turns it into a reset, 0 stops at once. A call request in state 0 (event 3)
// goes to state 1, then event 1 finds action 0 there and the loop ends. Callers should not use
// frame afterwards, since the clear action may release it.
void Pkt_st(uint16_t event, Channel* c, uint32_t frame) {
    Line* l = Proc().line;
    for (int guard = 0; event != 0 && guard < 64; ++guard) {
        // Events above 8 share the last row, where each cell reports a bug, and a state out of
        // range is treated as 9, so the table index stays in bounds.
        const uint16_t ev = event > 8 ? 9 : event;
        const uint16_t state = c->state < 10 ? c->state : 9;
        const Cell cell = kMachine[ev - 1][state];
        if (Settings().display_pkt != 0)
            Trace("PKT_ST-%x:  SEA=%2d,%2d,%2d", c->lci, state, ev, cell.action);
        int next = cell.next;
        switch (cell.action) {
            case 0:
                event = 0;
                break;
            case 1:
                // This event has no meaning in this state: it is logged and the state is kept.
                LogLine("Bug in Pkt_st: State = %3d, Event = %3d", state, ev);
                event = 0;
                next = -1;
                break;
            case 2:
                // A plain change of state with nothing to send.
                event = 1;
                break;
            case 3: {
                // User and channel number are saved before Reset_LCI, and the channel is looked up
                // again after it, because the old pointer can't be relied on.
                const uint16_t user = c->user;
                const uint16_t lci = c->lci;
                Reset_LCI(lci);
                c = lci == 0 ? &l->lci0 : ChannelOf(lci);
                if (c == nullptr) return;
                // State 8 tells the user about the reset; the status function 15 reports it once
                // and then returns the user to 0.
                if (user != 0) l->user_state[user] = 8;
                // Makes ProcessIncomingFrame discard frames still under way from before the reset.
                c->fl |= kFlResetSent;
                static const uint8_t kZero[2] = {0, 0};
                if (uint8_t* b = FillControl(c, 8, 0x1B, 0x86); b != nullptr) {
                    SetData(b, kZero, 2);
                    Queue_CtlFrame(c);
                }
                event = 1;
                break;
            }
            case 4: {
                const uint16_t lci = c->lci;
                Reset_LCI(lci);
                c = lci == 0 ? &l->lci0 : ChannelOf(lci);
                if (c == nullptr) return;
                // Both directions restart: after the peer's reset the next sequenced frame must
                // carry number 1, and 1 is also what we acknowledge.
                c->nr_send = 1;
                // Once the confirmation has been acknowledged, this flag lets ProcessIncomingFrame
                // raise event 6, which takes the channel from state 9 to 0.
                c->fl |= kFlConfirmSent;
                c->r_next = 1;
                if (FillControl(c, 8, 0x1F, 0x87) != nullptr) Queue_CtlFrame(c);
                event = 1;
                break;
            }
            case 5:
                for (uint16_t u = 1; u < 1024; ++u) {
                    // A waiting user is one that function 22 put in state 5 and that has no
                    // channel yet; the lowest number wins. If there is none, the cell's own next
                    // state, 5, stands and the call stays on the receive list.
                    if (l->user_state[u] == 5 && l->by_user[u] == 0) {
                        Bind_Channel(c, u);
                        next = 6;
                        break;
                    }
                }
                event = 1;
                break;
            case 6:
                // An answer to our call is in order only if the call frame has been acknowledged
                // and the answer is the first frame received. Anything else leads to a reset
                // through event 5.
                event = c->xmt.first == 0 && frame != 0 && c->rcv.first == frame ? 1 : 5;
                break;
            case 7:
                // A clear or reset is complete only with nothing left in either direction;
                // leftovers force a reset.
                event = ListsEmpty(c) ? 1 : 5;
                break;
            case 8:
                // The clear request itself waits on the receive list; data before it is
                // read first, and the clear is answered once the user has read up to it.
                if (c->xmt.first == 0 && c->control != 0 &&
                    (c->rcv.first == 0 || (c->rcv.first == frame && c->rcv.last == frame))) {
                    // The clear has done its work, so its block goes back before the confirmation
                    // is queued.
                    if (c->rcv.first == frame && frame != 0) Release_RcvFrame(c);
                    c->fl |= kFlConfirmSent;
                    if (FillControl(c, 2, 12, 0x8B) != nullptr) Queue_CtlFrame(c);
                    event = 1;
                } else if (c->xmt.first == 0 && c->rcv.first != 0 && frame != 0) {
                    // The state stays as it is; function 16 raises event 7 again once the clear is
                    // the only frame left on the list.
                    event = 0;  // unread data first
                    next = -1;
                } else {
                    // Reached, for one, when frames of our own are still unacknowledged: the
                    // channel is reset instead of confirming the clear.
                    event = 5;
                    next = -1;
                }
                break;
            default:
                LogLine("PKT_ST: st=%2d, ev=%2d, act=%2d, lci#: %4x", state, ev, cell.action,
                        c->lci);
                event = 0;
                next = -1;
                break;
        }
        // Applied after the action, because actions 3 and 4 reset the channel and may have
        // replaced c.
        if (next >= 0) c->state = static_cast<uint16_t>(next);
        Sync_UserState(c);
    }
}

// Sends a call (code 9) or an accept (code 10) with the user's data. The outcome goes both to the
// request's status and into the machine: success raises event 3, which takes a call from state 0
// to 1, while failure raises event 5 and so resets the channel.
uint16_t Send_CallFrame(Channel* c, uint8_t code) {
    DeviceRequest& r = Proc().port->request;
    uint16_t status = 0;
    if (r.length > 64) {
        status = kPfTooLong;
    } else if (c->control == 0) {
        status = kPfNoControl;
    } else {
        const uint8_t type = code == 9 ? 0x88 : 0x89;
        uint8_t* b = FillControl(c, 2, code, type);
        if (b == nullptr) {
            status = kPfNoControl;
        } else {
            static const uint8_t kNone[1] = {0};
            // Without user data the length is forced to 0, and kNone gives the copy a valid
            // source.
            SetData(b, Proc().request_data != nullptr ? Proc().request_data : kNone,
                    Proc().request_data != nullptr ? r.length : 0);
            Queue_CtlFrame(c);
        }
    }
    r.status = status;
    Pkt_st(status == 0 ? 3 : 5, c, 0);
    return status;
}

// Carries out one request and reports through the port's request block. Function 17, for example,
// writes the status only for an error, so on success the value already there stands.
void Proc_PktMode_Fct(uint16_t function, uint16_t user) {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    DeviceRequest& r = Proc().port->request;
    const bool enh = Enhanced();
    if (user == 0 && function != 1 && function != 2 && function != 15) {
        r.status = kPfNotOnZero;
        return;
    }
    Channel* c = UserChannel(user);
    // These functions use the channel without a null test of their own, so a user without one is
    // turned away here. Functions 15 and 21 cope with a missing channel themselves.
    const bool needs = function == 16 || function == 17 || function == 18 || function == 19 ||
                       function == 23 || function == 24 || function == 28;
    if (needs && (c == nullptr || user == 0)) {
        r.status = kPfBadState;
        return;
    }
    switch (function) {
        case 1:
            r.status = kPfRefused;
            break;
        case 2:
            break;
        case 18:
        case 19:
            r.status = kPfNotHere;
            break;
        case 15:
            r.result[0] = l->user_state[user];
            r.param1 = 0;
            r.length = 0;
            r.count = 2;
            r.result[1] = l->user_reserved[user];
            r.result[2] = c != nullptr ? c->lci : 0xFFFF;
            if (user != 0 && c != nullptr) {
                uint32_t unread = 0;
                // Counting stops at the first frame that is not data, just as a read would, so the
                // figure is what function 16 can deliver now. The sum is 32 bits wide and is
                // capped at 0xFFFF for the 16-bit field.
                for (uint32_t f = c->rcv.first; f != 0; f = pool.ListNext(f)) {
                    const uint8_t* b = FrameBytes(f);
                    if (b == nullptr || !IsData(b, enh)) break;
                    unread += Unread(b, enh);
                }
                r.param1 = static_cast<uint16_t>(unread > 0xFFFF ? 0xFFFF : unread);
                // 0 means nothing is waiting to be sent or acknowledged, 1 that frames are waiting
                // on a channel able to send, 2 that the peer is not ready or the channel is not in
                // state 3.
                r.count = c->xmt.first == 0
                              ? 0
                              : ((c->fl & kFlPeerNotReady) == 0 && c->state == 3 ? 1 : 2);
            }
            // Must follow the store into result[0], so that the reset is seen exactly once.
            if (user != 0 && l->user_state[user] == 8) l->user_state[user] = 0;
            break;
        case 16: {
            if (l->user_state[user] != 3) {
                r.status = kPfBadState;
                break;
            }
            if (r.length == 0) {
                r.status = kPfZeroLength;
                break;
            }
            uint16_t done = 0;
            while (done < r.length && c->rcv.first != 0) {
                uint8_t* b = FrameBytes(c->rcv.first);
                if (b == nullptr || !IsData(b, enh)) break;
                uint16_t n = Unread(b, enh);
                // A frame may be read in pieces: with 5 bytes unread and 3 asked for, 3 are
                // copied, and the frame stays at the head with 2 left for the next read.
                if (n > r.length - done) n = static_cast<uint16_t>(r.length - done);
                if (Proc().request_data != nullptr)
                    std::memcpy(Proc().request_data + done, ReadStart(b, enh), n);
                Consume(b, enh, n);
                done = static_cast<uint16_t>(done + n);
                if (Unread(b, enh) == 0) {
                    // Mark and number are fetched now because the block is gone after the release.
                    const bool acked = (b[enh ? 21 : kNSeq] & 0x80) != 0;
                    const uint16_t ns = Ns(b, enh);
                    Release_RcvFrame(c);
                    if (!acked) {
                        // The acknowledgement held back on arrival is given now that the frame has
                        // been read: number 15 in the normal format makes nr_send 0.
                        c->nr_send = static_cast<uint16_t>(enh ? ns + 1 : (ns + 1) & 0x0F);
                        Note_Received(c);
                    }
                }
            }
            r.count = done;
            if (done == 0) r.status = 1;
            // A clear request the user has now read up to is answered.
            if (c->rcv.first != 0 && c->xmt.first == 0) {
                uint8_t* b = FrameBytes(c->rcv.first);
                if (b != nullptr && IsClear(b, enh) && c->rcv.first == c->rcv.last)
                    Pkt_st(7, c, c->rcv.first);
            }
            if (Settings().frame_io > 1)
                Trace("Read Request: Ptr=%8lx Size=%x (%x), Status=%x", 0ul, r.length, done,
                      r.status);
            break;
        }
        case 17: {
            if (l->user_state[user] != 3) {
                r.status = kPfBadState;
                break;
            }
            if (r.length == 0) {
                r.status = kPfZeroLength;
                break;
            }
            // The window limits how many frames the channel may have under way. While the pool is
            // low it shrinks to 1, so that one sender can't use up the blocks.
            uint16_t window = c->max_pkts;
            if (Flag(kLowPoolLogic) && Proc().sds->low_pool_mark != 0) window = 1;
            uint16_t done = 0;
            // The loop may end early, on a full window or an empty pool, without an error; r.count
            // tells the user how much was taken and where to go on.
            while (done < r.length && c->cur_pkts < window) {
                uint16_t most = c->max_data < l->cur_xmt ? c->max_data : l->cur_xmt;
                if (Settings().short_frame != 0) most = Settings().short_frame;
                if (enh && most == 0) break;  // no data part agreed yet: nothing is sent
                const uint32_t h = Get_Free_FRM();
                uint8_t* b = FrameBytes(h);
                if (b == nullptr) break;
                const uint8_t* src = Proc().request_data + done;
                uint16_t left = static_cast<uint16_t>(r.length - done);
                if (enh) {
                    const uint16_t n = left < most ? left : most;
                    b[kEType] = 0x00;
                    Put16(b, kELen, n);
                    std::memcpy(b + kEData, src, n);
                    done = static_cast<uint16_t>(done + n);
                } else {
                    if (most > 255) most = 255;
                    b[kNKind] = 0x00;
                    b[kNCode] = src[0];
                    // The first byte travels in the code field, so a frame moves n + 1 bytes. With
                    // 200 bytes to send and a limit of 128, the first frame takes 129 and the
                    // second the other 71, with a length of 70.
                    const uint16_t n = left - 1 < most ? static_cast<uint16_t>(left - 1) : most;
                    b[kNLen] = static_cast<uint8_t>(n);
                    std::memcpy(b + kNData, src + 1, n);
                    done = static_cast<uint16_t>(done + 1 + n);
                }
                Queue_Frame(c, h);
            }
            r.count = done;
            if (Settings().frame_io > 1)
                Trace("Send Request: Ptr=%8lx Size=%x (%x), Status=%x, pkts=%u/%u", 0ul, r.length,
                      done, r.status, c->cur_pkts, c->max_pkts);
            break;
        }
        case 20: {
            if (l->user_state[user] != 0) {
                r.status = kPfBadState;
                break;
            }
            const bool calling = Proc().port->calling_end != 0;
            const uint16_t top = enh ? 1023 : 15;
            Channel* found = Find_FreeLCI(user, calling ? 1 : top);
            if (found == nullptr) {
                r.status = kPfNoChannel;
                break;
            }
            if (calling && (l->format & kFmtAgreed) != 0) {
                // The originating end switches before its first call request.
                l->format = Flag(kEnhFormatOff) ? 0 : kFmtEnhanced;
                // With max_data at 0, function 17 sends nothing in the enhanced format, unless
                // short_frame sets a size, until a size has been set, as function 28 does.
                found->max_data = 0;
            }
            // Has to come after the change of format, because FillControl lays the frame out by
            // the format in force at that moment.
            Send_CallFrame(found, 9);
            break;
        }
        case 21: {
            if (user == 0) {
                r.status = 1;
                break;
            }
            // There is nothing to clear on the line, so only the user's state is put back.
            if (c == nullptr) {
                l->user_state[user] = 0;
                break;
            }
            // A clear is sent only when nothing is queued either way; otherwise the channel is
            // reset through event 5, which discards the orderly exchange.
            if (ListsEmpty(c) && c->control != 0) {
                const uint16_t cause = r.param1;
                uint8_t data[2];
                // A cause of 0x0102 goes out as 01 02 in the enhanced format, but as 02 00 in the
                // normal one, which has room for the low byte only.
                if (enh) {
                    data[0] = static_cast<uint8_t>(cause >> 8);
                    data[1] = static_cast<uint8_t>(cause);
                } else {
                    data[0] = static_cast<uint8_t>(cause);
                    data[1] = 0;
                }
                if (uint8_t* b = FillControl(c, 2, 11, 0x8A); b != nullptr) {
                    SetData(b, data, 2);
                    Queue_CtlFrame(c);
                }
                Pkt_st(4, c, 0);
            } else {
                Pkt_st(5, c, 0);
            }
            break;
        }
        case 22: {
            if (l->user_state[user] != 0) {
                r.status = kPfBadState;
                break;
            }
            // Set before the search, since action 5 of Pkt_st looks for this state when a call
            // comes in later. Finding no channel is no error: the user simply goes on waiting.
            l->user_state[user] = 5;
            Channel* found = Find_FreeLCI(user, 1);
            // For a call that came in before anyone was waiting, event 3 takes the channel from
            // state 5 to 6, the same state action 5 gives when a user is ready.
            if (found != nullptr) Pkt_st(3, found, 0);
            break;
        }
        case 23:
            if (l->user_state[user] != 7) {
                r.status = kPfBadState;
                break;
            }
            Send_CallFrame(c, 10);
            break;
        case 24: {
            if (l->user_state[user] != 2 && l->user_state[user] != 6) {
                r.status = kPfBadState;
                break;
            }
            uint8_t* b = FrameBytes(c->rcv.first);
            if (b == nullptr) {
                LogLine("Incoming call data missing");
                break;
            }
            uint8_t* start = ReadStart(b, enh);
            uint16_t n = Unread(b, enh);
            // In the normal format the first readable byte is the frame's code, not call data, so
            // it is skipped to give the user the same bytes in both formats.
            if (!enh && n > 0) {
                ++start;  // the code
                --n;
            }
            // Data that does not fit is cut to the user's length and still delivered, with the
            // status telling of the loss. The call frame is released all the same, so the rest
            // can't be fetched later.
            if (n > r.length) {
                r.status = kPfTooLong;
                n = r.length;
            }
            if (Proc().request_data != nullptr) std::memcpy(Proc().request_data, start, n);
            r.count = n;
            Release_RcvFrame(c);
            // Moves state 2 to 3 and state 6 to 7.
            Pkt_st(3, c, 0);
            break;
        }
        case 28: {
            const uint8_t* opt = Proc().request_data;
            if (opt == nullptr) break;
            uint16_t max_data;
            // Copied bytewise because the option block need not be aligned. A value of 0 leaves
            // the present size alone, and larger ones are capped at 2048 or 255.
            std::memcpy(&max_data, opt + 2, 2);
            if (max_data != 0)
                c->max_data = max_data < (enh ? 2048 : 255) ? max_data : (enh ? 2048 : 255);
            if ((opt[4] & 0x01) != 0) c->max_pkts = 15;
            Sds* sds = Proc().sds;
            const uint16_t cap = enh ? 511 : 15;
            // The shared setting itself is lowered, so the cap holds for later requests too. It
            // then limits this channel: 15 packets with a pipeline of 7 become 7, while a pipeline
            // of 0 sets no limit.
            if (sds->max_pipeline > cap) sds->max_pipeline = cap;
            if (sds->max_pipeline != 0 && sds->max_pipeline < c->max_pkts)
                c->max_pkts = sds->max_pipeline;
            break;
        }
        default:
            r.status = kPfNotOnZero;
            break;
    }
}

}  // namespace xpc
