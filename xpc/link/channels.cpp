// Logical channels of the line: frame blocks, channel blocks, the transmit-ready list,
// acknowledgement bookkeeping, user-channel binding and the transmit frame size.
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/frame_fields.h"
#include "link/link.h"
#include "xpc_internal.h"

namespace xpc {

using namespace frm;

namespace {

// Prints the block count and byte total of the seven pool classes, if bit is set in show_flags.
// Frame allocation passes 2, the release of channel blocks 4.
void PoolTrace(uint32_t bit) {
    if ((Settings().show_flags & bit) == 0) return;
    const Sds& s = Settings();
    Trace("%u F:%u/%u L:%u/%u R:%u/%u Rp:%u/%u Rq:%u/%u P:%u/%u E:%u/%u", bit, s.pool_count[0],
          s.pool_bytes[0], s.pool_count[1], s.pool_bytes[1], s.pool_count[2], s.pool_bytes[2],
          s.pool_count[3], s.pool_bytes[3], s.pool_count[4], s.pool_bytes[4], s.pool_count[5],
          s.pool_bytes[5], s.pool_count[6], s.pool_bytes[6]);
}

bool LinkUp() {
    return (Proc().line->flags & kLnLinkStarting) == 0;
}

}  // namespace

// Returns a block large enough for the format in use, or 0 when the pool is full; the caller must
// be ready for 0. The block belongs to the caller until it goes to a list or to Free_FRM.
uint32_t Get_Free_FRM() {
    const bool enh = Enhanced();
    const uint32_t size = BlockSize(enh);
    const uint32_t h = Proc().pool->Alloc(size);
    if (h == 0) {
        Sds* sds = Proc().sds;
        // Only the low 16 bits are kept, so the mark wraps: a next_due of 65400 gives 364.
        sds->low_pool_mark = static_cast<uint16_t>(Proc().port->next_due + 500);
        char text[96];
        std::snprintf(text, sizeof text, "COM%u: the XPC pool is full", Proc().port->port_number);
        Queue_SignalMsg(text);
        if (Settings().frame_io != 0 || Settings().show_flags != 0) {
            Trace("Get_Free_FRM: Cannot allocate frame - no pool left");
            const Sds& s = Settings();
            Trace(
                "XPC POOL (%ld out of %ld used)\n  Frame     %5u - %lu\n  LCI       %5u - %lu\n"
                "  Root      %5u - %lu\n  Response  %5u - %lu\n  Request   %5u - %lu\n"
                "  Pulse     %5u - %lu\n  Exposed   %5u - %lu\n",
                static_cast<long>(Proc().pool->in_use()), static_cast<long>(Proc().pool->size()),
                s.pool_count[0], static_cast<unsigned long>(s.pool_bytes[0]), s.pool_count[1],
                static_cast<unsigned long>(s.pool_bytes[1]), s.pool_count[2],
                static_cast<unsigned long>(s.pool_bytes[2]), s.pool_count[3],
                static_cast<unsigned long>(s.pool_bytes[3]), s.pool_count[4],
                static_cast<unsigned long>(s.pool_bytes[4]), s.pool_count[5],
                static_cast<unsigned long>(s.pool_bytes[5]), s.pool_count[6],
                static_cast<unsigned long>(s.pool_bytes[6]));
        }
        return 0;
    }
    // This count and the one in CountBlock are taken back by Free_FRM, so a frame released by
    // another path must lower both itself, as Read_Frame does.
    ++Proc().sds->frames_in_use;
    CountBlock(kPoolFrame, 1, size);
    PoolTrace(2);
    return h;
}

// Takes a frame that is already off its list. A pool block is freed; a channel's embedded control
// frame is not, but goes back to channel->control, where Queue_CtlFrame can use it again.
void Free_FRM(Channel* channel, uint32_t frame) {
    uint8_t* b = FrameBytes(frame);
    if (b == nullptr) return;
    if ((Head(b)->flags & kFrmOwnControl) != 0) {
        if (channel != nullptr) channel->control = frame;
        return;
    }
    // Read before the block is freed, because the byte count below needs it. A size of 0 means
    // that the handle is no pool block.
    const uint32_t size = Proc().pool->Size(frame);
    if (size == 0) return;
    Proc().pool->Free(frame);
    if (Proc().sds->frames_in_use > 0) --Proc().sds->frames_in_use;
    CountBlock(kPoolFrame, -1, -static_cast<int64_t>(size));
}

// Channel 0 lives inside the line block and the others have pool blocks of their own. Null means
// out of range or not yet set up by Init_LCI.
Channel* ChannelOf(uint16_t lci) {
    Line* l = Proc().line;
    if (lci >= 1024) return nullptr;
    if (lci == 0) return l->by_lci[0] != 0 ? &l->lci0 : nullptr;
    return Proc().pool->As<Channel>(l->by_lci[lci]);
}

Channel* UserChannel(uint16_t user) {
    Line* l = Proc().line;
    if (user >= 1024 || l->by_user[user] == 0) return nullptr;
    // Channel 0 is known by the raw handle of a place inside the line block, so it is recognised
    // by comparison and not looked up as a block.
    if (l->by_user[user] == Proc().pool->RawHandle(&l->lci0)) return &l->lci0;
    return Proc().pool->As<Channel>(l->by_user[user]);
}

// Puts a channel into its starting state, using its present block again if there is one. Frames
// still on its lists would be lost, so Reset_LCI empties them first. Returns null for a number of
// 1024 or more, or when the pool is full.
Channel* Init_LCI(uint16_t lci) {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    if (lci >= 1024) return nullptr;
    Channel* c = nullptr;
    uint32_t handle = 0;
    if (lci == 0) {
        c = &l->lci0;
        handle = pool.RawHandle(c);
        l->by_lci[0] = handle;
        l->by_user[0] = handle;
    } else {
        handle = l->by_lci[lci];
        c = pool.As<Channel>(handle);
        if (c == nullptr) {
            handle = pool.Alloc(sizeof(Channel));
            c = pool.As<Channel>(handle);
            if (c == nullptr) return nullptr;
            l->by_lci[lci] = handle;
            CountBlock(kPoolChannel, 1, sizeof(Channel));
        }
    }
    // This wipes the flags and list links too, so the channel must be off the ready list by now.
    std::memset(c, 0, sizeof *c);
    c->links.self = handle;
    c->lci = lci;
    c->fl = kFlIdle;
    c->response_due = Now() + 1000;
    c->control = pool.RawHandle(c->control_block);
    // The flag by which Free_FRM knows that this frame is part of the channel and must not go to
    // the pool.
    Head(c->control_block)->flags = kFrmOwnControl;
    c->retries = 12;
    c->max_data = Enhanced() ? 0 : 127;
    c->max_pkts = 7;
    Pool::ListInit(&c->rcv);
    Pool::ListInit(&c->xmt);
    return c;
}

// kFlOnReadyList mirrors membership of the ready list, which makes a second call harmless. The two
// must change together.
void Unlink_ReadyLCI(Channel* channel) {
    if ((channel->fl & kFlOnReadyList) == 0) return;
    channel->fl &= static_cast<uint16_t>(~kFlOnReadyList);
    Proc().pool->ListRemove(&Proc().line->ready, channel->links.self);
}

// Takes the channel off the ready list, unbinds its user, frees its frames and sets it up afresh
// in the same block. A channel that does not exist is left alone, except channel 0, which is
// created.
void Reset_LCI(uint16_t lci) {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    Channel* c = ChannelOf(lci);
    if (c == nullptr && lci == 0) c = Init_LCI(0);
    if (c == nullptr) return;
    if (Flag(kDisplayLci) && c->state != 0) {
        Trace("LCI %x: state=%x, fl=%x, r_next=%x, r_limit=%x", c->lci, c->state, c->fl, c->r_next,
              c->r_limit);
        Trace("LCI ResponseDue = %8lx,  DueTicks = %8lx, retries=%x",
              static_cast<unsigned long>(c->response_due), static_cast<unsigned long>(Now()),
              c->retries);
        Trace("LCI x_lo=%x, x_hi=%x, cur_pkts=%x, max_pkts=%x", c->x_lo, c->x_hi, c->cur_pkts,
              c->max_pkts);
        Trace("LCI x_first=%x, x_last=%x, x_next=%x", c->xmt.first, c->xmt.last, c->x_next);
    }
    Unlink_ReadyLCI(c);
    if (c->user != 0) Unbind_Channel(c, c->user);
    // Each frame is unlinked before it is freed, since the list runs through the blocks. The guard
    // ends the loop if a damaged list never becomes empty.
    for (int guard = 0; c->xmt.first != 0 && guard < 100000; ++guard) {
        const uint32_t f = c->xmt.first;
        pool.ListRemove(&c->xmt, f);
        Free_FRM(c, f);
    }
    for (int guard = 0; c->rcv.first != 0 && guard < 100000; ++guard) {
        const uint32_t f = c->rcv.first;
        pool.ListRemove(&c->rcv, f);
        Free_FRM(c, f);
    }
    c->rcv_count = 0;
    // The reader's half-read frame goes with channel 0. State 0 makes Read_Frame look for a new
    // frame start.
    if (lci == 0 && l->reader_frame != 0) {
        Free_FRM(nullptr, l->reader_frame);
        l->reader_frame = 0;
        l->reader_state = 0;
    }
    Init_LCI(lci);
}

void Reset_AllLCIs() {
    for (uint16_t i = 0; i < 1024; ++i)
        if (i == 0 || Proc().line->by_lci[i] != 0) Reset_LCI(i);
}

void Release_AllLCIs() {
    Line* l = Proc().line;
    for (uint16_t i = 0; i < 1024; ++i) {
        if (i != 0 && l->by_lci[i] == 0) {
            l->user_state[i] = 0;
            continue;
        }
        // The reset must come before the block is freed: it returns the queued frames and takes
        // the channel off the ready list and away from its user.
        Reset_LCI(i);
        l->user_state[i] = 0;
        // Channel 0 is part of the line block, so it is only reset and never freed.
        if (i > 0 && l->by_lci[i] != 0) {
            Proc().pool->Free(l->by_lci[i]);
            CountBlock(kPoolChannel, -1, -static_cast<int64_t>(sizeof(Channel)));
            PoolTrace(4);
            l->by_lci[i] = 0;
        }
    }
    // Starts at 1 because the entry of user 0 was just set again by Init_LCI.
    for (uint16_t u = 1; u < 1024; ++u)
        l->by_user[u] = 0;
    l->bound = 0;
}

// Brings the flags into line with x_next and puts the channel on the ready list if it has
// something to send. It may be called at any time, as a channel already listed is not added twice.
void Schedule_LCI(Channel* c) {
    if (c->x_next == 0) {
        c->fl |= kFlNothingToSend;
    } else {
        c->fl &= static_cast<uint16_t>(~kFlNothingToSend);
    }
    // Channel 0 is exempt, so its frames can go out while the link is still starting.
    if (!LinkUp() && c->lci != 0) {
        // Postponed until the link is up.
        c->fl |= kFlRexmtTimer;
        ++c->retries;
        c->response_due = Now() + 1;
        return;
    }
    // A blocked channel is still listed when it owes a reject or an acknowledgement; only its data
    // has to wait.
    const bool wants = (c->fl & (kFlRejToSend | kFlAckDue)) != 0 || (c->fl & kFlBlocked) == 0;
    if (wants && (c->fl & kFlOnReadyList) == 0) {
        c->fl |= kFlOnReadyList;
        Proc().pool->ListAppend(&Proc().line->ready, c->links.self);
    }
}

// Collects acknowledgements. The first frame starts a timer of 100 ticks, and later ones do not
// push it back. With a threshold of 2, the third frame since the last acknowledgement makes it due
// now.
void Note_Received(Channel* c) {
    c->since_ack = static_cast<uint8_t>(c->since_ack + 1);
    if ((c->fl & kFlAckTimer) == 0) {
        c->fl |= kFlAckTimer;
        c->ack_due = Now() + 100;
    } else {
        // The count is kept to 8 bits and cannot pass 255, so on enhanced lines the timer alone
        // decides.
        const uint32_t limit = Enhanced() ? 255 : Settings().ack_threshold;
        if (c->since_ack > limit) c->ack_due = Now();
    }
}

// Drops the oldest frame of the transmit list, one for each call.
void Release_AckedFrame(Channel* c) {
    const uint32_t f = c->xmt.first;
    if (f == 0) return;
    const uint32_t next = Proc().pool->ListNext(f);
    Proc().pool->ListRemove(&c->xmt, f);
    // x_next must not be left pointing at a freed frame, so it moves on to the successor, which
    // was read before the unlinking. With no successor it becomes 0, nothing to send.
    if (c->x_next == f) c->x_next = next;
    if (c->cur_pkts > 0) --c->cur_pkts;
    Free_FRM(c, f);
}

void Release_RcvFrame(Channel* c) {
    const uint32_t f = c->rcv.first;
    if (f == 0) return;
    Proc().pool->ListRemove(&c->rcv, f);
    if (c->rcv_count > 0) --c->rcv_count;
    Free_FRM(c, f);
}

// Sets both directions of the binding, user to channel and channel to user. User 0 stands for no
// binding and is refused, as is a number beyond the table.
void Bind_Channel(Channel* c, uint16_t user) {
    Line* l = Proc().line;
    if (user == 0 || user >= 1024) return;
    c->user = user;
    l->by_user[user] = c->links.self;
    ++l->bound;
}

void Unbind_Channel(Channel* c, uint16_t user) {
    Line* l = Proc().line;
    if (user == 0 || user >= 1024) return;
    // The table entry is cleared, and bound lowered, only if it still names this channel; another
    // channel's binding to the same user stays.
    if (l->by_user[user] == c->links.self) {
        l->by_user[user] = 0;
        if (l->bound > 0) --l->bound;
    }
    l->user_state[user] = 8;
    c->user = 0;
}

// Copies the channel's state to its user for the states listed. In any other state the binding
// ends, and Unbind_Channel leaves 8 as the user's state.
void Sync_UserState(Channel* c) {
    if (c->user == 0) return;
    switch (c->state) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
            Proc().line->user_state[c->user] = c->state;
            break;
        default:
            Unbind_Channel(c, c->user);
            break;
    }
}

