// Plain files behind small integer handles.
//
// The filters hand file handles around as signed 32-bit numbers and tell kinds of handle
// apart by their value (host-served files use 0-24, the streamed intermediate uses 999), so
// platform handles start well above both.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr int32_t kFileHandleBase = 4096;

enum class CreateKind {
    Truncate,   // create or truncate a document or work file
    Exclusive,  // a fresh private temporary: fails when the name exists or is a link
};

// Each returns a handle, or -1 when the file cannot be opened.
int32_t lopen_read(const char* name);
// no_follow refuses a name that is a symbolic link (for reopening our own temporaries).
int32_t lopen_readwrite(const char* name, bool no_follow = false);
int32_t lcreat(const char* name, CreateKind kind);
// The handle for a descriptor opened elsewhere in the platform layer (closed on failure).
int32_t AdoptFd(int fd);

// Transfers loop until the whole count has moved or the file ends. lread returns the bytes
// read (0 at the end) or -1; lwrite returns the bytes written, 0 when nothing could be stored
// because the disk is full, or -1 on another error.
int32_t lread(int32_t handle, void* buffer, int32_t count);
int32_t lwrite(int32_t handle, const void* buffer, int32_t count);
// origin 0 start, 1 current, 2 end; the new position, or -1.
int64_t llseek(int32_t handle, int64_t offset, int32_t origin);
int32_t lclose(int32_t handle);

bool FileExists(const char* name);
// The size of an existing regular file, or -1.
int64_t FileSize(const char* name);
bool DeleteFile(const char* name);
bool MoveFile(const char* from, const char* to);

}  // namespace plat
