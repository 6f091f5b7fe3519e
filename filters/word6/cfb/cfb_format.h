// The layout of the compound files (OLE2 structured storage) this system reads and writes, as
// both compound-file libraries use it: 512-byte sectors behind a 512-byte header, 128-byte
// directory entries, 64-byte mini-sectors for streams below 4096 bytes. Every number in the
// file is little-endian.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cfb {

inline constexpr int kSectorSize = 512;
inline constexpr int kHeaderSize = 512;
inline constexpr int kEntrySize = 128;
inline constexpr int kEntriesPerSector = kSectorSize / kEntrySize;
inline constexpr int kMiniSectorSize = 64;
inline constexpr int kMiniPerSector = kSectorSize / kMiniSectorSize;
inline constexpr int64_t kMiniStreamCutoff = 4096;
// Sector numbers held by one FAT, mini-FAT or DIFAT sector.
inline constexpr int kIdsPerSector = kSectorSize / 4;
inline constexpr int kHeaderFatIds = 109;
// A DIFAT sector: 127 FAT sector numbers, then the number of the next DIFAT sector.
inline constexpr int kDifatIdsPerSector = kIdsPerSector - 1;

// Chain values.
inline constexpr int32_t kFreeSector = -1;
inline constexpr int32_t kEndOfChain = -2;
inline constexpr int32_t kFatSectorMark = -3;
inline constexpr int32_t kDifatSectorMark = -4;
// No sibling or child in a directory entry.
inline constexpr int32_t kNoEntry = -1;

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Header fields (offsets in the file).
inline constexpr int kHdrVersion = 24;    // minor 0x3B, major 3
inline constexpr int kHdrByteOrder = 28;  // FFFE, then the sector shift 9
inline constexpr int kHdrMiniShift = 32;
inline constexpr int kHdrFatCount = 44;
inline constexpr int kHdrDirStart = 48;
inline constexpr int kHdrMiniCutoff = 56;
inline constexpr int kHdrMiniFatStart = 60;
inline constexpr int kHdrMiniFatCount = 64;
inline constexpr int kHdrDifatStart = 68;
inline constexpr int kHdrDifatCount = 72;
inline constexpr int kHdrFatIds = 76;

// Directory entry fields (offsets in the 128-byte entry).
inline constexpr int kEntName = 0;  // 32 16-bit units, the name ended by a zero unit
inline constexpr int kEntNameUnits = 32;
inline constexpr int kEntNameLength = 64;  // bytes, the zero unit included
inline constexpr int kEntType = 66;
inline constexpr int kEntColour = 67;
inline constexpr int kEntLeft = 68;
inline constexpr int kEntRight = 72;
inline constexpr int kEntChild = 76;
inline constexpr int kEntStart = 116;
inline constexpr int kEntSize = 120;

inline constexpr int kTypeEmpty = 0;
inline constexpr int kTypeStorage = 1;
inline constexpr int kTypeStream = 2;
inline constexpr int kTypeRoot = 5;

inline constexpr char kRootName[] = "Root Entry";

inline uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline int32_t GetId(const uint8_t* p) {
    return static_cast<int32_t>(Get32(p));
}
inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The file offset of sector s.
inline int64_t SectorOffset(int64_t s) {
    return (s + 1) * kSectorSize;
}

// The sectors of a file of that size: every 512 bytes behind the header, a part at the end
// counted as one.
inline int64_t SectorsInFile(int64_t file_size) {
    return file_size <= kHeaderSize ? 0 : (file_size - kHeaderSize + kSectorSize - 1) / kSectorSize;
}

// Whether s names a sector that lies in a file of `sectors` sectors.
inline bool SectorInFile(int64_t s, int64_t sectors) {
    return s >= 0 && s < sectors;
}

// The number of units of an entry's name before its zero unit, or -1 when none of its 32 units
// is zero (such a name matches nothing).
int NameUnits(const uint8_t* entry);

// Whether a name (bytes up to NUL) equals the entry's name unit for unit, each byte compared
// as an unsigned value with the whole 16-bit unit, through the terminating zero.
bool NameEquals(const uint8_t* entry, const char* name);

// The same, comparing only the low byte of each unit (the compound-file library's lookup).
bool NameEqualsLowBytes(const uint8_t* entry, const char* name);

// Follows a chain from `start`, `steps` links through next(sector) -> sector. Ends early (-1)
// at a chain marker or a number outside the area's `sectors`, and never takes more than that
// many steps, so a chain that loops ends like a broken one. The sector reached, or -1.
template <typename Next>
int32_t ChainStep(int32_t start, int64_t steps, int64_t sectors, Next&& next) {
    if (!SectorInFile(start, sectors) || steps >= sectors) return -1;
    int32_t s = start;
    for (int64_t i = 0; i < steps; ++i) {
        s = next(s);
        if (!SectorInFile(s, sectors)) return -1;
    }
    return s;
}

// Calls visit(sector) for the sectors of the chain from start in order, at most `limit` of
// them; ends at a chain marker or a number outside the area's `sectors`, and after as many
// sectors as the area has, so a chain that loops ends like a broken one. visit may return
// false to stop. The number of sectors visited.
template <typename Next, typename Visit>
int64_t WalkChain(int32_t start, int64_t limit, int64_t sectors, Next&& next, Visit&& visit) {
    int64_t count = 0;
    int32_t s = start;
    while (count < limit && count < sectors && SectorInFile(s, sectors)) {
        if (!visit(s)) break;
        ++count;
        if (count < limit && count < sectors) s = next(s);
    }
    return count;
}

// The FAT sector list of a file: the header's 109 numbers, then those of the DIFAT chain, 127 a
// sector. `list` has room for `count` numbers and is filled with -1 first. The DIFAT walk ends
// at a chain marker, a sector outside the file, one already read, a sector that cannot be read
// (read_sector(s, buffer) -> false) or a full list.
template <typename ReadSector>
void LoadFatSectorList(const uint8_t* header, int32_t* list, int64_t count, int64_t sectors,
                       ReadSector&& read_sector) {
    for (int64_t i = 0; i < count; ++i)
        list[i] = kFreeSector;
    int64_t filled = 0;
    for (; filled < count && filled < kHeaderFatIds; ++filled)
        list[filled] = GetId(header + kHdrFatIds + 4 * filled);
    int32_t difat = GetId(header + kHdrDifatStart);
    // Each DIFAT sector fills 127 more entries, so a list of count entries needs at most this
    // many of them.
    const int64_t most = (count - filled + kDifatIdsPerSector - 1) / kDifatIdsPerSector;
    std::vector<int32_t> read;
    uint8_t sector[kSectorSize];
    while (filled < count && SectorInFile(difat, sectors) &&
           static_cast<int64_t>(read.size()) < most) {
        if (std::find(read.begin(), read.end(), difat) != read.end()) break;
        if (!read_sector(difat, sector)) break;
        read.push_back(difat);
        for (int i = 0; i < kDifatIdsPerSector && filled < count; ++i)
            list[filled++] = GetId(sector + 4 * i);
        difat = GetId(sector + 4 * kDifatIdsPerSector);
    }
}

}  // namespace cfb
