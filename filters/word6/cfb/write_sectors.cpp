// Sectors, chains and the FAT of the compound-file library.
#include <algorithm>
#include <cstring>

#include "pvx/cache.h"
#include "pvx/run.h"
#include "temp_cache.h"
#include "write_state.h"

namespace cfb::detail {

LibraryState& Library() {
    static pvx::PerRun<LibraryState> state;
    return state.Get();
}

FileRecord* FileIn(int file) {
    if (file < 0 || file >= kCfbFiles) return nullptr;
    FileRecord& f = Library().files[file];
    if (!f.in_use) {
        Fail(f, 5);
        return nullptr;
    }
    return &f;
}

StreamRecord* StreamIn(FileRecord& f, int stream) {
    if (stream < 0 || stream >= kCfbStreams || !f.streams[stream].in_use) {
        Fail(f, 5);
        return nullptr;
    }
    return &f.streams[stream];
}

// Returns -1 so that a caller can report and return in one statement.
int Fail(const FileRecord& f, int code) {
    if (f.on_error != nullptr) f.on_error(code);
    return -1;
}

// --- Chains ----------------------------------------------------------------------------------

const SectorList::Run* SectorList::RunOf(int64_t k) const {
    if (k < 0 || k >= count_) return nullptr;
    // Finds the last run that begins at or before k. With runs beginning at 0, 3 and 7, k = 5
    // stops at 7 and steps back to 3. Stepping back is valid because Append begins the first run
    // at 0 and keeps the begins ascending.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), k,
                               [](int64_t v, const Run& r) { return v < r.begin; });
    return &*(it - 1);
}

// The sector at place k of the chain, or -1 outside it. In a run with begin 3, first 20 and length
// 4, place 5 is sector 22.
int32_t SectorList::At(int64_t k) const {
    const Run* r = RunOf(k);
    return r == nullptr ? -1 : static_cast<int32_t>(r->first + (k - r->begin));
}

// How many sectors lie side by side in the file from place k on, k included: for begin 3 and
// length 4, place 5 gives 2. Outside the chain it is 0.
int64_t SectorList::FollowingFrom(int64_t k) const {
    const Run* r = RunOf(k);
    return r == nullptr ? 0 : r->begin + r->length - k;
}

void SectorList::Append(int32_t sector) {
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // A sector that follows the last one in the file lengthens the run: 7, 8, 9 make one run,
        // and a 12 after them starts another with begin 3. The sum is 64-bit so it cannot
        // overflow.
        if (int64_t{last.first} + last.length == sector) {
            ++last.length;
            ++count_;
            return;
        }
    }
    runs_.push_back(Run{count_, sector, 1});
    ++count_;
}

// The FAT is walked only the first time a start sector is asked for; later calls return the kept
// list. Code that links a new sector in the FAT must therefore also append it here, as Create does
// for the directory.
SectorList& ChainOf(FileRecord& f, int32_t start) {
    auto [it, added] = f.chains.try_emplace(start);
    if (added) {
        SectorList& list = it->second;
        WalkChain(
            start, f.sectors, f.sectors, [&f](int32_t s) { return FatGet(f, s); },
            [&list](int32_t s) {
                list.Append(s);
                return true;
            });
    }
    return it->second;
}

// --- The file through its cache --------------------------------------------------------------

namespace {

bool Seek(FileRecord& f, int64_t offset) {
    // The cache takes 32-bit offsets, so larger ones are refused before the cast could change
    // them.
    return offset >= 0 && offset <= INT32_MAX &&
           pvx::CacheSeek(f.cache, static_cast<int32_t>(offset)) == offset;
}

}  // namespace

bool FileReadAt(FileRecord& f, int64_t offset, void* buffer, int32_t count) {
    int64_t size = pvx::CacheSize(f.cache);
    // A file being read may end inside its last sector: the rest reads as zeros.
    int64_t available = std::clamp<int64_t>(size - offset, 0, count);
    // With 1000 bytes in the file, reading 512 at 900 gets 100 from the file and 412 zeros.
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out + available, 0, static_cast<size_t>(count - available));
    if (offset < 0) {
        Fail(f, 5);
        return false;
    }
    // A read wholly past the end succeeds with zeros, so a caller that needs real bytes must check
    // the size itself.
    if (available == 0) return true;
    if (!Seek(f, offset) ||
        pvx::CacheRead(f.cache, out, static_cast<int32_t>(available)) != available) {
        Fail(f, 5);
        return false;
    }
    return true;
}

bool FileWriteAt(FileRecord& f, int64_t offset, const void* buffer, int32_t count) {
    if (!Seek(f, offset) || pvx::CacheWrite(f.cache, buffer, count) != count) {
        Fail(f, 5);
        return false;
    }
    return true;
}

// Adds a filled sector at the end of the file and returns its number, or -1. With a 512-byte
// header, a file of 2048 bytes gets sector 3. The FAT is not touched: the caller must set the new
// sector's entry.
int32_t AppendSector(FileRecord& f, uint8_t fill) {
    int64_t size = pvx::CacheSize(f.cache);
    int64_t number = (size - kHeaderSize) / kSectorSize;
    uint8_t bytes[kSectorSize];
    std::memset(bytes, fill, sizeof bytes);
    if (number < 0 || number >= INT32_MAX || !FileWriteAt(f, size, bytes, kSectorSize)) {
        return -1;
    }
    f.sectors = number + 1;
    return static_cast<int32_t>(number);
}

// --- The FAT ---------------------------------------------------------------------------------

