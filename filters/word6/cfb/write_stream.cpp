// Reading, writing and positioning streams in the compound-file library.
#include <algorithm>
#include <cstring>

#include "pvx/filter.h"
#include "write_state.h"

namespace cfb {

using namespace detail;

namespace {

// The mini-FAT's value for mini-sector m, or -1.
int32_t NextMini(FileRecord& f, int32_t m) {
    // A negative m is how a chain ends or fails, so the walk in MiniRead can hand it on without a
    // check of its own.
    if (m < 0) return kFreeSector;
    // The mini-FAT is itself a chain of ordinary sectors: m / kIdsPerSector picks the sector of
    // that chain, the remainder below picks the 4-byte id inside it.
    int32_t sector = ChainStep(f.fat.mini_fat_start, m / kIdsPerSector, f.sectors,
                               [&f](int32_t s) { return FatGet(f, s); });
    uint8_t value[4];
    if (sector < 0 || !FileReadAt(f, SectorOffset(sector) + 4 * (m % kIdsPerSector), value, 4))
        return kFreeSector;
    return GetId(value);
}

// A stream below 4096 bytes of a file being read, in a run into the intermediate format: its
// 64-byte units along the mini-FAT, inside the mini-stream's sectors.
int32_t MiniRead(FileRecord& f, StreamRecord& s, uint8_t* out, int32_t count) {
    // CfbRead sends streams here only when ThroughMiniStream holds, so size is below the cutoff of
    // 4096 bytes and the position tested here is too.
    if (s.position >= s.size) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, s.size - s.position));
    // Directory entry 0 is the root, and its start field names the first sector of the mini-stream
    // that holds these units. Without it nothing can be located, so the read gives 0 bytes.
    uint8_t root[kEntrySize];
    int64_t root_at = EntryPosition(f, 0);
    if (root_at < 0 || !FileReadAt(f, root_at, root, kEntrySize)) return 0;
    const int32_t mini_start = GetId(root + kEntStart);
    int32_t done = 0;
    // Each pass moves the bytes of one unit. Position 100 and count 200 give unit 1, offset 36 and
    // pieces of 28, 64, 64 and 44 bytes.
    while (done < count) {
        int64_t unit = s.position / kMiniSectorSize;
        int32_t m = s.start;
        // The mini-FAT is walked again from the start for each unit. Sizes below 4096 keep this to
        // at most 63 steps, even when a damaged chain loops.
        for (int64_t i = 0; i < unit && m >= 0; ++i)
            m = NextMini(f, m);
        // Mini-sector m lies m * 64 bytes into the mini-stream, whose own sectors follow the
        // ordinary FAT. The product is taken in 64 bits because m comes from the file and may be
        // large.
        int32_t sector = m < 0 ? -1
                               : ChainStep(mini_start, int64_t{m} * kMiniSectorSize / kSectorSize,
                                           f.sectors, [&f](int32_t x) { return FatGet(f, x); });
        if (sector < 0) break;
        int32_t offset = static_cast<int32_t>(s.position % kMiniSectorSize);
        int32_t piece = std::min(count - done, kMiniSectorSize - offset);
        int64_t at = SectorOffset(sector) + m % kMiniPerSector * kMiniSectorSize + offset;
        // A failed read ends the loop with done and the position still in step, so the caller gets
        // a short count rather than -1.
        if (!FileReadAt(f, at, out + done, piece)) break;
        done += piece;
        s.position += piece;
    }
    return done;
}

}  // namespace

namespace detail {

// A small stream in a PVX49T run fails the direction test and so goes through the ordinary sector
// chain.
bool ThroughMiniStream(const FileRecord& f, const StreamRecord& s) {
    return s.size < kMiniStreamCutoff && f.fat.mode == kCfbModeRead &&
           pvx::ThisFilter().direction == pvx::Direction::From;
}

}  // namespace detail

// Gives -1 for a bad file or stream number, 0 at the end or when nothing is asked for, otherwise
// the bytes moved, which may be fewer than count.
int32_t CfbRead(int file, int stream, void* buffer, int32_t count) {
    FileRecord* f = FileIn(file);
    if (f == nullptr) return -1;
    StreamRecord* s = StreamIn(*f, stream);
    if (s == nullptr) return -1;
    if (count <= 0 || buffer == nullptr) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // This has to come before ChainOf: for such a stream start is a mini-sector number, which
    // would lead through the FAT to unrelated sectors.
    if (ThroughMiniStream(*f, *s)) return MiniRead(*f, *s, out, count);
    if (s->position >= s->size) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, s->size - s->position));
    const SectorList& chain = ChainOf(*f, s->start);
    int32_t done = 0;
    while (done < count) {
        int64_t k = s->position / kSectorSize;
        int32_t offset = static_cast<int32_t>(s->position % kSectorSize);
        int32_t sector = chain.At(k);
        // The chain may be shorter than the size in the directory entry claims; the read then
        // stops with what it has.
        if (sector < 0) break;
        // As far as the sectors lie one behind the other.
        int64_t span = chain.FollowingFrom(k) * kSectorSize - offset;
        int32_t piece = static_cast<int32_t>(std::min<int64_t>(count - done, span));
        if (!FileReadAt(*f, SectorOffset(sector) + offset, out + done, piece)) break;
        done += piece;
        s->position += piece;
    }
    return done;
}

