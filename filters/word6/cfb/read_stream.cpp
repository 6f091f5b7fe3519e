// Stream slots of the compound-file reader: small streams loaded whole from the mini-stream,
// large ones read a sector at a time along their chain, kept in a table cache.
#include <algorithm>
#include <cstring>
#include <string>

#include "pvx/cache.h"
#include "pvx/memory.h"
#include "read_state.h"
#include "temp_cache.h"

namespace cfb {
namespace detail {
namespace {

constexpr int32_t kChainPageBytes = kChainPageIds * 4;

// Where a walk along the chain from start ends after steps links; a walk further along the
// chain of the last one goes on from where it ended.
int32_t MarkedStep(ReadFile& f, WalkMark& mark, int32_t start, int64_t steps) {
    if (steps < 0 || steps >= f.sectors) return -1;
    int32_t from = start;
    int64_t remaining = steps;
    if (mark.start == start && mark.sector >= 0 && mark.steps <= steps) {
        from = mark.sector;
        remaining = steps - mark.steps;
    }
    int32_t s = FatStep(f, from, remaining);
    if (s >= 0) mark = WalkMark{start, steps, s};
    return s;
}

// The mini-FAT's value for mini-sector m, or -1 when it has none.
int32_t NextMiniSector(ReadFile& f, int32_t m) {
    if (m < 0) return kFreeSector;
    int32_t sector = MarkedStep(f, f.mini_fat_walk, f.mini_fat_start, m / kIdsPerSector);
    if (sector < 0) return kFreeSector;
    if (sector != f.mini_fat_held) {
        f.mini_fat_held = -1;
        if (!ReadSector(f, sector, f.mini_fat_bytes)) return kFreeSector;
        f.mini_fat_held = sector;
    }
    return GetId(f.mini_fat_bytes + 4 * (m % kIdsPerSector));
}

// A stream below 4096 bytes, read whole. Where a chain ends early the stream ends after the
// units read.
int LoadSmall(ReadFile& f, ReadStream& s) {
    s.small = static_cast<uint8_t*>(pvx::MemAlloc(kMiniStreamCutoff));
    if (s.small == nullptr) return 8;
    s.position = 0;
    const int64_t units = (s.size + kMiniSectorSize - 1) / kMiniSectorSize;
    int32_t m = s.start;
    uint8_t sector[kSectorSize];
    for (int64_t i = 1; i <= units; ++i) {
        int32_t next = NextMiniSector(f, m);
        int32_t holder = m < 0 ? -1
                               : MarkedStep(f, f.mini_stream_walk, f.mini_start,
                                            int64_t{m} * kMiniSectorSize / kSectorSize);
        if (holder < 0 || !ReadSector(f, holder, sector)) {
            s.size = (i - 1) * kMiniSectorSize;
            break;
        }
        std::memcpy(s.small + (i - 1) * kMiniSectorSize,
                    sector + int64_t{m} * kMiniSectorSize % kSectorSize, kMiniSectorSize);
        if ((next == kEndOfChain || next == kFreeSector) && i < units) {
            s.size = i * kMiniSectorSize;
            break;
        }
        m = next;
    }
    return 0;
}

// Makes block b the one held: its sector found in the chain cache and read.
void LoadBlock(ReadFile& f, ReadStream& s, int64_t b) {
    s.block_index = b;
    s.block_limit = 0;
    if (b < 0 || b * kSectorSize >= s.size || b >= s.chain_count) return;
    if (b != s.block_held) {
        s.block_held = -1;
        uint8_t id[4];
        if (pvx::CacheSeek(s.chain_cache, static_cast<int32_t>(b * 4)) != b * 4 ||
            pvx::CacheRead(s.chain_cache, id, 4) != 4 || !ReadSector(f, GetId(id), s.block)) {
            return;
        }
        s.block_held = b;
    }
    s.block_limit = static_cast<int32_t>(std::min<int64_t>(kSectorSize, s.size - b * kSectorSize));
}

// A stream of 4096 bytes or more (and the directory): its chain from the start sector, as
// far as the size needs and the chain goes, written to a fresh table cache.
int OpenLarge(ReadFile& f, ReadStream& s) {
    std::string name;
    s.chain_cache = OpenTempCache(kChainPageBytes, name);
    if (s.chain_cache < 0) return 5;
    s.chain_name = static_cast<char*>(pvx::MemAlloc(name.size() + 1));
    if (s.chain_name == nullptr) {
        CloseTempCache(s.chain_cache, name.c_str());
        s.chain_cache = -1;
        return 8;
    }
    std::memcpy(s.chain_name, name.c_str(), name.size() + 1);
    auto* page = static_cast<uint8_t*>(pvx::MemAlloc(kChainPageBytes));
    if (page == nullptr) return 8;
    int in_page = 0;
    bool written = true;
    auto flush = [&] {
        if (in_page > 0 && written)
            written = pvx::CacheWrite(s.chain_cache, page, 4 * in_page) == 4 * in_page;
        in_page = 0;
        return written;
    };
    const int64_t needed = (s.size + kSectorSize - 1) / kSectorSize;
    int64_t count = WalkChain(
        s.start, needed, f.sectors, [&f](int32_t sector) { return NextSector(f, sector); },
        [&](int32_t sector) {
            Put32(page + 4 * in_page++, static_cast<uint32_t>(sector));
            return in_page < kChainPageIds || flush();
        });
    flush();
    pvx::MemFree(page);
    if (!written) return 5;
    s.chain_count = count;
    s.size = std::min(s.size, count * kSectorSize);
    s.block = static_cast<uint8_t*>(pvx::MemAlloc(kSectorSize));
    if (s.block == nullptr) return 8;
    LoadBlock(f, s, 0);
    s.block_pos = 0;
    return 0;
}

// The next byte of a large stream once the block held is used up.
int NextBlockByte(ReadStream& s) {
    if (s.block_pos < kSectorSize || s.block_limit < kSectorSize) return -1;
    int64_t next = s.block_index + 1;
    if (next * kSectorSize >= s.size) return -1;
    LoadBlock(State().files[s.owner], s, next);
    s.block_pos = 0;
    if (s.block_limit == 0) return -1;
    return s.block[s.block_pos++];
}

}  // namespace

ReadStream* StreamAt(int stream) {
    if (stream < 0 || stream >= kReadStreamSlots) return nullptr;
    ReadStream& s = State().streams[stream];
    return s.owner < 0 ? nullptr : &s;
}

int FreeStream() {
    ReadState& state = State();
    for (int i = 0; i < kReadStreamSlots; ++i) {
        if (state.streams[i].owner < 0) return i;
    }
    return -1;
}

void ReleaseStream(ReadStream& s) {
    CloseTempCache(s.chain_cache, s.chain_name);
    pvx::MemFree(s.chain_name);
    pvx::MemFree(s.block);
    pvx::MemFree(s.small);
    s = ReadStream{};
}

int OpenStreamSlot(int file, int slot, int32_t start, int64_t size, bool through_chain) {
    ReadFile& f = State().files[file];
    ReadStream& s = State().streams[slot];
    s = ReadStream{};
    s.owner = file;
    s.start = start;
    s.size = std::max<int64_t>(size, 0);
    int code = !through_chain && s.size < kMiniStreamCutoff ? LoadSmall(f, s) : OpenLarge(f, s);
    if (code != 0) ReleaseStream(s);
    return code;
}

}  // namespace detail

using namespace detail;

int CfbReadByte(int stream) {
    ReadStream* s = StreamAt(stream);
    if (s == nullptr) return -1;
    if (s->small != nullptr) {
        if (s->position < 0 || s->position >= s->size) return -1;
        return s->small[s->position++];
    }
    if (s->block_pos < s->block_limit) return s->block[s->block_pos++];
    return NextBlockByte(*s);
}

int CfbReadBytes(int stream, uint8_t* buffer, int count) {
    ReadStream* s = StreamAt(stream);
    if (s == nullptr || buffer == nullptr) return 0;
    int n = 0;
    if (s->small != nullptr) {
        if (s->position < 0 || s->position >= s->size) return 0;
        n = static_cast<int>(std::min<int64_t>(count, s->size - s->position));
        std::memcpy(buffer, s->small + s->position, static_cast<size_t>(n));
        s->position += n;
        return n;
    }
    while (n < count) {
        // What the block held still has, then the next block's first byte.
        int take = std::min(count - n, s->block_limit - s->block_pos);
        if (take > 0) {
            std::memcpy(buffer + n, s->block + s->block_pos, static_cast<size_t>(take));
            s->block_pos += take;
            n += take;
            continue;
        }
        int b = NextBlockByte(*s);
        if (b < 0) break;
        buffer[n++] = static_cast<uint8_t>(b);
    }
    return n;
}

int64_t CfbReadTell(int stream) {
    ReadStream* s = StreamAt(stream);
    if (s == nullptr) return -1;
    if (s->small != nullptr) return s->position;
    return s->block_index * kSectorSize + s->block_pos;
}

int64_t CfbReadSeek(int stream, int64_t position) {
    ReadStream* s = StreamAt(stream);
    if (s == nullptr) return position;
    if (s->small != nullptr) {
        s->position = position;
        return position;
    }
    // Before the start reads like the end.
    int64_t at = position < 0 ? s->size : position;
    LoadBlock(State().files[s->owner], *s, at / kSectorSize);
    s->block_pos = static_cast<int32_t>(at % kSectorSize);
    return position;
}

int64_t CfbReadSize(int stream) {
    ReadStream* s = StreamAt(stream);
    return s == nullptr ? -1 : s->size;
}

int CfbReadCloseStream(int stream) {
    ReadStream* s = StreamAt(stream);
    if (s == nullptr) return 0;
    ReadState& state = State();
    if (state.attached_stream == stream) state.attached_stream = -1;
    for (ReadFile& f : state.files) {
        if (f.dir_stream == stream) f.dir_stream = -1;
    }
    ReleaseStream(*s);
    return 0;
}

}  // namespace cfb
