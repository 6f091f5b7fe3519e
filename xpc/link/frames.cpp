// X.PC frames on the line: the checks of a part just read, the STX hunt, the frame reader
// that cuts the input into checked frames, and the encoding of a frame for the output ring.
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/crc.h"
#include "link/frame_fields.h"
#include "link/link.h"
#include "vlcore/network.h"

namespace xpc {

using namespace frm;

// Without a line the answer is false, so the normal format applies.
bool Enhanced() {
    const Line* l = Proc().line;
    return l != nullptr && (l->format & (kFmtEnhanced | kFmtAgreed)) == kFmtEnhanced;
}

uint16_t HeaderSize() {
    return Enhanced() ? 12 : 7;
}

// Resolves a frame handle to its block, or null. A pool block must reach at least to the end of a
// normal header, so callers may read those header fields without a further check.
uint8_t* FrameBytes(uint32_t frame) {
    if (frame == 0 || Proc().pool == nullptr) return nullptr;
    uint8_t* p = Proc().pool->Ptr(frame);
    if (p != nullptr) return Proc().pool->Size(frame) >= kFrameWire + 7 ? p : nullptr;
    // A control frame embedded in its channel block.
    return Proc().pool->Raw(frame, kFrameWire + 12);
}

// The bytes a frame block can hold from its STX on.
uint32_t FrameCapacity(uint32_t frame) {
    // Size gives 0 for a frame that is no pool block of its own, which leaves the embedded control
    // frame.
    const uint32_t size = Proc().pool->Size(frame);
    if (size != 0) return size - kFrameWire;
    return 94 - kFrameWire;  // the embedded control frame of a channel block
}

// Compares the check at the end of the buffer with one computed over the bytes before it. For mode
// 0 and length 6, the check covers 4 bytes and is stored in the last 2.
bool Check_CRC(uint8_t* buffer, uint16_t length, int mode) {
    Line* l = Proc().line;
    // A test aid: with the setting at N, one byte is damaged on every Nth call.
    if (Settings().noisy_input != 0 && --Proc().noisy_input_count == 0) {
        Proc().noisy_input_count = Settings().noisy_input;
        buffer[0] = static_cast<uint8_t>(buffer[0] - 1);
        Trace("XPC Check_CRC: introducing input noise for testing");
    }
    const uint16_t width = mode == 0 ? 2 : 4;
    if (length < width) return true;
    const uint16_t body = static_cast<uint16_t>(length - width);
    uint32_t stored = 0;
    uint32_t calc = 0;
    if (mode == 0) {
        stored = CoreWireToHost(CORE_WIRE_16, Get16(buffer, body));
        calc = CalculateCrc(0, buffer, body);
    } else {
        stored = CoreWireToHost(CORE_WIRE_32, Get32(buffer, body));
        calc = CalculateCrc(1, buffer, body);
    }
    const bool traced = Settings().log_crc != 0 || Settings().frame_io != 0 || l->trace_mask != 0;
    if (stored != calc) {
        // Only the first failure of an unbroken run is counted and traced. Three bad checks in a
        // row raise the counters by 1, and the next good check ends the run.
        if ((l->flags & kLnCrcRun) == 0) {
            if (Settings().log_crc >= 2) {
                Trace("CRC error: msg=0x%04x calc=0x%04x, (%d bytes, %d)", stored, calc, length,
                      Proc().sds->frames_in_use);
                HexDump(buffer, length);
            }
            ++l->crc_errors;
            ++Proc().port->crc_errors;
            l->flags |= kLnCrcRun;
            if (traced) Trace("XPC CRC check failed - recovering");
        }
        return false;
    }
    if ((l->flags & kLnCrcRun) != 0) {
        if (Settings().log_crc >= 2 || l->trace_mask != 0) {
            Trace("CRC recovery: msg=0x%04x calc=0x%04x, (%d bytes, %d)", stored, calc, length,
                  Proc().sds->frames_in_use);
            uint8_t b[8] = {};
            std::memcpy(b, buffer, length < 8 ? length : 8);
            Trace("%02x %02x %02x %02x  %02x %02x %02x %02x", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
        }
        l->flags &= static_cast<uint16_t>(~kLnCrcRun);
    }
    return true;
}

// Reads a whole part or nothing. On false, reader_state tells the caller why: unchanged means that
// too few bytes have come, 0 means that the read fell short or the check failed. It is 0 after
// success too, so the caller sets the next state.
bool Read_Exact(uint8_t* buffer, uint16_t length, int mode) {
    Line* l = Proc().line;
    uint32_t available = l->pre_count;
    if (!Flag(kNoLookAheadReads)) available += InRingUsed();
    if (available < length) {
        l->flags &= static_cast<uint16_t>(~kLnInputPending);
        return false;
    }
    const uint16_t got = Read_Dev(buffer, length);
    l->reader_state = 0;
    if (got < length) {
        if (Settings().comm_io != 0)
            Trace("Comm-IO Rcv length different than expected (%x,%x)", got, length);
        l->flags &= static_cast<uint16_t>(~kLnInputPending);
        return false;
    }
    if (Check_CRC(buffer, length, mode)) return true;
    // The bytes are handed back because a 0x02 in noise may have been taken for a frame start, and
    // a real one may lie among them.
    UnRead(buffer, length);
    l->flags &= static_cast<uint16_t>(~kLnInputPending);
    return false;
}

// Discards input up to and including the next 0x02. False means that all available input was used
// up without finding one.
bool Hunt_STX() {
    Line* l = Proc().line;
    GetIO_Info();
    for (;;) {
        while (l->pre_count > 0) {
            const uint8_t b = l->pre[l->pre_take];
            l->pre_take = static_cast<uint16_t>((l->pre_take + 1) % kPreReadSize);
            --l->pre_count;
            if (b == 0x02) return true;
        }
        l->pre_count = l->pre_take = l->pre_put = 0;
        GetIO_Info();
        if (l->pre_count == 0) return false;
    }
}

// Moves the reader one step for each call: state 0 finds the start, 1 reads the header, 2 reads
// the data. The frame and state are kept in the line, so a frame that arrives in pieces is carried
// on by later calls.
void Read_Frame() {
    Line* l = Proc().line;
    const bool enh = Enhanced();
    // The reader's block must hold a frame of the format in use: a normal block never takes
    // an enhanced frame.
    if (l->reader_frame != 0 && FrameCapacity(l->reader_frame) + kFrameWire < BlockSize(enh)) {
        Proc().pool->Free(l->reader_frame);
        // Only a normal block can be too small for the format, so its size is the one taken off
        // the count.
        CountBlock(kPoolFrame, -1, -static_cast<int64_t>(kNormalFrameBlock));
        if (Proc().sds->frames_in_use > 0) --Proc().sds->frames_in_use;
        l->reader_frame = 0;
    }
    if (l->reader_frame == 0) {
        l->reader_frame = Get_Free_FRM();
        l->reader_state = 0;
        if (l->reader_frame == 0) {
            l->flags &= static_cast<uint16_t>(~kLnInputPending);
            return;
        }
    }
    uint8_t* b = FrameBytes(l->reader_frame);
    if (b == nullptr) {
        l->reader_frame = 0;
        l->reader_state = 0;
        return;
    }
    const uint32_t capacity = FrameCapacity(l->reader_frame);
    switch (l->reader_state) {
        case 0:
            if (Hunt_STX()) {
                b[kFrameWire] = 0x02;
                l->reader_state = 1;
            }
            break;
        case 1: {
            // The header without its STX, which Hunt_STX has already consumed: 12 less 1, or 7
            // less 1.
            const uint16_t hlen = enh ? 11 : 6;
            // A failure leaves the state at 1 (wait for more) or 0 (bad header: hunt again).
            if (!Read_Exact(b + kNLen, hlen, 0)) break;
            // The length is turned to host order in place because DataLength reads it as it
            // stands. The other enhanced fields keep their wire order here.
            if (enh)
                Put16(b, kELen,
                      static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kELen))));
            const uint16_t n = DataLength(b, enh);
            // The data must fit both the line's limit and the block, after 12 header and 4 check
            // bytes, or 7 and 2 on a normal line.
            const uint32_t max =
                l->max_rcv < capacity - (enh ? 16u : 9u) ? l->max_rcv : capacity - (enh ? 16u : 9u);
            if (n == 0) {
                l->reader_state = 0;
                const uint32_t f = l->reader_frame;
                // The line gives the frame up before handing it on. Otherwise a reset of channel 0
                // during the processing would free the same frame through reader_frame.
                l->reader_frame = 0;
                ProcessIncomingFrame(f);
            } else if (n <= max) {
                l->reader_state = 2;
            } else {
                l->reader_state = 0;  // too long for this line: dropped at its header
            }
            break;
        }
        case 2: {
            const uint16_t n = DataLength(b, enh);
            const uint16_t dlen = static_cast<uint16_t>(n + (enh ? 4 : 2));
            // Checked again before the copy, since this step may run in a later call than the one
            // that read the header.
            if (uint32_t{enh ? kEData : kNData} - kFrameWire + dlen > capacity) {
                l->reader_state = 0;
                break;
            }
            if (Read_Exact(b + (enh ? kEData : kNData), dlen, enh ? 1 : 0)) {
                if (n > l->largest_rcv) l->largest_rcv = n;
            } else if (l->reader_state == 2) {
                break;  // not all of it has come yet
            } else if (enh) {
                b[kEType] = 0xFF;  // the data check failed: passed on marked bad
            } else {
                // A kind of 15 marks the frame as bad, while the low half keeps the channel
                // number: 0x35 becomes 0xF5.
                b[kNKind] = static_cast<uint8_t>(0xF0 | (b[kNKind] & 0x0F));
            }
            l->reader_state = 0;
            const uint32_t f = l->reader_frame;
            l->reader_frame = 0;
            ProcessIncomingFrame(f);
            break;
        }
        default:
            l->reader_state = 0;
            break;
    }
}

