// The compound-file library's records: two files, sixteen streams each, one set per run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cfb_format.h"
#include "cfb_write.h"

namespace cfb::detail {

// The sectors of one chain in order, kept as runs of sectors that follow one another in the
// file: the k-th sector is one lookup, and a stream written in one go is a handful of runs.
class SectorList {
  public:
    int64_t Count() const { return count_; }
    // The k-th sector, or -1 past the end.
    int32_t At(int64_t k) const;
    int32_t Last() const { return count_ == 0 ? -1 : At(count_ - 1); }
    void Append(int32_t sector);
    // The sectors from the k-th on that lie one behind the other in the file (0 past the end).
    int64_t FollowingFrom(int64_t k) const;

  private:
    struct Run {
        int64_t begin;  // the index of its first sector in the chain
        int32_t first;  // that sector
        int64_t length;
    };
    const Run* RunOf(int64_t k) const;
    std::vector<Run> runs_;
    int64_t count_ = 0;
};

struct FatRecord {
    bool initialised = false;
    int mode = 0;
    // Read mode: a copy of the whole FAT in a table cache.
    int copy = -1;
    std::string copy_name;
    int32_t mini_fat_start = kEndOfChain;
    int32_t mini_fat_count = 0;
    // The FAT sectors in order; grows as the file does.
    std::vector<int32_t> list;
    // Create mode: the FAT sector being changed, by its place in the list, held until another
    // one is needed or the file is closed.
    int64_t held = -1;
    bool held_dirty = false;
    uint8_t held_bytes[kSectorSize] = {};
};

struct StreamRecord {
    bool in_use = false;
    int64_t position = 0;
    int mode = 0;
    int value = 0;
    int64_t entry_position = 0;         // the directory entry's byte offset in the file
    uint8_t name[kEntNameLength] = {};  // the entry's 32 name units
    int32_t start = kEndOfChain;
    int64_t size = 0;
};

struct FileRecord {
    bool in_use = false;
    CfbErrorFn on_error = nullptr;
    int mode = 0;
    int value = 0;
    int cache = -1;  // the paged cache over the compound file
    int32_t dir_start = kFreeSector;
    FatRecord fat;
    StreamRecord streams[kCfbStreams];
    // The chains known so far by their first sector: every stream's and the directory's.
    std::map<int32_t, SectorList> chains;
    int64_t sectors = 0;  // sectors the file holds
};

struct LibraryState {
    FileRecord files[kCfbFiles];
};

LibraryState& Library();

// The file or stream, or null after error 5 (a number outside 0 and 1 gives null without).
FileRecord* FileIn(int file);
StreamRecord* StreamIn(FileRecord& f, int stream);
// Reports code through the file's callback; returns -1.
int Fail(const FileRecord& f, int code);

// Bytes of the compound file through its cache. false (after error 5) when they cannot be
// moved; reads past the end of a file being read give 0 bytes.
bool FileReadAt(FileRecord& f, int64_t offset, void* buffer, int32_t count);
bool FileWriteAt(FileRecord& f, int64_t offset, const void* buffer, int32_t count);
// Appends a sector of fill bytes; its number, or -1 after error 5.
int32_t AppendSector(FileRecord& f, uint8_t fill);
// The FAT's value for sector s, -1 when it has none.
int32_t FatGet(FileRecord& f, int32_t s);
// Sets the FAT's value for sector s (create mode), adding FAT sectors as needed. false after
// error 5.
bool FatSet(FileRecord& f, int32_t s, int32_t value);
// Writes the FAT sector held back into the file. false after error 5.
bool FatFlush(FileRecord& f);
// Read mode: the FAT list and its copy. 0, or the code of the failure.
int FatLoad(FileRecord& f, const uint8_t* header);
void FatRelease(FileRecord& f);

// The chain from start, as known or walked through the FAT.
SectorList& ChainOf(FileRecord& f, int32_t start);

// Whether the stream is read from the mini-stream: below 4096 bytes in a file being read, in
// a run into the intermediate format (every run of the writer reads through sectors).
bool ThroughMiniStream(const FileRecord& f, const StreamRecord& s);

// The byte offset of directory entry index, or -1 when the directory has no such entry.
int64_t EntryPosition(FileRecord& f, int64_t index);

}  // namespace cfb::detail
