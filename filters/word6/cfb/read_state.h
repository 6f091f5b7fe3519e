// The compound-file reader's state: one set per run (a new run starts from free slots).
#pragma once

#include <cstdint>

#include "cfb_format.h"
#include "cfb_read.h"
#include "pvx/files.h"

namespace cfb::detail {

inline constexpr int kBlockCacheEntries = 4;
inline constexpr int kBlockSectors = 8;  // a block-cache entry holds 8 consecutive sectors
inline constexpr int kBlockBytes = kBlockSectors * kSectorSize;
inline constexpr int kChainPageIds = 512;  // sector numbers to each chain-cache page write

struct BlockCacheEntry {
    int32_t first = -1;  // the run's first sector (a multiple of 8), -1 none
    int32_t last = -1;
    int age = 0;  // 0 the newest, 3 the oldest
    uint8_t* bytes = nullptr;
};

// An incremental walk along one chain: where the last walk ended, so that a walk further
// along the same chain goes on from there.
struct WalkMark {
    int32_t start = -1;
    int64_t steps = 0;
    int32_t sector = -1;
};

struct ReadFile {
    pvx::FileHandle handle = pvx::kNoFile;  // -1: a free slot
    CfbErrorFn on_error = nullptr;
    int64_t size = 0;
    int64_t sectors = 0;  // sectors the file holds
    int32_t dir_start = -1;
    int32_t mini_fat_start = -1;
    int32_t mini_start = -1;  // the root entry's start: the mini-stream's first sector
    int64_t fat_count = 0;
    int32_t* fat_list = nullptr;  // fat_count numbers
    int dir_stream = -1;
    // The FAT sector held, by sector number, and its bytes.
    int32_t fat_held = -1;
    uint8_t* fat_bytes = nullptr;
    // The mini-FAT sector held, by sector number, and its bytes.
    int32_t mini_fat_held = -1;
    uint8_t* mini_fat_bytes = nullptr;
    WalkMark mini_fat_walk;
    WalkMark mini_stream_walk;
    BlockCacheEntry blocks[kBlockCacheEntries];
};

struct ReadStream {
    int owner = -1;  // the file slot; -1: a free slot
    int32_t start = -1;
    int64_t size = 0;
    // A small stream: the whole stream in 4096 bytes, and the position in it.
    uint8_t* small = nullptr;
    int64_t position = 0;
    // A large stream: its sector chain in a table cache, the block (sector) held.
    int chain_cache = -1;
    char* chain_name = nullptr;
    int64_t chain_count = 0;
    int64_t block_index = 0;
    int32_t block_pos = 0;    // position within the block, 0 to 512
    int32_t block_limit = 0;  // the stream's bytes in the block held
    int64_t block_held = -1;
    uint8_t* block = nullptr;
};

struct ReadState {
    ReadFile files[kReadFileSlots];
    ReadStream streams[kReadStreamSlots];
    int attached_file = -1;
    int attached_stream = -1;
};

ReadState& State();

// The file in slot, or null when the slot is out of range or free.
ReadFile* FileAt(int file);
ReadStream* StreamAt(int stream);

// Reports code through the file's callback (which may end the run); returns -1.
int Report(const ReadFile& f, int code);
int Report(CfbErrorFn on_error, int code);

// Bytes of the file at offset into buffer; bytes past the end read as 0. false when the file
// cannot be read there.
bool ReadAt(const ReadFile& f, int64_t offset, uint8_t* buffer, int count);
// Sector s (512 bytes) through the block cache. false when it cannot be read.
bool ReadSector(ReadFile& f, int32_t s, uint8_t* buffer);
// The FAT's value for sector s: the next sector of its chain, a marker, or -1 when s has no
// FAT entry.
int32_t NextSector(ReadFile& f, int32_t s);
// The sector `steps` links along the chain from start, or -1 when the chain ends first.
int32_t FatStep(ReadFile& f, int32_t start, int64_t steps);

// Directory entry index (128 bytes) through the directory stream. false when the directory
// has no such entry.
bool ReadEntry(ReadFile& f, int64_t index, uint8_t* entry);
int64_t EntryCount(const ReadFile& f);
// The entry of that name among the siblings of the tree from entry `first`, each visited once;
// -1 when none (or -2 when memory ran out, after the report).
int64_t FindSibling(ReadFile& f, int32_t first, const char* name);
// The first entry of that name in directory order, or -1.
int64_t FindInOrder(ReadFile& f, const char* name);

// A free stream slot, or -1.
int FreeStream();
// Opens a stream of the file in slot: below 4096 bytes loaded whole from the mini-stream
// (unless through_chain), else through its sector chain, the size cut to what the chain
// holds. 0, or the code of the failure (5 no chain cache, 8 no memory), the slot free again;
// nothing is reported.
int OpenStreamSlot(int file, int slot, int32_t start, int64_t size, bool through_chain);
void ReleaseStream(ReadStream& s);

}  // namespace cfb::detail
