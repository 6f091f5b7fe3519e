// Byte access to the line: the pre-read buffer in front of the input ring (a ring of 2078
// bytes in the line part), reads that are all or nothing, bytes pushed back, writes to the
// output ring, and the saved reads of character mode 3.
#include <cstring>

#include "driver.h"
#include "line/line.h"

namespace xpc {
namespace {

// Moves bytes between callers and the line's rings. GetIO_Info carries input from the input ring
// into the pre-read buffer, and Read_Dev empties that buffer before it turns to the ring, which
// keeps the bytes in order; UnRead puts bytes back in front. In mode 3, Char_Read also saves
// copies of what it reads and serves a reader with a different owner number from them first.
// Output goes through Write_Device to the output ring.
void TracePreRead(const char* name) {
    const Line* l = Proc().line;
    if (Settings().comm_io > 3)
        Trace("%s: H,T=0x%04x,0x%04x  Count=0x%x + 0x%x ", name, l->pre_take, l->pre_put,
              l->pre_count, InRingUsed());
}

}  // namespace

// Gives at most what is buffered and returns that number. Without take it is a mere look: the
// positions and the count stay, and the next call sees the same bytes.
uint16_t PreRead(uint8_t* buffer, uint16_t count, bool take) {
    Line* l = Proc().line;
    if (count > l->pre_count) count = l->pre_count;
    uint16_t at = l->pre_take;
    for (uint16_t i = 0; i < count; ++i) {
        buffer[i] = l->pre[at];
        at = static_cast<uint16_t>((at + 1) % kPreReadSize);
    }
    if (take) {
        l->pre_take = at;
        l->pre_count = static_cast<uint16_t>(l->pre_count - count);
        // An empty buffer starts again at 0, so the next fill has the whole buffer in one piece.
        if (l->pre_count == 0) l->pre_take = l->pre_put = 0;
    }
    TracePreRead("PreRead");
    return count;
}

void UnRead(const uint8_t* buffer, uint16_t count) {
    Line* l = Proc().line;
    const uint16_t room = static_cast<uint16_t>(kPreReadSize - l->pre_count);
    if (count > room) {
        // Only the last bytes that fit go back.
        if (Settings().frame_io != 0 || Settings().comm_io != 0)
            Trace("UnRead: Can't move all of data to pre-read buffer");
        // With room for 5 of 7 bytes the first 2 are lost; the 5 that are kept still join directly
        // to the bytes already buffered.
        buffer += count - room;
        count = room;
    }
    // Goes backwards from the last byte, so the first one ends up at pre_take. Three bytes pushed
    // back with pre_take at 0 land at 2077, 2076 and 2075, and pre_take ends at 2075.
    for (uint16_t i = count; i > 0; --i) {
        l->pre_take = static_cast<uint16_t>((l->pre_take + kPreReadSize - 1) % kPreReadSize);
        l->pre[l->pre_take] = buffer[i - 1];
    }
    l->pre_count = static_cast<uint16_t>(l->pre_count + count);
    // True when the buffer was empty before. The write position then has to follow the new bytes:
    // (2075 + 3) % 2078 = 0. Otherwise the end has not moved.
    if (l->pre_count == count)
        l->pre_put = static_cast<uint16_t>((l->pre_take + count) % kPreReadSize);
    TracePreRead("UnRead");
}

void GetIO_Info() {
    Line* l = Proc().line;
    Fill_InRing();
    uint16_t moved = 0;
    // Free space can wrap around the end, hence two parts. With pre_put at 2000 and 100 bytes
    // held, the first part reads up to 78 bytes to the end and the second up to 1900 from position
    // 0.
    for (int part = 0; part < 2; ++part) {
        const uint16_t room = static_cast<uint16_t>(kPreReadSize - l->pre_count);
        if (room == 0) break;
        const uint16_t to_end = static_cast<uint16_t>(kPreReadSize - l->pre_put);
        uint16_t want = room < to_end ? room : to_end;
        const uint16_t got = Read_InRing(l->pre + l->pre_put, want);
        if (got == 0) break;
        l->pre_put = static_cast<uint16_t>((l->pre_put + got) % kPreReadSize);
        l->pre_count = static_cast<uint16_t>(l->pre_count + got);
        moved = static_cast<uint16_t>(moved + got);
        if (got < want) break;
    }
    l->in_ring_seen = InRingUsed();
    if (Settings().comm_io != 0 && moved != 0) Trace("Comm-PreRead %d (%d)", moved, l->pre_count);
    TracePreRead("GetIO_Info");
}

uint16_t Read_Dev(uint8_t* buffer, uint16_t count) {
    Line* l = Proc().line;
    bool retried = false;
    for (;;) {
        // Nothing is touched unless enough is waiting: a request for 12 with 5 in the ring and 4
        // pre-read returns 0 and leaves all 9 in place.
        if (uint32_t{InRingUsed()} + l->pre_count < count) return 0;
        uint16_t got = PreRead(buffer, count, true);
        if (got < count)
            got = static_cast<uint16_t>(
                got + Read_InRing(buffer + got, static_cast<uint16_t>(count - got)));
        if (got == count) {
            l->in_ring_seen = InRingUsed();
            if (Settings().comm_io > 1) {
                Trace("Read_Dev: %2x(%2x) fl=%x,%1x:", count, got, l->flags, l->io_mode);
                HexDump(buffer, got);
            }
            TracePreRead("Read_Device");
            return count;
        }
        // The ring gave less than its count promised. The bytes taken go back in front, so the
        // caller loses nothing; mode 5 then gets one more try, while other modes return 0.
        UnRead(buffer, got);
        GetIO_Info();
        if (l->io_mode != 5 || retried) {
            l->flags &= static_cast<uint16_t>(~kLnInputPending);
            return 0;
        }
        retried = true;
    }
}

uint16_t Write_Device(const uint8_t* buffer, uint16_t count) {
    Line* l = Proc().line;
    const uint16_t taken = Write_OutRing(buffer, count);
    // Lowers the remembered free space without asking the ring again, and stops at 0 because the
    // unsigned value would otherwise wrap.
    l->out_free_seen =
        static_cast<uint16_t>(l->out_free_seen > taken ? l->out_free_seen - taken : 0);
    if (taken == 0 && l->io_mode == 5 && (Settings().comm_io != 0 || Settings().log_port > 1))
        Trace("Write_Device:  Comm_Write ret %d (%d req), OutRing=%d", taken, count, OutRingFree());
    if (Settings().comm_io > 1 && taken != 0) {
        Trace("Write_Comm: %x fl=%x,%1x:", count, l->flags, l->io_mode);
        HexDump(buffer, count);
    }
    return taken;
}

void Release_SavedReads() {
    Line* l = Proc().line;
    Pool& pool = *Proc().pool;
    while (l->saved.first != 0) {
        const uint32_t h = l->saved.first;
        pool.ListRemove(&l->saved, h);
        // A handle that no longer leads to a block ends the walk, and the list is made empty
        // instead of being followed further.
        if (pool.Ptr(h) == nullptr) {
            Pool::ListInit(&l->saved);
            break;
        }
        pool.Free(h);
        CountBlock(kPoolExposed, -1, -static_cast<int64_t>(sizeof(SavedRead)));
    }
    l->saved_owner = 0;
}

uint16_t Char_Read(uint8_t* buffer, uint16_t count, uint32_t owner) {
    Line* l = Proc().line;
    if (l->io_mode != 3) return Read_Dev(buffer, count);
    Pool& pool = *Proc().pool;
    uint16_t done = 0;
    // saved_owner is the reader that started the list, so a different reader takes the saved bytes
    // first. If it wants 8 and 5 are saved, it gets those 5 and asks the line for 3; should fewer
    // than 3 be waiting there, it returns 5.
    if (owner != l->saved_owner) {
        while (done < count && l->saved.first != 0) {
            auto* s = pool.As<SavedRead>(l->saved.first);
            // The offsets are checked before they are used for copying. A block that fails the
            // check costs the whole list, and the read goes on from the line.
            if (s == nullptr || s->take > s->put || s->put > sizeof s->data) {
                Release_SavedReads();
                break;
            }
            uint16_t n = static_cast<uint16_t>(s->put - s->take);
            if (n > count - done) n = static_cast<uint16_t>(count - done);
            std::memcpy(buffer + done, s->data + s->take, n);
            s->take = static_cast<uint16_t>(s->take + n);
            s->held = static_cast<uint16_t>(s->held - n);
            done = static_cast<uint16_t>(done + n);
            // A block read to its end is freed only when it is also full. One with room stays for
            // later bytes, and the loop must stop there, since it would go round with n at 0.
            if (s->take == s->put && s->room == 0) {
                const uint32_t h = l->saved.first;
                pool.ListRemove(&l->saved, h);
                pool.Free(h);
                CountBlock(kPoolExposed, -1, -static_cast<int64_t>(sizeof(SavedRead)));
            } else if (s->take == s->put) {
                break;
            }
        }
        if (done == count) return done;
    }
    const uint16_t got = Read_Dev(buffer + done, static_cast<uint16_t>(count - done));
    // Every byte read here is also saved for the other reader.
    for (uint16_t i = 0; i < got;) {
        auto* last = pool.As<SavedRead>(l->saved.last);
        if (last == nullptr || last->room == 0) {
            const uint32_t h = pool.Alloc(sizeof(SavedRead));
            last = pool.As<SavedRead>(h);
            // Without pool room the saved copy is cut short, but the caller still gets the bytes
            // it read.
            if (last == nullptr) break;
            last->room = sizeof last->data;
            // Has to be tested before ListAppend, after which the list is no longer empty.
            if (l->saved.first == 0) l->saved_owner = owner;
            pool.ListAppend(&l->saved, h);
            CountBlock(kPoolExposed, 1, sizeof(SavedRead));
        }
        uint16_t n = static_cast<uint16_t>(got - i);
        // A long read is split: with 20 bytes of room left and 50 read, 20 go here and the other
        // 30 into a new block or blocks.
        if (n > last->room) n = last->room;
        std::memcpy(last->data + last->put, buffer + done + i, n);
        last->put = static_cast<uint16_t>(last->put + n);
        last->held = static_cast<uint16_t>(last->held + n);
        last->room = static_cast<uint16_t>(last->room - n);
        i = static_cast<uint16_t>(i + n);
    }
    return static_cast<uint16_t>(done + got);
}

}  // namespace xpc