namespace {

// Brings the FAT sector at place index of the list into the held buffer.
bool Hold(FileRecord& f, int64_t index) {
    FatRecord& fat = f.fat;
    if (fat.held == index) return true;
    // The buffer may hold changes not yet in the file, so they are written before it is reused.
    if (!FatFlush(f)) return false;
    // Cleared before the read overwrites the buffer, so that after a failed read no sector passes
    // for the one held.
    fat.held = -1;
    if (!FileReadAt(f, SectorOffset(fat.list[static_cast<size_t>(index)]), fat.held_bytes,
                    kSectorSize)) {
        return false;
    }
    fat.held = index;
    return true;
}

// A new FAT sector at the end of the file, 0xFF filled, marked -3 in its own entry.
bool AddFatSector(FileRecord& f) {
    int32_t s = AppendSector(f, 0xFF);
    if (s < 0) return false;
    // Listed before FatSet, because the new sector's own entry may lie in the very FAT sector
    // being added; otherwise FatSet would add yet another one for it.
    f.fat.list.push_back(s);
    return FatSet(f, s, kFatSectorMark);
}

}  // namespace

bool FatFlush(FileRecord& f) {
    FatRecord& fat = f.fat;
    if (fat.held < 0 || !fat.held_dirty) return true;
    if (!FileWriteAt(f, SectorOffset(fat.list[static_cast<size_t>(fat.held)]), fat.held_bytes,
                     kSectorSize)) {
        return false;
    }
    // Cleared only after a successful write, so a failed flush leaves the changes to be written by
    // a later one.
    fat.held_dirty = false;
    return true;
}

// When reading, entries come from the flat temporary copy; when creating, from the held FAT
// sector. Sector 300 is at byte 1200 of the copy, or entry 44 of FAT sector 2 in the list. Entries
// out of range or unreadable count as free, which ends a chain.
int32_t FatGet(FileRecord& f, int32_t s) {
    if (s < 0) return kFreeSector;
    FatRecord& fat = f.fat;
    if (fat.mode == kCfbModeRead) {
        int64_t at = int64_t{s} * 4;
        uint8_t value[4];
        if (fat.copy < 0 || at + 4 > pvx::CacheSize(fat.copy) ||
            pvx::CacheSeek(fat.copy, static_cast<int32_t>(at)) != at ||
            pvx::CacheRead(fat.copy, value, 4) != 4) {
            return kFreeSector;
        }
        return GetId(value);
    }
    int64_t index = s / kIdsPerSector;
    if (index >= static_cast<int64_t>(fat.list.size()) || !Hold(f, index)) return kFreeSector;
    return GetId(fat.held_bytes + 4 * (s % kIdsPerSector));
}

bool FatSet(FileRecord& f, int32_t s, int32_t value) {
    FatRecord& fat = f.fat;
    if (fat.mode != kCfbModeCreate || s < 0) return false;
    int64_t index = s / kIdsPerSector;
    // Grows the FAT until it covers s. If sector 128 was just appended and one FAT sector is
    // listed, sector 129 becomes the second, holding the entries of both.
    while (index >= static_cast<int64_t>(fat.list.size())) {
        if (!AddFatSector(f)) return false;
    }
    // Must come after the loop, since AddFatSector calls FatSet for its own entry and may leave
    // another sector held.
    if (!Hold(f, index)) return false;
    Put32(fat.held_bytes + 4 * (s % kIdsPerSector), static_cast<uint32_t>(value));
    fat.held_dirty = true;
    return true;
}

int FatLoad(FileRecord& f, const uint8_t* header) {
    FatRecord& fat = f.fat;
    uint32_t count = Get32(header + kHdrFatCount);
    // Bounds the list before it is allocated: a file cannot have more FAT sectors than sectors.
    if (count == 0 || count > f.sectors) return 9;
    fat.list.assign(count, kFreeSector);
    LoadFatSectorList(header, fat.list.data(), count, f.sectors, [&f](int32_t s, uint8_t* buffer) {
        return FileReadAt(f, SectorOffset(s), buffer, kSectorSize);
    });
    fat.copy = OpenTempCache(1024, fat.copy_name);
    if (fat.copy < 0) return 5;
    uint8_t sector[kSectorSize];
    for (int32_t s : fat.list) {
        // A FAT sector the file does not hold has every sector free.
        if (!SectorInFile(s, f.sectors) || !FileReadAt(f, SectorOffset(s), sector, kSectorSize))
            std::memset(sector, 0xFF, sizeof sector);
        // Each place in the list takes a full sector in the copy, even a missing one, because
        // FatGet looks for entry s at byte 4 * s.
        if (pvx::CacheWrite(fat.copy, sector, kSectorSize) != kSectorSize) return 5;
    }
    return 0;
}

void FatRelease(FileRecord& f) {
    CloseTempCache(f.fat.copy, f.fat.copy_name.c_str());
    // With the handle and name reset, a second call has nothing to close or delete.
    f.fat.copy = -1;
    f.fat.copy_name.clear();
}

// Byte position of directory entry index. With four 128-byte entries to a sector, entry 6 is 256
// bytes into the chain's second sector. The -1 past the end of the chain is what stops
// ScanDirectory.
int64_t EntryPosition(FileRecord& f, int64_t index) {
    if (index < 0 || f.dir_start < 0) return -1;
    int32_t sector = ChainOf(f, f.dir_start).At(index / kEntriesPerSector);
    if (sector < 0) return -1;
    return SectorOffset(sector) + index % kEntriesPerSector * kEntrySize;
}

}  // namespace cfb::detail
