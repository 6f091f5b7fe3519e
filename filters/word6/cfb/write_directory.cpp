// Directory entries and the opening and closing of streams in the compound-file library.
#include <algorithm>
#include <cstring>
#include <exception>

#include "write_state.h"

namespace cfb {

using namespace detail;

namespace {

// Names that fit an entry: 31 characters and the zero unit in its 32 units.
constexpr size_t kLongestName = kEntNameUnits - 1;

bool ReadEntryAt(FileRecord& f, int64_t position, uint8_t* entry) {
    return FileReadAt(f, position, entry, kEntrySize);
}

bool WriteEntryAt(FileRecord& f, int64_t position, const uint8_t* entry) {
    return FileWriteAt(f, position, entry, kEntrySize);
}

void EmptyEntry(uint8_t* entry) {
    std::memset(entry, 0, kEntrySize);
    Put32(entry + kEntLeft, static_cast<uint32_t>(kNoEntry));
    Put32(entry + kEntRight, static_cast<uint32_t>(kNoEntry));
    Put32(entry + kEntChild, static_cast<uint32_t>(kNoEntry));
}

void NamedEntry(uint8_t* entry, const char* name, int type, int32_t child, int32_t start) {
    EmptyEntry(entry);
    size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i)
        Put16(entry + kEntName + 2 * i, static_cast<unsigned char>(name[i]));
    Put16(entry + kEntNameLength, static_cast<uint32_t>(2 * length + 2));
    entry[kEntType] = static_cast<uint8_t>(type);
    Put32(entry + kEntChild, static_cast<uint32_t>(child));
    Put32(entry + kEntStart, static_cast<uint32_t>(start));
}

// The directory's first sector: the root entry, whose child is entry 1, and three empty
// entries. Without a mini-stream the root's start is -2.
bool CreateDirectory(FileRecord& f) {
    int32_t s = AppendSector(f, 0);
    if (s < 0 || !FatSet(f, s, kEndOfChain)) return false;
    f.dir_start = s;
    f.chains[s].Append(s);
    uint8_t sector[kSectorSize];
    NamedEntry(sector, kRootName, kTypeRoot, 1, kEndOfChain);
    for (int i = 1; i < kEntriesPerSector; ++i)
        EmptyEntry(sector + i * kEntrySize);
    return FileWriteAt(f, SectorOffset(s), sector, kSectorSize);
}

// Calls visit(position, entry) for each directory entry in order until it returns true; the
// position of that entry, or -1.
template <typename Visit>
int64_t ScanDirectory(FileRecord& f, Visit&& visit) {
    if (f.dir_start < 0) return -1;
    uint8_t entry[kEntrySize];
    for (int64_t i = 0;; ++i) {
        int64_t position = EntryPosition(f, i);
        if (position < 0 || !ReadEntryAt(f, position, entry)) return -1;
        if (visit(entry)) return position;
    }
}

// The first stream entry of that name (low bytes of its units compared), or -1.
int64_t FindStreamEntry(FileRecord& f, const char* name, uint8_t* found) {
    return ScanDirectory(f, [&](const uint8_t* entry) {
        if (entry[kEntType] != kTypeStream || !NameEqualsLowBytes(entry, name)) return false;
        std::memcpy(found, entry, kEntrySize);
        return true;
    });
}

bool OpenExisting(FileRecord& f, StreamRecord& s, const char* name) {
    uint8_t entry[kEntrySize];
    int64_t position = FindStreamEntry(f, name, entry);
    if (position < 0) return false;
    std::memcpy(s.name, entry + kEntName, sizeof s.name);
    s.start = GetId(entry + kEntStart);
    s.size = Get32(entry + kEntSize);
    s.entry_position = position;
    // A stream read through sectors holds what its chain holds, whatever the entry says.
    if (!ThroughMiniStream(f, s))
        s.size = std::min<int64_t>(s.size, ChainOf(f, s.start).Count() * kSectorSize);
    return true;
}

// A new stream: its entry in the first empty place of the directory (a new directory sector
// when there is none) and its first sector.
bool Create(FileRecord& f, StreamRecord& s, const char* name) {
    size_t length = std::strlen(name);
    if (f.fat.mode != kCfbModeCreate || length == 0 || length > kLongestName) return false;
    if (f.dir_start < 0 && !CreateDirectory(f)) return false;
    bool taken = ScanDirectory(
                     f, [&](const uint8_t* entry) { return NameEqualsLowBytes(entry, name); }) >= 0;
    if (taken) return false;
    int64_t position = ScanDirectory(f, [](const uint8_t* entry) { return Get16(entry) == 0; });
    if (position < 0) {
        SectorList& dir = ChainOf(f, f.dir_start);
        int32_t last = dir.Last();
        int32_t added = AppendSector(f, 0);
        if (added < 0 || !FatSet(f, last, added) || !FatSet(f, added, kEndOfChain)) return false;
        dir.Append(added);
        uint8_t sector[kSectorSize];
        for (int i = 0; i < kEntriesPerSector; ++i)
            EmptyEntry(sector + i * kEntrySize);
        if (!FileWriteAt(f, SectorOffset(added), sector, kSectorSize)) return false;
        position = SectorOffset(added);
    }
    int32_t first = AppendSector(f, 0);
    if (first < 0 || !FatSet(f, first, kEndOfChain)) return false;
    f.chains[first].Append(first);
    uint8_t entry[kEntrySize];
    NamedEntry(entry, name, kTypeStream, kNoEntry, first);
    if (!WriteEntryAt(f, position, entry)) return false;
    std::memcpy(s.name, entry + kEntName, sizeof s.name);
    s.start = first;
    s.size = 0;
    s.entry_position = position;
    return true;
}

}  // namespace