// Finds an unbound channel whose state equals the user's recorded state, binds it and returns it,
// or null. The user number must be below 1024, as it indexes the table unchecked.
Channel* Find_FreeLCI(uint16_t user, uint16_t step) {
    Line* l = Proc().line;
    const uint16_t modulo = Enhanced() ? 1024 : 16;
    const uint16_t want = l->user_state[user];
    // The step sets the direction of the search. On a normal line a step of 1 tries 1, 2, 3 and so
    // on, while 15 tries 15, 14, 13. Multiples of the step always come round to 0, which ends the
    // loop.
    for (uint32_t n = step % modulo; n != 0; n = (n + step) % modulo) {
        Channel* c = ChannelOf(static_cast<uint16_t>(n));
        if (c == nullptr) {
            // A new channel starts in state 0, so creating one helps only when state 0 is wanted.
            if (want != 0) continue;
            c = Init_LCI(static_cast<uint16_t>(n));
            if (c == nullptr) return nullptr;
        }
        if (c->state == want && c->user == 0) {
            Bind_Channel(c, user);
            return c;
        }
    }
    return nullptr;
}

void Init_FrameSizes() {
    Line* l = Proc().line;
    const uint16_t setting = Settings().max_frame_size;
    if ((l->format & kFmtAgreed) != 0) {
        l->max_rcv = 2048;
        // A setting of 0 means the format's own maximum.
        uint16_t max = setting != 0 ? setting : 2048;
        if (max > 2048) max = 2048;
        // Leaves room in the output ring for the 12 header bytes and 4 check bytes of an enhanced
        // frame; the 9 further down is 7 plus 2 for a normal one. A ring of 1024 would allow 1008
        // data bytes.
        if (max > l->out_ring_size - 16) max = static_cast<uint16_t>(l->out_ring_size - 16);
        l->max_xmt = max;
        l->cur_xmt = max < 1024 ? max : 1024;
        l->increment = 1024;
        Proc().port->window = 1023;
    } else {
        l->max_rcv = 255;
        uint16_t max = setting != 0 ? setting : 255;
        if (max > 255) max = 255;
        if (max > l->out_ring_size - 9) max = static_cast<uint16_t>(l->out_ring_size - 9);
        l->max_xmt = max;
        l->cur_xmt = max < 128 ? max : 128;
        l->increment = 64;
        Proc().port->window = 15;
    }
    l->largest_rcv = 0;
    if (Flag(kDisplayFrameSizes))
        Trace("Initial frame sizes:  transmit/inc/receive = %d/%d/%d", l->cur_xmt, l->increment,
              l->max_rcv);
}

