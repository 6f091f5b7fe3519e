// The paged file cache.
//
// The pool lives in memory of its own, not in run memory: the end of a run frees run memory
// wholesale, and a slot left open by a run that ended early must not point into freed
// blocks. A later CacheInit replaces such a pool. Names are copied for the same reason.
//
// Pages are not aligned: a page starts where the access that needed it starts. Every
// transfer opens the file with tag 1, seeks, moves one page and closes it again; a failed
// transfer closes the file before it reports, so a callback that ends the run leaves no
// handle behind.
#include "pvx/cache.h"

#include <climits>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace pvx {
namespace {

// The cache keeps 32-bit positions: a file it cannot address past 2 GiB reads as failed.
int32_t SeekWithin2GiB(FileHandle handle, int32_t offset, int32_t origin) {
    int64_t at = FileSeek(handle, offset, origin);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

constexpr int kTransferTag = 1;

struct CacheSlot {
    bool used = false;
    std::string name;
    int32_t size = 0;
    int32_t position = 0;
    int32_t page_start = 0;
    int32_t page_size = 0;
    int mode = 0;
    bool dirty = false;
    std::unique_ptr<uint8_t[]> page;
    CacheCallbacks io;
};

struct CachePool {
    std::unique_ptr<CacheSlot[]> slots;
    int count = 0;
    CacheErrorFn on_error = nullptr;
};

CachePool g_pool;

// Reports a failure; returns -1 for callers whose callback came back (or that have none).
int Fail(int code) {
    if (g_pool.on_error != nullptr) g_pool.on_error(code);
    return -1;
}

CacheSlot* InUse(int slot) {
    if (slot < 0 || slot >= g_pool.count) return nullptr;
    CacheSlot& s = g_pool.slots[static_cast<size_t>(slot)];
    return s.used ? &s : nullptr;
}

CacheCallbacks WithDefaults(const CacheCallbacks& given) {
    CacheCallbacks io = given;
    if (io.open == nullptr) io.open = FileOpenTracked;
    if (io.close == nullptr) io.close = FileClose;
    if (io.read == nullptr) io.read = FileRead;
    if (io.write == nullptr) io.write = FileWrite;
    if (io.seek == nullptr) io.seek = SeekWithin2GiB;
    if (io.exists == nullptr) io.exists = FileMissing;
    return io;
}

// The file of one transfer. Closed at the end of the transfer (Close) or, when the transfer
// fails, before the failure is reported (Abandon).
class TransferFile {
  public:
    TransferFile(const CacheSlot& s, int mode)
        : s_(s), h_(s.io.open(s.name.c_str(), mode, kTransferTag)) {}
    ~TransferFile() { Abandon(); }
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    bool open() const { return h_ >= 0; }
    FileHandle handle() const { return h_; }
    bool SeekTo(int32_t position) { return s_.io.seek(h_, position, 0) == position; }
    void Abandon() {
        if (h_ >= 0) s_.io.close(h_);
        h_ = kNoFile;
    }
    // 0, or the failure reported.
    int Close() {
        FileHandle h = h_;
        h_ = kNoFile;
        return s_.io.close(h) == 0 ? 0 : Fail(kCacheErrorFile);
    }
    int Failed() {
        Abandon();
        return Fail(kCacheErrorFile);
    }

  private:
    const CacheSlot& s_;
    FileHandle h_;
};

// The page's bytes that belong to the file: up to the size.
int32_t PageBytes(const CacheSlot& s) {
    return std::clamp(s.size - s.page_start, 0, s.page_size);
}

int Flush(CacheSlot& s) {
    if (s.size == 0) return 0;
    TransferFile f(s, kCacheUpdate);
    if (!f.open() || !f.SeekTo(s.page_start)) return f.Failed();
    int32_t bytes = PageBytes(s);
    if (s.io.write(f.handle(), s.page.get(), bytes) != bytes) return f.Failed();
    s.dirty = false;
    return f.Close();
}

// Reads the page at position; bytes the file does not have read as 0.
int Load(CacheSlot& s, int32_t position) {
    if (s.size == 0 || position >= s.size) return 0;
    TransferFile f(s, kCacheRead);
    if (!f.open() || !f.SeekTo(position)) return f.Failed();
    int32_t n = s.io.read(f.handle(), s.page.get(), s.page_size);
    if (n < 0 || n > s.page_size) return f.Failed();
    std::memset(s.page.get() + n, 0, static_cast<size_t>(s.page_size - n));
    s.page_start = position;
    return f.Close();
}

// Brings the page to the piece [position, position + length) unless it already holds it.
// The page must also reach past the piece's end, so a piece that ends exactly at the page's
// end moves the page too.
int Reach(CacheSlot& s, int32_t length) {
    int64_t end = int64_t{s.position} + length;
    int64_t page_end = int64_t{s.page_start} + s.page_size;
    if (s.position >= s.page_start && end < page_end) return 0;
    if (s.dirty && s.mode != kCacheRead && Flush(s) != 0) return -1;
    if (Load(s, s.position) != 0) return -1;
    // Load leaves the page where it was only for a position past the size.
    if (s.position < s.page_start || end > int64_t{s.page_start} + s.page_size) {
        return Fail(kCacheErrorFile);
    }
    return 0;
}

int FreeSlot() {
    for (int i = 0; i < g_pool.count; ++i) {
        if (!g_pool.slots[static_cast<size_t>(i)].used) return i;
    }
    return -1;
}

int OpenModeOf(int mode) {
    return mode == kCacheRead || mode == kCacheCreate || mode == kCacheUpdate ? mode : -1;
}

}  // namespace

int CacheInit(int count, CacheErrorFn on_error) {
    g_pool = CachePool{};
    g_pool.on_error = on_error;
    if (count < 0 || count > kCacheMaxSlots) return Fail(kCacheErrorFile);
    g_pool.slots.reset(new (std::nothrow) CacheSlot[static_cast<size_t>(count)]);
    if (g_pool.slots == nullptr) return Fail(kCacheErrorMemory);
    g_pool.count = count;
    return 0;
}

int CacheOpen(const char* name, int32_t page_size, int mode, const CacheCallbacks& callbacks) {
    int slot = FreeSlot();
    if (slot < 0 || name == nullptr || page_size <= 0 || page_size > kCacheMaxPage ||
        OpenModeOf(mode) < 0) {
        return Fail(kCacheErrorFile);
    }
    // Built aside and put into the pool only when complete, so a failure leaves the slot free.
    CacheSlot s;
    s.name = name;
    s.io = WithDefaults(callbacks);
    s.mode = mode;
    s.page_size = page_size;
    if (mode == kCacheRead && s.io.exists(name) != 0) return Fail(kCacheErrorFile);
    TransferFile f(s, mode);
    if (!f.open()) return f.Failed();
    s.page.reset(new (std::nothrow) uint8_t[static_cast<size_t>(page_size)]());
    if (s.page == nullptr) {
        f.Abandon();
        return Fail(kCacheErrorMemory);
    }
    s.size = s.io.seek(f.handle(), 0, 2);
    if (s.size < 0 || !f.SeekTo(0)) return f.Failed();
    if (s.size > 0) {
        int32_t n = s.io.read(f.handle(), s.page.get(), page_size);
        if (n <= 0 || n > page_size) return f.Failed();
    }
    if (f.Close() != 0) return -1;
    s.used = true;
    g_pool.slots[static_cast<size_t>(slot)] = std::move(s);
    return slot;
}

int32_t CacheSize(int slot) {
    const CacheSlot* s = InUse(slot);
    if (s == nullptr) {
        Fail(kCacheErrorFile);
        return 0;
    }
    return s->size;
}

int32_t CacheTell(int slot) {
    const CacheSlot* s = InUse(slot);
    if (s == nullptr) {
        Fail(kCacheErrorFile);
        return 0;
    }
    return s->position;
}

int32_t CacheSeek(int slot, int32_t position) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr || position < 0 || position > s->size) {
        Fail(kCacheErrorFile);
        return 0;
    }
    s->position = position;
    return position;
}