int CfbOpenStream(int file, const char* name, int mode, int value) {
    FileRecord* f = FileIn(file);
    if (f == nullptr) return -1;
    int number = -1;
    for (int i = 0; i < kCfbStreams && number < 0; ++i) {
        if (!f->streams[i].in_use) number = i;
    }
    if (number < 0 || name == nullptr) return Fail(*f, 5);
    StreamRecord& s = f->streams[number];
    s = StreamRecord{};
    bool opened = false;
    if (mode == kStreamOpen) opened = OpenExisting(*f, s, name);
    if (mode == kStreamCreate) opened = Create(*f, s, name);
    if (mode == kStreamOpenOrCreate) opened = OpenExisting(*f, s, name) || Create(*f, s, name);
    if (!opened) {
        s = StreamRecord{};
        return Fail(*f, 5);
    }
    s.mode = mode;
    s.value = value;
    s.position = 0;
    s.in_use = true;
    return number;
}

int CfbCloseStream(int file, int stream) {
    if (file < 0 || file >= kCfbFiles) return 0;
    FileRecord& f = Library().files[file];
    if (!f.in_use || stream < 0 || stream >= kCfbStreams || !f.streams[stream].in_use) {
        Fail(f, 5);
        return 0;
    }
    StreamRecord& s = f.streams[stream];
    // While the run is ending through its exit (the paged cache closes its stream as it
    // unwinds) nothing more is written: the file is removed anyway, and a failing write
    // could not be reported.
    bool unwinding = std::uncaught_exceptions() > 0;
    if (s.mode != kStreamOpen && f.fat.mode == kCfbModeCreate && !unwinding) {
        // Kept out of the mini-stream: a short stream is padded to 4096 bytes.
        if (s.size < kMiniStreamCutoff) {
            uint8_t pad[kMiniStreamCutoff];
            std::memset(pad, 0xCC, sizeof pad);
            s.position = s.size;
            CfbWrite(file, stream, pad, static_cast<int32_t>(kMiniStreamCutoff - s.size));
        }
        uint8_t entry[kEntrySize];
        if (ReadEntryAt(f, s.entry_position, entry)) {
            std::memcpy(entry + kEntName, s.name, sizeof s.name);
            Put32(entry + kEntStart, static_cast<uint32_t>(s.start));
            Put32(entry + kEntSize, static_cast<uint32_t>(s.size));
            WriteEntryAt(f, s.entry_position, entry);
        }
    }
    s = StreamRecord{};
    return 0;
}

}  // namespace cfb