// Grows by the increment up to the maximum: with the normal values and a maximum of 255, the size
// goes from 128 to 192 and then 255.
void Increase_FrameSize() {
    Line* l = Proc().line;
    if (l->cur_xmt >= l->max_xmt) return;
    uint32_t next = uint32_t{l->cur_xmt} + l->increment;
    if (next > l->max_xmt) next = l->max_xmt;
    if (Settings().frame_io != 0 || l->trace_mask != 0 || Flag(kDisplayFrameSizes))
        Trace("Increasing frame size from %d to %d", l->cur_xmt, next);
    l->cur_xmt = static_cast<uint16_t>(next);
}

void Reduce_FrameSize() {
    Line* l = Proc().line;
    const uint16_t before = l->cur_xmt;
    if (l->cur_xmt <= 20) {
        l->cur_xmt = 20;
    } else {
        // Steps down by 32 but never below 20: 128 becomes 96, while anything from 21 to 52
        // becomes 20.
        l->cur_xmt = l->cur_xmt <= 52 ? 20 : static_cast<uint16_t>(l->cur_xmt - 32);
        // Halving the increment makes later growth more careful, 64 to 33 to 17. The added 1 keeps
        // it from reaching 0, which would stop growth for good.
        l->increment = static_cast<uint16_t>(l->increment / 2 + 1);
    }
    if (before != l->cur_xmt &&
        (Settings().frame_io != 0 || l->trace_mask != 0 || Flag(kDisplayFrameSizes)))
        Trace("Reducing frame size from %d to %d", before, l->cur_xmt);
}

}  // namespace xpc
