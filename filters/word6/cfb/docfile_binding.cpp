// The binding of the compound-file library to the paged cache: a stream of the run's one
// output (or input) compound file seen as a table cache whose six file callbacks are the
// library's stream operations. The cache opens the stream for each page transfer and closes
// it again, so every page reaches the file as soon as it leaves the cache.
#include "pvx/cache.h"
#include "pvx/run.h"
#include "write_state.h"

namespace cfb {
namespace {

struct Docfiles {
    int output = -1;
    int input = -1;
};

Docfiles& Files() {
    static pvx::PerRun<Docfiles> files;
    return files.Get();
}

template <int Docfiles::*Which>
struct StreamCalls {
    static pvx::FileHandle Open(const char* name, int mode, int flag) {
        return CfbOpenStream(Files().*Which, name, mode, flag);
    }
    static int32_t Close(pvx::FileHandle stream) { return CfbCloseStream(Files().*Which, stream); }
    static int32_t Read(pvx::FileHandle stream, void* buffer, int32_t count) {
        return CfbRead(Files().*Which, stream, buffer, count);
    }
    static int32_t Write(pvx::FileHandle stream, const void* buffer, int32_t count) {
        return CfbWrite(Files().*Which, stream, buffer, count);
    }
    static int32_t Seek(pvx::FileHandle stream, int32_t offset, int32_t origin) {
        return CfbSeek(Files().*Which, stream, offset, origin);
    }
    // Every stream name "exists": the library decides when it opens it.
    static int Exists(const char* /*name*/) { return 0; }
    static const pvx::CacheCallbacks& Table() {
        static const pvx::CacheCallbacks table{Open, Close, Read, Write, Seek, Exists};
        return table;
    }
};

using OutputCalls = StreamCalls<&Docfiles::output>;
using InputCalls = StreamCalls<&Docfiles::input>;

}  // namespace

int OpenOutputDocfile(const char* path, CfbErrorFn on_error) {
    Files().output = CfbOpen(path, kCfbModeCreate, 0, on_error);
    return Files().output;
}

int OpenDocfileStreamCached(const char* name, int32_t page_size) {
    return pvx::CacheOpen(name, page_size, pvx::kCacheCreate, OutputCalls::Table());
}

int32_t DocStreamSize(int handle) {
    return pvx::CacheSize(handle);
}

int32_t DocStreamSeek(int handle, int32_t position) {
    return pvx::CacheSeek(handle, position);
}

int32_t DocStreamTell(int handle) {
    return pvx::CacheTell(handle);
}

int32_t DocStreamWrite(int handle, const void* buffer, int32_t count) {
    return pvx::CacheWrite(handle, buffer, count);
}

int DocStreamClose(int handle) {
    return pvx::CacheClose(handle);
}

int CloseOutputDocfile() {
    int file = Files().output;
    Files().output = -1;
    return CfbClose(file);
}

int OpenInputDocfile(const char* path, CfbErrorFn on_error) {
    Files().input = CfbOpen(path, kCfbModeRead, 0, on_error);
    return Files().input;
}

int OpenDocfileStreamCachedRead(const char* name, int32_t page_size) {
    return pvx::CacheOpen(name, page_size, pvx::kCacheRead, InputCalls::Table());
}

int32_t DocStreamRead(int handle, void* buffer, int32_t count) {
    return pvx::CacheRead(handle, buffer, count);
}

int DocStreamGetByte(int handle) {
    if (pvx::CacheTell(handle) >= pvx::CacheSize(handle)) return -1;
    uint8_t byte = 0;
    return pvx::CacheRead(handle, &byte, 1) == 1 ? byte : -1;
}

int CloseInputDocfile() {
    int file = Files().input;
    Files().input = -1;
    return CfbClose(file);
}

}  // namespace cfb
