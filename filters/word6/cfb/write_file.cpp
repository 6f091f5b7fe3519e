// Opening and closing compound files in the library: the header, the first FAT sector, and at
// the close of a created file its FAT, DIFAT and header fields.
#include <cstring>

#include "pvx/cache.h"
#include "write_state.h"

namespace cfb {

using namespace detail;

namespace {

constexpr uint32_t kVersion = 0x0003003B;    // minor 0x3B, major 3
constexpr uint32_t kByteOrder = 0x0009FFFE;  // FFFE, sector shift 9
constexpr uint32_t kMiniShift = 6;

int OpenRead(FileRecord& f, const char* path) {
    f.cache = pvx::CacheOpen(path, kCfbPageSize, pvx::kCacheRead);
    if (f.cache < 0) return 5;
    f.fat.mode = kCfbModeRead;
    // Set before FatLoad, which refuses a FAT count above it and checks sector numbers against it.
    f.sectors = SectorsInFile(pvx::CacheSize(f.cache));
    uint8_t header[kHeaderSize];
    // The size is tested first because FileReadAt fills what lies past the end with zeros and
    // still succeeds.
    if (pvx::CacheSize(f.cache) < kHeaderSize || !FileReadAt(f, 0, header, kHeaderSize) ||
        std::memcmp(header, kSignature, sizeof kSignature) != 0) {
        return 9;
    }
    f.fat.mini_fat_start = GetId(header + kHdrMiniFatStart);
    f.fat.mini_fat_count = GetId(header + kHdrMiniFatCount);
    if (int code = FatLoad(f, header); code != 0) return code;
    f.dir_start = GetId(header + kHdrDirStart);
    return 0;
}

int OpenCreate(FileRecord& f, const char* path) {
    f.cache = pvx::CacheOpen(path, kCfbPageSize, pvx::kCacheCreate);
    if (f.cache < 0) return 5;
    f.fat.mode = kCfbModeCreate;
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kSignature, sizeof kSignature);
    Put32(header + kHdrVersion, kVersion);
    Put32(header + kHdrByteOrder, kByteOrder);
    Put32(header + kHdrMiniShift, kMiniShift);
    // Only starting values: FinishCreated rewrites the counts, chain starts and FAT sector numbers
    // once they are final.
    Put32(header + kHdrFatCount, 1);
    Put32(header + kHdrDirStart, static_cast<uint32_t>(kFreeSector));
    Put32(header + kHdrMiniCutoff, kMiniStreamCutoff);
    Put32(header + kHdrMiniFatStart, static_cast<uint32_t>(kEndOfChain));
    Put32(header + kHdrMiniFatCount, 0);
    Put32(header + kHdrDifatStart, static_cast<uint32_t>(kEndOfChain));
    for (int i = 0; i < kHeaderFatIds; ++i)
        Put32(header + kHdrFatIds + 4 * i, static_cast<uint32_t>(kFreeSector));
    // The header has to be in the file before AppendSector runs, since that numbers a sector by
    // its distance past the header; with the header alone it gives 0.
    if (!FileWriteAt(f, 0, header, kHeaderSize)) return 5;
    // Sector 0 is the first FAT sector.
    f.fat.list.clear();
    int32_t first = AppendSector(f, 0xFF);
    if (first < 0) return 5;
    // Listed before FatSet: with an empty list FatSet would append another FAT sector to hold this
    // entry.
    f.fat.list.push_back(first);
    if (!FatSet(f, first, kFatSectorMark)) return 5;
    // A negative start means there is no directory yet; creating the first stream makes one.
    f.dir_start = kFreeSector;
    return 0;
}

// The FAT sector numbers past the header's 109 go into DIFAT sectors, 127 each and a link to
// the next (-2 after the last). DIFAT sectors are marked -4 in the FAT and may need FAT
// sectors of their own, so both counts are settled together.
bool WriteDifat(FileRecord& f, int32_t& first, int32_t& count) {
    std::vector<int32_t>& list = f.fat.list;
    std::vector<int32_t> difat;
    // Places needed beyond the header's, rounded up to whole DIFAT sectors: 109 FAT sectors need
    // 0, 110 to 236 need 1, and 237 need 2.
    auto needed = [&list] {
        int64_t beyond = static_cast<int64_t>(list.size()) - kHeaderFatIds;
        return beyond <= 0 ? 0 : (beyond + kDifatIdsPerSector - 1) / kDifatIdsPerSector;
    };
    // The need is worked out again on each pass because FatSet may itself append a FAT sector to
    // the list. With 236 FAT sectors one DIFAT sector is enough, but if marking it adds the 237th,
    // the loop goes round again for a second.
    while (static_cast<int64_t>(difat.size()) < needed()) {
        int32_t s = AppendSector(f, 0xFF);
        if (s < 0) return false;
        difat.push_back(s);
        if (!FatSet(f, s, kDifatSectorMark)) return false;
    }
    // The contents are written only now that both lists have stopped growing. DIFAT sector d
    // starts at list place 109 + 127 * d, so the second starts at 236; places past the end of the
    // list keep the 0xFF fill, which reads as -1.
    for (size_t d = 0; d < difat.size(); ++d) {
        uint8_t sector[kSectorSize];
        std::memset(sector, 0xFF, sizeof sector);
        for (int i = 0; i < kDifatIdsPerSector; ++i) {
            size_t at = kHeaderFatIds + d * kDifatIdsPerSector + static_cast<size_t>(i);
            if (at < list.size()) Put32(sector + 4 * i, static_cast<uint32_t>(list[at]));
        }
        int32_t next = d + 1 < difat.size() ? difat[d + 1] : kEndOfChain;
        Put32(sector + 4 * kDifatIdsPerSector, static_cast<uint32_t>(next));
        if (!FileWriteAt(f, SectorOffset(difat[d]), sector, kSectorSize)) return false;
    }
    first = difat.empty() ? kEndOfChain : difat.front();
    count = static_cast<int32_t>(difat.size());
    return true;
}

// The order matters: WriteDifat can still append sectors and change FAT entries, so the held FAT
// sector is flushed after it, and the header is written last with the final counts.
bool FinishCreated(FileRecord& f) {
    int32_t difat_first = kEndOfChain;
    int32_t difat_count = 0;
    if (!WriteDifat(f, difat_first, difat_count) || !FatFlush(f)) return false;
    const std::vector<int32_t>& list = f.fat.list;
    // Covers the header from the FAT count to the last FAT sector number. It is read back first so
    // that fields in between that are not set here, such as the mini-stream cutoff, keep their
    // values.
    uint8_t fields[kHdrFatIds + 4 * kHeaderFatIds - kHdrFatCount];
    auto put = [&fields](int offset, int32_t v) {
        Put32(fields + (offset - kHdrFatCount), static_cast<uint32_t>(v));
    };
    if (!FileReadAt(f, kHdrFatCount, fields, sizeof fields)) return false;
    put(kHdrFatCount, static_cast<int32_t>(list.size()));
    put(kHdrDirStart, f.dir_start);
    put(kHdrMiniFatStart, kEndOfChain);
    put(kHdrMiniFatCount, 0);
    put(kHdrDifatStart, difat_first);
    put(kHdrDifatCount, difat_count);
    for (int i = 0; i < kHeaderFatIds; ++i)
        put(kHdrFatIds + 4 * i, static_cast<size_t>(i) < list.size() ? list[i] : kFreeSector);
    return FileWriteAt(f, kHdrFatCount, fields, sizeof fields);
}

}  // namespace

