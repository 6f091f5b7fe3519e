// The compound-file library of the Word 6 writer: opens an existing compound file (read mode)
// or creates one (create mode), and opens, creates, reads, writes, seeks and closes named
// streams in it. The file itself is reached through the runtime's paged cache (20480-byte
// pages), which the caller sets up.
//
// Streams created here never live in the mini-stream: one that stays below 4096 bytes is
// padded to 4096 bytes of 0xCC when it is closed. Sectors are only ever appended. A file
// whose FAT outgrows the header's 109 sector numbers gets DIFAT sectors when it is closed.
//
// Errors (a bad file or stream number, a bad seek, a failed open, a sector or FAT transfer
// that fails) call the file's error callback with 5; a file that is no compound file, in read
// mode, with 9 (then 5). Without a callback the operation returns -1.
#pragma once

#include <cstdint>

#include "pvx/cache.h"

namespace cfb {

using CfbErrorFn = void (*)(int code);

inline constexpr int kCfbFiles = 2;
inline constexpr int kCfbStreams = 16;
inline constexpr int32_t kCfbPageSize = 20480;

inline constexpr int kCfbModeRead = 1;
inline constexpr int kCfbModeCreate = 2;
// Stream modes: 1 open, 2 create, 3 open or create.
inline constexpr int kStreamOpen = 1;
inline constexpr int kStreamCreate = 2;
inline constexpr int kStreamOpenOrCreate = 3;

// The file number, or -1.
int CfbOpen(const char* path, int mode, int value, CfbErrorFn on_error);
// The stream number, or -1.
int CfbOpenStream(int file, const char* name, int mode, int value);
// origin 0 start, 1 current, 2 end; the new position, or -1. Never past the size.
int32_t CfbSeek(int file, int stream, int32_t offset, int origin);
// The position, or -1 when it is below 0 or beyond the size.
int32_t CfbSetPos(int file, int stream, int32_t position);
int32_t CfbTell(int file, int stream);
int32_t CfbSize(int file, int stream);
// Bytes read; 0 at or past the end.
int32_t CfbRead(int file, int stream, void* buffer, int32_t count);
// count, fewer when a sector transfer fails; -1 on a file opened for reading.
int32_t CfbWrite(int file, int stream, const void* buffer, int32_t count);
int CfbCloseStream(int file, int stream);
// Closes the file's open streams and the file; a created file gets its FAT, DIFAT and header
// written. 0.
int CfbClose(int file);

// The binding: one compound file per run, its streams seen as paged caches whose file
// callbacks are the stream operations above, so the writer's structures go out with ordinary
// cache writes, flushed page by page into the stream.
int OpenOutputDocfile(const char* path, CfbErrorFn on_error);
// A paged cache over the output file's stream of that name, created (mode 2); the cache
// handle, or -1.
int OpenDocfileStreamCached(const char* name, int32_t page_size);
int32_t DocStreamSize(int handle);
int32_t DocStreamSeek(int handle, int32_t position);
int32_t DocStreamTell(int handle);
int32_t DocStreamWrite(int handle, const void* buffer, int32_t count);
int DocStreamClose(int handle);
int CloseOutputDocfile();

// The same for reading an existing compound file (mode 1).
int OpenInputDocfile(const char* path, CfbErrorFn on_error);
int OpenDocfileStreamCachedRead(const char* name, int32_t page_size);
int32_t DocStreamRead(int handle, void* buffer, int32_t count);
// The next byte, or -1 once the position has reached the size.
int DocStreamGetByte(int handle);
int CloseInputDocfile();

}  // namespace cfb