// Puts a filled frame at the end of the channel's transmit list and schedules the channel. The
// data and its length, in host order, must be complete, because the data check is computed here.
void Queue_Frame(Channel* channel, uint32_t frame) {
    uint8_t* b = FrameBytes(frame);
    if (b == nullptr) return;
    const bool enh = Enhanced();
    // A control frame is used many times, so the marks of its last transmission are cleared.
    Head(b)->flags =
        static_cast<uint16_t>((Head(b)->flags | kFrmUnsequenced) & ~(kFrmSent | kFrmWritten));
    Proc().pool->ListAppend(&channel->xmt, frame);
    // x_next stays on an earlier unsent frame if there is one, which keeps the sending order.
    if (channel->x_next == 0) channel->x_next = frame;
    const uint16_t n = DataLength(b, enh);
    // The data check is made once, as the data stays the same on every transmission. The header
    // check is made in Encode_And_Write, since the header changes.
    if (n > 0) {
        if (enh) {
            const uint32_t crc = CalculateCrc(1, b + kEData, n);
            Put32(b, kEData + n, CoreHostToWire(CORE_WIRE_32, crc));
        } else {
            const uint32_t crc = CalculateCrc(0, b + kNData, n);
            Put16(b, kNData + n, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, crc)));
        }
    }
    ++channel->cur_pkts;
    channel->fl &= static_cast<uint16_t>(~kFlIdle);
    Schedule_LCI(channel);
}