// Takes the lowest free slot and returns its number, or -1 after telling on_error. The slot is
// marked in use only at the very end, so a failed open leaves it free.
int CfbOpen(const char* path, int mode, int value, CfbErrorFn on_error) {
    LibraryState& state = Library();
    int number = -1;
    for (int i = 0; i < kCfbFiles && number < 0; ++i) {
        if (!state.files[i].in_use) number = i;
    }
    if (number < 0) {
        if (on_error != nullptr) on_error(5);
        return -1;
    }
    FileRecord& f = state.files[number];
    f = FileRecord{};
    f.on_error = on_error;
    // Stays 5 for a null path or an unknown mode, when neither opener runs.
    int code = 5;
    if (path != nullptr && mode == kCfbModeRead) code = OpenRead(f, path);
    if (path != nullptr && mode == kCfbModeCreate) code = OpenCreate(f, path);
    if (code != 0) {
        FatRelease(f);
        if (f.cache >= 0) pvx::CacheClose(f.cache);
        f = FileRecord{};
        if (on_error != nullptr) {
            // A bad signature or FAT count is reported twice, as 9 and then as the general 5.
            if (code == 9) on_error(9);
            on_error(5);
        }
        return -1;
    }
    f.fat.initialised = true;
    f.mode = mode;
    f.value = value;
    f.in_use = true;
    return number;
}

int CfbClose(int file) {
    if (file < 0 || file >= kCfbFiles) return 0;
    FileRecord& f = Library().files[file];
    if (!f.in_use) return 0;
    // Streams go first: closing one may pad it and write its directory entry, which can append
    // sectors and change the FAT that FinishCreated then completes.
    for (int i = 0; i < kCfbStreams; ++i) {
        if (f.streams[i].in_use) CfbCloseStream(file, i);
    }
    bool good = f.mode != kCfbModeCreate || FinishCreated(f);
    FatRelease(f);
    // The last page goes to disk here; a file that cannot be finished is reported.
    good = pvx::CacheClose(f.cache) == 0 && good;
    // Copied out because the record is cleared before the call. The return value is 0 either way,
    // so this callback is the only sign of a failed close.
    CfbErrorFn on_error = f.on_error;
    f = FileRecord{};
    if (!good && on_error != nullptr) on_error(5);
    return 0;
}

}  // namespace cfb
