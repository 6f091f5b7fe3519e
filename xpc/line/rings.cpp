// The output and input rings of a port: 4096 bytes each in the shared pool, every change of
// their counts and indexes under the ring's semaphore.
#include <atomic>
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "platform/shared_sync.h"

namespace xpc {
namespace {

// Gives null while no pool is attached, so callers have one pointer to test.
Ring* RingOf(uint32_t handle) {
    return Proc().pool != nullptr ? Proc().pool->As<Ring>(handle) : nullptr;
}

// Copies count bytes into the ring at its put index, wrapping at the end.
void PutBytes(Ring* r, const uint8_t* buffer, uint16_t count) {
    // The caller has already checked that count fits in free. With size 4096, put 4090 and count
    // 10, first is 6: six bytes go to the end of the ring, four to its start, and put becomes 4.
    uint16_t first = static_cast<uint16_t>(r->size - r->put);
    if (first > count) first = count;
    std::memcpy(r->data + r->put, buffer, first);
    std::memcpy(r->data, buffer + first, count - first);
    r->put = static_cast<uint16_t>((r->put + count) % r->size);
    r->used = static_cast<uint16_t>(r->used + count);
    r->free = static_cast<uint16_t>(r->size - r->used);
}

std::atomic<uint32_t>* EventWord(Ring* r) {
    return reinterpret_cast<std::atomic<uint32_t>*>(r->event);
}

}  // namespace

Ring* OutRing() {
    return Proc().port != nullptr ? RingOf(Proc().port->out_ring) : nullptr;
}

Ring* InRing() {
    return Proc().port != nullptr ? RingOf(Proc().port->in_ring) : nullptr;
}

void Wake_WriteThread(Port* port) {
    Ring* r = port != nullptr ? RingOf(port->out_ring) : nullptr;
    if (r == nullptr) return;
    // The word changes before the wake, so a thread that read the old value and is about to sleep
    // on it finds a difference and does not block.
    EventWord(r)->fetch_add(1);
    plat::WakeWord(EventWord(r), -1);
}

// All or nothing: either the whole buffer goes in and count comes back, or nothing is stored and
// the result is 0.
uint16_t Write_OutRing(const uint8_t* buffer, uint16_t count) {
    Ring* r = OutRing();
    if (r == nullptr || count == 0) return 0;
    LockOutRing();
    const bool was_empty = r->used == 0;
    const bool fits = r->free >= count && r->size == sizeof r->data;
    if (fits) PutBytes(r, buffer, count);
    UnlockOutRing();
    // The write loop keeps going by itself while used is not 0, so a wake is needed only when the
    // ring was empty or too full for the buffer.
    if (was_empty || !fits) Wake_WriteThread(Proc().port);
    return fits ? count : 0;
}

// Returns fewer bytes than asked when the ring holds fewer. With take 4090, used 10 and count 20,
// count drops to 10, six bytes come from the end and four from the start, and take becomes 4.
uint16_t Read_InRing(uint8_t* buffer, uint16_t count) {
    Ring* r = InRing();
    if (r == nullptr) return 0;
    LockInRing();
    if (count > r->used) count = r->used;
    uint16_t first = static_cast<uint16_t>(r->size - r->take);
    if (first > count) first = count;
    std::memcpy(buffer, r->data + r->take, first);
    std::memcpy(buffer + first, r->data, count - first);
    r->take = static_cast<uint16_t>((r->take + count) % r->size);
    r->used = static_cast<uint16_t>(r->used - count);
    r->free = static_cast<uint16_t>(r->size - r->used);
    UnlockInRing();
    return count;
}

uint16_t InRingUsed() {
    Ring* r = InRing();
    return r != nullptr ? r->used : 0;
}

uint16_t OutRingFree() {
    Ring* r = OutRing();
    return r != nullptr ? r->free : 0;
}

// Waits for the write thread's event (at most timeout_ms).
void WaitOutRingEvent(uint32_t seen, int32_t timeout_ms) {
    // The value in seen must be read with OutRingEventValue before the caller tests the ring; a
    // wake in between then ends the wait at once.
    Ring* r = OutRing();
    if (r != nullptr) plat::WaitOnWord(EventWord(r), seen, timeout_ms);
}

uint32_t OutRingEventValue() {
    Ring* r = OutRing();
    return r != nullptr ? EventWord(r)->load() : 0;
}

// Makes a ring block (in the device owner, once per port).
uint32_t MakeRing() {
    uint32_t h = Proc().pool->Alloc(sizeof(Ring));
    Ring* r = RingOf(h);
    if (r == nullptr) return 0;
    // Marks a ring that no process drains. WriteThread takes on only a ring with this mark and
    // puts the mark back afterwards.
    r->writer = Proc().sds->no_process;
    r->size = sizeof r->data;
    r->free = r->size;
    CountBlock(kPoolExposed, 1, sizeof(Ring));
    return h;
}

void Fill_InRing() {
    if (!IsDeviceOwner()) return;
    Line* line = Proc().line;
    Ring* in = InRing();
    Ring* out = OutRing();
    if (line == nullptr || in == nullptr) return;
    uint32_t handle = Get_DevHandle();
    uint32_t waiting = 0;
    Comm_Error(handle, 0, &waiting);
    // Noted before the early return below, so the figure stays current while the device is closed
    // or has no input.
    if (out != nullptr) line->out_free_seen = static_cast<uint16_t>(out->size - out->used);
    if (handle == kDeviceClosed || handle == kDeviceInOwner || waiting == 0) {
        line->in_ring_seen = in->used;
        return;
    }
    LockInRing();
    // The free space can lie in two pieces. With put 4000, take 100 and used 3900, the first pass
    // reads up to 96 bytes to the end and the second up to 100 from the start.
    for (int part = 0; part < 2 && in->free > 0; ++part) {
        const uint16_t room = in->put >= in->take || in->used == 0
                                  ? static_cast<uint16_t>(in->size - in->put)
                                  : static_cast<uint16_t>(in->take - in->put);
        const uint16_t want = room < in->free ? room : in->free;
        uint32_t got = 0;
        if (want == 0 || !Comm_Read(handle, in->data + in->put, want, &got) || got == 0) break;
        in->put = static_cast<uint16_t>((in->put + got) % in->size);
        in->used = static_cast<uint16_t>(in->used + got);
        in->free = static_cast<uint16_t>(in->size - in->used);
        // A short read is taken to mean that the device has no more for now, so the second piece
        // is not tried.
        if (got < want) break;
    }
    line->in_ring_seen = in->used;
    UnlockInRing();
}

}  // namespace xpc