// The control frame leaves channel->control while it is queued, so a second request before
// Free_FRM returns it does nothing.
void Queue_CtlFrame(Channel* channel) {
    const uint32_t frame = channel->control;
    if (frame == 0) return;
    channel->control = 0;
    Queue_Frame(channel, frame);
}

// Completes the header in the block, hands the frame to the device and puts the enhanced fields
// back in host order. False means that the frame was not taken whole; its block can be encoded
// again.
bool Encode_And_Write(Channel* channel, uint8_t* b, bool queued) {
    const bool enh = Enhanced();
    const uint16_t n = DataLength(b, enh);
    b[kFrameWire] = 0x02;
    if (enh) {
        Put16(b, kELen, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, n)));
        const uint16_t ns = Get16(b, kENs);
        Put16(b, kENs, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, ns)));
        Put16(b, kELci, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, channel->lci)));
        // N(R) is taken from the channel at each transmission, so a repeated frame carries the
        // latest acknowledgement.
        Put16(b, kENr, static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, channel->nr_send)));
        // Covers the 9 bytes from the type to N(S), without the STX; in the normal format it is
        // the 4 bytes from the length to the code.
        Put16(b, kEHcrc,
              static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, CalculateCrc(0, b + 15, 9))));
    } else {
        b[kNKind] = static_cast<uint8_t>((b[kNKind] & 0xF0) | (channel->lci & 0x0F));
        // N(R) goes in the high half and N(S) in the low half: 5 and 3 give 0x53.
        b[kNSeq] = static_cast<uint8_t>(((channel->nr_send & 0x0F) << 4) | (b[kNSeq] & 0x0F));
        Put16(b, kNHcrc,
              static_cast<uint16_t>(CoreHostToWire(CORE_WIRE_16, CalculateCrc(0, b + 15, 4))));
    }
    const uint32_t len = WireLength(n, enh);
    // The damage falls on the header check after it was computed, so the receiver sees a mismatch.
    // The next transmission computes the check anew.
    if (Settings().noisy_output != 0 && --Proc().noisy_output_count == 0) {
        Proc().noisy_output_count = Settings().noisy_output;
        b[kFrameWire + (enh ? 10 : 5)] = static_cast<uint8_t>(b[kFrameWire + (enh ? 10 : 5)] - 1);
        Trace("FRM_Transmit: introducing noise for testing");
    }
    const bool traced =
        Settings().frame_io != 0 || (Proc().line->trace_mask & (1u << (channel->lci & 15))) != 0;
    if (traced && !(Flag(kFilterLci1) && channel->lci == 1)) {
        if (enh) {
            Trace("Frm Out-%x(%04x,%2x %2x %2x): %4x %4x %4x %4x %2x %04x", channel->lci,
                  channel->state, b[kEType], channel->x_lo, channel->x_hi, n, channel->lci,
                  channel->nr_send, Get16(b, kENs), 0, Get16(b, kEHcrc));
        } else {
            Trace("Frm Out-%x(%04x,%x %x %x): %2x %2x %2x %2x %04x", channel->lci, channel->state,
                  b[kNKind] >> 4, channel->x_lo, channel->x_hi, b[kNLen], b[kNKind], b[kNSeq],
                  b[kNCode], Get16(b, kNHcrc));
        }
        if (Flag(kFrameData) && n > 0) HexDump(b + (enh ? kEData : kNData), n < 32 ? n : 32);
    }
    const uint16_t taken = Write_Device(b + kFrameWire, static_cast<uint16_t>(len));
    // Later calls read these fields in host order, so this must happen even when the write fell
    // short. The normal header has only single bytes here and needs no change.
    if (enh) {
        Put16(b, kELen, n);
        Put16(b, kENs, static_cast<uint16_t>(CoreWireToHost(CORE_WIRE_16, Get16(b, kENs))));
        Put16(b, kELci, channel->lci);
        Put16(b, kENr, channel->nr_send);
    }
    if (taken < len) return false;
    // Set only for a frame the caller says is queued, and only after the device took all of it.
    if (queued) Head(b)->flags |= kFrmWritten;
    return true;
}

}  // namespace xpc