int32_t CfbWrite(int file, int stream, const void* buffer, int32_t count) {
    FileRecord* f = FileIn(file);
    if (f == nullptr) return -1;
    StreamRecord* s = StreamIn(*f, stream);
    if (s == nullptr) return -1;
    // Writing extends chains through FatSet, which works in create mode only.
    if (f->fat.mode != kCfbModeCreate) return Fail(*f, 5);
    if (count <= 0 || buffer == nullptr) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    SectorList& chain = ChainOf(*f, s->start);
    int32_t done = 0;
    while (done < count) {
        int64_t k = s->position / kSectorSize;
        int32_t offset = static_cast<int32_t>(s->position % kSectorSize);
        int32_t piece = std::min(count - done, kSectorSize - offset);
        bool fresh = false;
        // CfbSeek refuses positions past the size, so while the chain covers the size k is at most
        // Count() and one added sector is enough.
        if (k >= chain.Count()) {
            // The chain ends here: a zero sector appended and linked behind it.
            int32_t last = chain.Last();
            int32_t added = AppendSector(*f, 0);
            // A stream needs a first sector to link from, so an empty chain stops the write. The
            // new sector joins the list in memory only after both FAT values are set, which keeps
            // the list from running ahead of the FAT.
            if (last < 0 || added < 0 || !FatSet(*f, last, added) ||
                !FatSet(*f, added, kEndOfChain)) {
                break;
            }
            chain.Append(added);
            fresh = true;
        }
        int64_t at = SectorOffset(chain.At(k));
        if (piece == kSectorSize) {
            if (!FileWriteAt(*f, at, in + done, kSectorSize)) break;
        } else {
            // Part of a sector: the rest of it stays as it is.
            uint8_t sector[kSectorSize] = {};
            // A fresh sector is known to be zeros and needs no read; an old one is read first so
            // that the bytes around the piece survive.
            if (!fresh && !FileReadAt(*f, at, sector, kSectorSize)) break;
            std::memcpy(sector + offset, in + done, static_cast<size_t>(piece));
            if (!FileWriteAt(*f, at, sector, kSectorSize)) break;
        }
        done += piece;
        s->position += piece;
        // Rewriting inside the stream leaves the size alone; writing past the end raises it. This
        // changes the record, not the directory entry.
        s->size = std::max(s->size, s->position);
    }
    return done;
}

// Origin 0 counts from the start, 1 from the position, 2 from the end. With size 1000, origin 2
// and offset -24 give 976, while offset 1 gives error 5 and leaves the position where it was. The
// size itself is allowed, so that writing can append.
int32_t CfbSeek(int file, int stream, int32_t offset, int origin) {
    FileRecord* f = FileIn(file);
    if (f == nullptr) return -1;
    StreamRecord* s = StreamIn(*f, stream);
    if (s == nullptr) return -1;
    int64_t to = -1;
    if (origin == 0) to = offset;
    if (origin == 1) to = s->position + offset;
    if (origin == 2) to = s->size + offset;
    if (origin < 0 || origin > 2 || to < 0 || to > s->size) return Fail(*f, 5);
    s->position = to;
    return static_cast<int32_t>(to);
}

int32_t CfbSetPos(int file, int stream, int32_t position) {
    return CfbSeek(file, stream, position, 0);
}

int32_t CfbTell(int file, int stream) {
    FileRecord* f = FileIn(file);
    // StreamIn needs a file record, so a bad file number must be caught first.
    StreamRecord* s = f == nullptr ? nullptr : StreamIn(*f, stream);
    return s == nullptr ? -1 : static_cast<int32_t>(s->position);
}

int32_t CfbSize(int file, int stream) {
    FileRecord* f = FileIn(file);
    StreamRecord* s = f == nullptr ? nullptr : StreamIn(*f, stream);
    return s == nullptr ? -1 : static_cast<int32_t>(s->size);
}

}  // namespace cfb