int32_t CacheRead(int slot, void* buffer, int32_t count) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr || count < 0 || (buffer == nullptr && count > 0)) {
        return Fail(kCacheErrorFile);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (total < count) {
        int32_t piece = std::min(count - total, s->page_size);
        if (int64_t{s->position} + piece > s->size) return Fail(kCacheErrorFile);
        if (Reach(*s, piece) != 0) return -1;
        std::memcpy(out + total, s->page.get() + (s->position - s->page_start),
                    static_cast<size_t>(piece));
        s->position += piece;
        total += piece;
    }
    return total;
}

int32_t CacheWrite(int slot, const void* buffer, int32_t count) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr || s->mode == kCacheRead || count < 0 || (buffer == nullptr && count > 0)) {
        return Fail(kCacheErrorFile);
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t total = 0;
    while (total < count) {
        int32_t piece = std::min(count - total, s->page_size);
        int64_t end = int64_t{s->position} + piece;
        if (end > INT32_MAX) return Fail(kCacheErrorFile);
        if (end > s->size) s->size = static_cast<int32_t>(end);
        if (Reach(*s, piece) != 0) return -1;
        std::memcpy(s->page.get() + (s->position - s->page_start), in + total,
                    static_cast<size_t>(piece));
        s->dirty = true;
        s->position += piece;
        total += piece;
    }
    return total;
}

int CachePageFlush(int slot) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr) return Fail(kCacheErrorFile);
    // A read-only slot never holds changes, and its file may not be writable.
    if (s->mode == kCacheRead) return 0;
    return Flush(*s);
}

int CachePageLoad(int slot, int32_t position) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr || position < 0) return Fail(kCacheErrorFile);
    // Changes are written back first: moving the page must not drop them.
    if (s->dirty && s->mode != kCacheRead && Flush(*s) != 0) return -1;
    return Load(*s, position);
}

int CacheClose(int slot) {
    CacheSlot* s = InUse(slot);
    if (s == nullptr) return Fail(kCacheErrorFile);
    int result = s->dirty && s->mode != kCacheRead ? Flush(*s) : 0;
    // The slot is freed even when the write-back failed: the caller has given it up.
    *s = CacheSlot{};
    return result;
}

int CacheCloseAll() {
    for (int i = 0; i < g_pool.count; ++i) {
        if (g_pool.slots[static_cast<size_t>(i)].used) CacheClose(i);
    }
    g_pool = CachePool{};
    return 0;
}

}  // namespace pvx
