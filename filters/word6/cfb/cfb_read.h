// The compound-file reader: read-only, byte-by-byte access to the streams of an OLE2
// compound file, for the Word 6 reader (the document, "WordDocument", the picture streams
// below "ObjectPool") and the Excel reader (the "Book" stream as the run's input).
//
// Two file slots (0, 1) and 16 stream slots (0-15) serve one run; the first open of a run
// starts from free slots whatever the last run left. Every file access goes through the
// runtime's file layer. A stream of 4096 bytes or more keeps its sector chain in a table cache
// (a "PX" + six digits + ".TMP" file beside the intermediate file, in the runtime's paged
// cache, which the caller sets up), so memory stays bounded however long it is; a smaller one
// is read whole from the mini-stream.
//
// Errors go to the file's error callback with a code (1 the file cannot be opened, 5 no free
// slot or no chain cache, 8 no memory, 9 not a compound file or no such stream); the
// operation then returns -1. A callback that ends the run ends it with that code.
//
// Damaged files never make a read run away: every chain ends after as many steps as its area
// has sectors, at a sector outside the file, or at a marker, and the stream then ends early.
// Reads stop at the stream's size.
#pragma once

#include <cstdint>

namespace cfb {

using CfbErrorFn = void (*)(int code);

inline constexpr int kReadFileSlots = 2;
inline constexpr int kReadStreamSlots = 16;

// The file slot, or -1.
int CfbReadOpen(const char* path, CfbErrorFn on_error);
// The first stream of that name: the root storage's own when it has one, else the first in
// directory order, at any depth. The stream slot, or -1 (9 through the callback when there is
// none).
int CfbReadOpenStream(int file, const char* name);
// path: names each ended by a NUL, the list ended by an empty name, from the root storage
// down. The stream slot, or -1; a missing name or no free slot is not reported, only a lack
// of memory or of a chain cache (8).
int CfbReadFindStream(int file, const char* path);
// The next byte (0-255), or -1 at the end of the stream.
int CfbReadByte(int stream);
// Bytes stored, fewer than count at the end of the stream.
int CfbReadBytes(int stream, uint8_t* buffer, int count);
int64_t CfbReadTell(int stream);
// Moves to position; the next read gives -1 when it is not inside the stream. Returns the
// position given.
int64_t CfbReadSeek(int stream, int64_t position);
int64_t CfbReadSize(int stream);
int CfbReadCloseStream(int stream);
// Closes the file's streams that are still open, then the file. 0.
int CfbReadClose(int file);

// Opens the compound file and its stream of that name (through a paged cache of 10 slots it
// sets up) and makes the stream the run's input, so that InByte reads its bytes. The stream
// slot, or -1 with everything closed again; nothing is reported.
int CfbReadAttach(const char* path, const char* stream_name);
// Input from the intermediate file again; the attached stream and file closed, the paged
// cache released. The result of CacheCloseAll.
int CfbReadCloseAll();

// Directory entries as stored, for listings.
struct CfbEntry {
    uint16_t name[32];  // the units as stored
    int name_units;     // units before the zero unit, or -1 when there is none
    int type;           // 0 empty, 1 storage, 2 stream, 5 root; others as stored
    int32_t left, right, child;
    int32_t start;
    uint32_t size;
};
// The number of entries of the file's directory (four to each directory sector), or -1.
int CfbReadEntryCount(int file);
// Entry number index into entry: 0, or -1 when there is no such entry.
int CfbReadEntryAt(int file, int index, CfbEntry& entry);

}  // namespace cfb
