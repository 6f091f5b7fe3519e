// Streams over bytes in memory, and the host's IMalloc.
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapi/standin.h"
#include "objects.h"

namespace mapistub {

namespace {

// Serves a private copy of some bytes as an IStream, and the C heap as an IMalloc. Read, Write and
// CopyTo share one position, which Seek sets and which may lie beyond the end. ByteStream guards
// its bytes and position with one mutex per stream, while HeapMalloc has no state at all. Callers
// get both through the factory functions at the end, which report a failed allocation as
// MAPI_E_NOT_ENOUGH_MEMORY.
class ByteStream final : public Object<IStream> {
  public:
    ByteStream(const void* bytes, ULONG size)
        : bytes_(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead != nullptr) *pcbRead = 0;
        if (pv == nullptr && cb > 0) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> lock(mutex_);
        // Seek or a shrinking SetSize can leave the position past the end; without this test the
        // unsigned subtraction would wrap. At the end, Read returns S_OK with 0 bytes.
        const size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const size_t n = cb < left ? cb : left;
        if (n > 0) std::memcpy(pv, bytes_.data() + position_, n);
        position_ += n;
        if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr) *pcbWritten = 0;
        if (pv == nullptr && cb > 0) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> lock(mutex_);
        if (position_ + cb > 0x7FFFFFFFu) return MAPI_E_NOT_ENOUGH_MEMORY;
        // Grows only when the write passes the end; bytes after an overwritten stretch stay. With
        // 3 bytes and the position at 5, writing 2 resizes to 7, and bytes 3 and 4 become zero.
        if (bytes_.size() < position_ + cb) bytes_.resize(position_ + cb);
        if (cb > 0) std::memcpy(bytes_.data() + position_, pv, cb);
        position_ += cb;
        if (pcbWritten != nullptr) *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, ULONG origin, ULARGE_INTEGER* new_position) override {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<int64_t>(position_);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<int64_t>(bytes_.size());
        else if (origin != STREAM_SEEK_SET)
            return MAPI_E_INVALID_PARAMETER;
        // For example, 10 bytes, STREAM_SEEK_END and a move of -4 give position 6. A move of -20
        // gives -10, which is refused and leaves the position alone.
        const int64_t target = base + move.QuadPart;
        if (target < 0 || target > 0x7FFFFFFF) return MAPI_E_INVALID_PARAMETER;
        position_ = static_cast<size_t>(target);
        if (new_position != nullptr) new_position->QuadPart = position_;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > 0x7FFFFFFF) return MAPI_E_NOT_ENOUGH_MEMORY;
        std::lock_guard<std::mutex> lock(mutex_);
        // Growth is filled with zeros. The position does not move, even when the stream becomes
        // shorter than it.
        bytes_.resize(static_cast<size_t>(size.QuadPart));
        return S_OK;
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (target == nullptr) return MAPI_E_INVALID_PARAMETER;
        std::string chunk;
        {
            // The bytes are taken out under the lock, but the target is written after it is
            // released. Otherwise copying a stream to itself would lock the same mutex twice.
            std::lock_guard<std::mutex> lock(mutex_);
            const size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
            const size_t n = cb.QuadPart < left ? static_cast<size_t>(cb.QuadPart) : left;
            chunk.assign(bytes_.data() + position_, n);
            position_ += n;
        }
        ULONG done = 0;
        HRESULT r = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
        // The position has moved by the amount read even if the target took less or failed, so the
        // two counts can differ.
        if (read != nullptr) read->QuadPart = chunk.size();
        if (written != nullptr) written->QuadPart = done;
        return r;
    }
    // Writes change the bytes at once, so there is nothing left to commit.
    HRESULT Commit(ULONG) override { return S_OK; }
    HRESULT Revert() override { return MAPI_E_NO_SUPPORT; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, ULONG) override { return MAPI_E_NO_SUPPORT; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, ULONG) override {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT Stat(STATSTG* stat, ULONG) override {
        if (stat == nullptr) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> lock(mutex_);
        *stat = STATSTG{};
        // Only the size is filled in; the other fields stay zero.
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    HRESULT Clone(IStream** clone) override {
        if (clone != nullptr) *clone = nullptr;
        return MAPI_E_NO_SUPPORT;
    }

  protected:
    std::vector<IID> Interfaces() const override { return {IID_IUnknown, IID_IStream}; }

  private:
    std::mutex mutex_;
    std::string bytes_;
    size_t position_ = 0;
};

class HeapMalloc final : public Object<IMalloc> {
  public:
    // malloc may return null for size 0, which a caller would take for a lack of memory, so one
    // byte is asked for.
    void* Alloc(size_t cb) override { return std::malloc(cb == 0 ? 1 : cb); }
    void* Realloc(void* pv, size_t cb) override { return std::realloc(pv, cb == 0 ? 1 : cb); }
    void Free(void* pv) override { std::free(pv); }
    // The C heap offers no portable way to ask for a block's size or owner, so this and DidAlloc
    // answer -1, for unknown.
    size_t GetSize(void*) override { return static_cast<size_t>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

}  // namespace

HRESULT NewByteStream(const void* bytes, ULONG size, IStream** stream) {
    // Null bytes are accepted only with size 0, which gives an empty stream that can still be
    // written to.
    if (stream == nullptr || (bytes == nullptr && size > 0)) return MAPI_E_INVALID_PARAMETER;
    *stream = new (std::nothrow) ByteStream(bytes == nullptr ? "" : bytes, size);
    return *stream == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

HRESULT StreamOnBytes(const void* bytes, ULONG size, IStream** stream) {
    return NewByteStream(bytes, size, stream);
}

HRESULT MallocCreate(IMalloc** allocator) {
    if (allocator == nullptr) return MAPI_E_INVALID_PARAMETER;
    *allocator = new (std::nothrow) HeapMalloc();
    return *allocator == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace mapistub
