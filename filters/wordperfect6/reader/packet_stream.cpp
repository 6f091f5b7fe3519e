/*
 * Feeds the runtime's input from regions of the file, kept as a stack of sub-streams whose last
 * entry supplies the bytes. PushPacketStream saves the file position, adds an entry and installs
 * GetByte and UngetByte as the input; PopPacketStream restores the position and removes the entry.
 * The two callbacks receive no reader, so they find it through g_active, which SetActiveReader
 * must have set before bytes are read. Position, limit and pushed-back bytes belong to one
 * sub-stream, while the byte and stream budgets in the reader are shared by the whole run.
 */
#include "reader/packet_stream.h"

#include <algorithm>

#include "pvx/files.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/function_record.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kPushBackQueueSize = 256;
constexpr char kPacketsTooDeep[] = "packets nested more than 16 deep were skipped";
constexpr char kPacketsTooMuch[] =
    "packets that name one another over and over were read only so far";
// Real documents read about their own size from packets, in a few hundred sub-streams. The
// budget is checked where a sub-stream would open: one that is open reads to its end, so that
// no function of a packet is cut short.
constexpr int64_t kBudgetBytesBase = int64_t{256} << 10;
constexpr int64_t kBudgetBytesPerByte = 32;
constexpr int64_t kBudgetStreamsBase = 4096;
constexpr int64_t kBudgetBytesPerStream = 16;
constexpr char kPushedBackTooFar[] =
    "a packet of the document is damaged: its reader stepped back before its start";

Wp6Reader* g_active = nullptr;

// Fills the buffer from the region's next unread bytes; false when none are left.
bool Refill(Wp6Reader& r, PacketStream& s) {
    if (s.unread == 0) return false;
    // Computed from what is still unread, so a refill does not depend on where the file stands:
    // offset 1000, length 600 and 100 unread give 1500. The 64-bit sum cannot wrap as a 32-bit one
    // could.
    const int64_t at = int64_t{s.offset} + s.length - s.unread;
    if (FileSeek(r.input, at, 0) < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
    const auto want = static_cast<int32_t>(std::min<uint32_t>(s.unread, kPacketBufferSize));
    int32_t n = FileRead(r.input, s.buffer, want);
    if (n < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
    if (n == 0) {
        // The packet runs past the end of the file: what is missing counts as absent.
        s.unread = 0;
        return false;
    }
    s.buffer_pos = 0;
    s.buffer_fill = n;
    s.unread -= static_cast<uint32_t>(n);
    return true;
}

int GetByte() {
    Wp6Reader* r = g_active;
    if (r == nullptr || r->streams.empty()) return -1;
    PacketStream& s = *r->streams.back();
    // Tested before the pushed-back bytes, which count towards the limit like those from the file.
    if (s.delivered >= s.limit) return -1;
    if (s.push_back != -1) {
        int b = QueuePop(s.push_back);
        if (b != -1) {
            ++s.delivered;
            return b;
        }
        // An empty queue is freed at once, and UngetByte makes a new one when it is next needed.
        QueueFree(s.push_back);
        s.push_back = -1;
    }
    if (s.buffer_pos >= s.buffer_fill && !Refill(*r, s)) return -1;
    ++s.delivered;
    // Charged for bytes taken from the buffer only, so a byte that is pushed back and read again
    // costs nothing more. The count may fall below zero here, as it is tested when a sub-stream is
    // opened.
    --r->packet_budget;
    return s.buffer[s.buffer_pos++];
}

void UngetByte(int byte) {
    Wp6Reader* r = g_active;
    if (r == nullptr || r->streams.empty()) return;
    PacketStream& s = *r->streams.back();
    if (s.push_back == -1) {
        s.push_back = QueueNew(kPushBackQueueSize);
        if (s.push_back == -1) AbortWp6Document(kExitNoMemory, nullptr);
    }
    // Takes the byte back out of the count, since reading it again will add it again. A count
    // below zero means more bytes were returned than delivered, which ends the run.
    if (--s.delivered < 0) AbortWp6Document(kExitDamagedStructure, kPushedBackTooFar);
    QueuePut(byte, s.push_back);
}

}  // namespace

Wp6Reader* ActiveReader() {
    return g_active;
}

void SetActiveReader(Wp6Reader* reader) {
    g_active = reader;
}

void SetPacketBudget(Wp6Reader& r, int64_t document_size) {
    const int64_t size = std::max<int64_t>(document_size, 0);
    // A document of 1,048,576 bytes may read 262,144 + 33,554,432 = 33,816,576 bytes from packets,
    // in 4,096 + 65,536 = 69,632 sub-streams.
    r.packet_budget = kBudgetBytesBase + kBudgetBytesPerByte * size;
    r.packet_streams = kBudgetStreamsBase + size / kBudgetBytesPerStream;
}

int PushPacketStream(Wp6Reader& r, uint32_t offset, uint32_t length) {
    if (static_cast<int>(r.streams.size()) >= kPacketStreamDepth) {
        Warn(kExitWarningDamaged, kPacketsTooDeep);
        return 0;
    }
    if (r.packet_streams <= 0 || r.packet_budget <= 0) {
        Warn(kExitWarningDamaged, kPacketsTooMuch);
        return 0;
    }
    --r.packet_streams;
    auto s = std::make_unique<PacketStream>();
    // A move of 0 from the current place reports the position. It has to be taken before Refill
    // moves the file.
    s->saved_position = FileSeek(r.input, 0, 1);
    if (s->saved_position < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
    s->offset = offset;
    s->length = length;
    s->unread = length;
    s->limit = length;
    // The reference stays good after the move below, which hands over the pointer and leaves the
    // object where it is.
    PacketStream& stream = *s;
    r.streams.push_back(std::move(s));
    // The result is not needed: a region with nothing to read still opens, and its first GetByte
    // returns -1.
    Refill(r, stream);
    InputFromCallbackPair(GetByte, UngetByte);
    return 1;
}

void PopPacketStream(Wp6Reader& r) {
    if (r.streams.empty()) return;
    PacketStream& s = *r.streams.back();
    if (FileSeek(r.input, s.saved_position, 0) < 0)
        AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
    if (s.push_back != -1) QueueFree(s.push_back);
    r.streams.pop_back();
    // While outer sub-streams remain, the callbacks stay installed and go on with the new last
    // entry.
    if (r.streams.empty()) InputFromFile();
}

int64_t PacketStreamLeft(const Wp6Reader& r) {
    if (r.streams.empty()) return 0;
    const PacketStream& s = *r.streams.back();
    return s.limit > s.delivered ? s.limit - s.delivered : 0;
}

void DropPacketStream(Wp6Reader& r) {
    if (!r.streams.empty()) r.streams.pop_back();
}

int LimitPacketStream(Wp6Reader& r, int64_t n) {
    if (r.streams.empty()) return 0;
    PacketStream& s = *r.streams.back();
    // Counts from the bytes delivered so far and replaces the earlier limit: after 40 bytes, an n
    // of 10 sets it to 50. A limit beyond the region does no harm, as Refill stops when nothing is
    // unread.
    s.limit = s.delivered + n;
    return 1;
}

}  // namespace pvx::wp6
