// Opening and closing compound files for reading; sectors through the block cache, the FAT
// through its one-sector cache.
#include <cstring>

#include "pvx/memory.h"
#include "pvx/run.h"
#include "read_state.h"

namespace cfb {
namespace detail {

ReadState& State() {
    static pvx::PerRun<ReadState> state;
    return state.Get();
}

ReadFile* FileAt(int file) {
    if (file < 0 || file >= kReadFileSlots) return nullptr;
    ReadFile& f = State().files[file];
    return f.handle == pvx::kNoFile ? nullptr : &f;
}

int Report(CfbErrorFn on_error, int code) {
    if (on_error != nullptr) on_error(code);
    return -1;
}

int Report(const ReadFile& f, int code) {
    return Report(f.on_error, code);
}

bool ReadAt(const ReadFile& f, int64_t offset, uint8_t* buffer, int count) {
    if (offset < 0 || pvx::FileSeek(f.handle, offset, 0) != offset) return false;
    int32_t n = pvx::FileRead(f.handle, buffer, count);
    if (n < 0 || n > count) return false;
    std::memset(buffer + n, 0, static_cast<size_t>(count - n));
    return true;
}

bool ReadSector(ReadFile& f, int32_t s, uint8_t* buffer) {
    if (!SectorInFile(s, f.sectors)) return false;
    BlockCacheEntry* hit = nullptr;
    for (BlockCacheEntry& e : f.blocks) {
        if (e.first >= 0 && e.first <= s && s <= e.last) hit = &e;
    }
    if (hit == nullptr) {
        // The victim is the oldest entry: the first of age 3, else the last.
        hit = &f.blocks[kBlockCacheEntries - 1];
        for (BlockCacheEntry& e : f.blocks) {
            if (e.age == kBlockCacheEntries - 1) {
                hit = &e;
                break;
            }
        }
        int32_t first = s / kBlockSectors * kBlockSectors;
        hit->first = -1;
        hit->last = -1;
        if (!ReadAt(f, SectorOffset(first), hit->bytes, kBlockBytes)) return false;
        hit->first = first;
        hit->last = first + kBlockSectors - 1;
    }
    if (hit->age != 0) {
        for (BlockCacheEntry& e : f.blocks) {
            if (&e != hit && e.age < hit->age) ++e.age;
        }
        hit->age = 0;
    }
    std::memcpy(buffer, hit->bytes + (s - hit->first) * kSectorSize, kSectorSize);
    return true;
}

int32_t NextSector(ReadFile& f, int32_t s) {
    if (s < 0 || s / kIdsPerSector >= f.fat_count) return kFreeSector;
    int32_t fat_sector = f.fat_list[s / kIdsPerSector];
    if (!SectorInFile(fat_sector, f.sectors)) return kFreeSector;
    if (fat_sector != f.fat_held) {
        f.fat_held = -1;
        if (!ReadAt(f, SectorOffset(fat_sector), f.fat_bytes, kSectorSize)) return kFreeSector;
        f.fat_held = fat_sector;
    }
    return GetId(f.fat_bytes + 4 * (s % kIdsPerSector));
}

int32_t FatStep(ReadFile& f, int32_t start, int64_t steps) {
    return ChainStep(start, steps, f.sectors, [&f](int32_t s) { return NextSector(f, s); });
}

}  // namespace detail

using namespace detail;

namespace {

// Everything a file slot holds, given back; the slot is free again.
void ReleaseFile(ReadFile& f) {
    ReadState& state = State();
    int slot = static_cast<int>(&f - state.files);
    for (ReadStream& s : state.streams) {
        if (s.owner == slot) ReleaseStream(s);
    }
    if (f.handle != pvx::kNoFile) pvx::FileClose(f.handle);
    pvx::MemFree(f.fat_list);
    pvx::MemFree(f.fat_bytes);
    pvx::MemFree(f.mini_fat_bytes);
    for (BlockCacheEntry& e : f.blocks)
        pvx::MemFree(e.bytes);
    f = ReadFile{};
}

// The failure of an open after the file was opened: the slot is freed, then reported.
int Fail(ReadFile& f, int code) {
    CfbErrorFn on_error = f.on_error;
    ReleaseFile(f);
    return Report(on_error, code);
}

bool Allocate(ReadFile& f) {
    f.fat_bytes = static_cast<uint8_t*>(pvx::MemAlloc(kSectorSize));
    f.mini_fat_bytes = static_cast<uint8_t*>(pvx::MemAlloc(kSectorSize));
    bool ok = f.fat_bytes != nullptr && f.mini_fat_bytes != nullptr;
    for (int i = 0; i < kBlockCacheEntries; ++i) {
        f.blocks[i].age = i;
        f.blocks[i].bytes = static_cast<uint8_t*>(pvx::MemAlloc(kBlockBytes));
        ok = ok && f.blocks[i].bytes != nullptr;
    }
    return ok;
}

// The FAT sector list; the header's count must fit the file.
int LoadFat(ReadFile& f, const uint8_t* header) {
    uint32_t count = Get32(header + kHdrFatCount);
    if (count > f.sectors) return 9;
    f.fat_count = count;
    f.fat_list = static_cast<int32_t*>(pvx::MemAlloc(4 * (size_t{count} + 1)));
    if (f.fat_list == nullptr) return 8;
    LoadFatSectorList(header, f.fat_list, count, f.sectors, [&f](int32_t s, uint8_t* buffer) {
        return ReadAt(f, SectorOffset(s), buffer, kSectorSize);
    });
    return 0;
}

// The directory stream: the first directory sector must begin with the root entry. It is read
// through its chain whatever its size, and its size is the chain's length (the root entry's
// size field is the mini-stream's); the root entry locates the mini-stream.
int OpenDirectory(int slot) {
    ReadFile& f = State().files[slot];
    uint8_t sector[kSectorSize];
    if (!ReadSector(f, f.dir_start, sector)) return 9;
    // Macintosh Word stores the root entry's name in the other byte order; its type says
    // what it is.
    if (!NameEquals(sector, kRootName) && sector[kEntType] != kTypeRoot) return 9;
    f.mini_start = GetId(sector + kEntStart);
    int stream = FreeStream();
    if (stream < 0) return 9;
    int code = OpenStreamSlot(slot, stream, f.dir_start, f.sectors * kSectorSize, true);
    if (code != 0) return code == 8 ? 8 : 9;
    f.dir_stream = stream;
    return 0;
}

}  // namespace

int CfbReadOpen(const char* path, CfbErrorFn on_error) {
    ReadState& state = State();
    int slot = -1;
    for (int i = 0; i < kReadFileSlots && slot < 0; ++i) {
        if (state.files[i].handle == pvx::kNoFile) slot = i;
    }
    if (slot < 0) return Report(on_error, 5);
    ReadFile& f = state.files[slot];
    f = ReadFile{};
    f.on_error = on_error;
    f.handle = pvx::FileOpenTracked(path, 1, 0);
    if (f.handle == pvx::kNoFile) {
        f = ReadFile{};
        return Report(on_error, 1);
    }
    uint8_t header[kHeaderSize] = {};
    int32_t got = pvx::FileRead(f.handle, header, kHeaderSize);
    if (got < 8 || std::memcmp(header, kSignature, sizeof kSignature) != 0) return Fail(f, 9);
    int64_t end = pvx::FileSeek(f.handle, 0, 2);
    if (end < 0) return Fail(f, 1);
    f.size = end;
    f.sectors = SectorsInFile(end);
    if (!Allocate(f)) return Fail(f, 8);
    f.dir_start = GetId(header + kHdrDirStart);
    f.mini_fat_start = GetId(header + kHdrMiniFatStart);
    if (int code = LoadFat(f, header); code != 0) return Fail(f, code);
    if (int code = OpenDirectory(slot); code != 0) return Fail(f, code);
    return slot;
}

int CfbReadClose(int file) {
    ReadFile* f = FileAt(file);
    if (f == nullptr) return 0;
    if (State().attached_file == file) {
        State().attached_file = -1;
        State().attached_stream = -1;
    }
    ReleaseFile(*f);
    return 0;
}

}  // namespace cfb
