// Shared records in a page mapped below 4 GiB, one page per loaded library.
#include "shared_record.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "siphash.h"

namespace pvx::detail {
namespace {

constexpr uint64_t kMagic = 0x4B4C4250'58565056ULL;  // "VPVXPBLK"
constexpr size_t kPageSize = 4096;
constexpr uint64_t kLowLimit = uint64_t{1} << 32;

// One record; the layout is the same in every copy of this runtime, which is all that reads
// it. The check value covers everything but the live flag and the two ints.
struct RawRecord {
    uint64_t magic;
    uint32_t address;
    uint32_t kind;
    uint64_t serial;
    uint64_t callback;
    uint64_t check;
    uint32_t live;
    int32_t first;
    int32_t second;
    uint32_t reserved[3];
};
static_assert(sizeof(RawRecord) == 64);
constexpr size_t kSlots = kPageSize / sizeof(RawRecord);

// The key every copy of the runtime in this process derives alike: from the random bytes the
// kernel placed in the process's auxiliary vector, which no document or host option can
// learn or choose.
bool ProcessKey(SipKey& key) {
    static const auto derived = []() -> std::pair<bool, SipKey> {
        const auto* random = reinterpret_cast<const uint8_t*>(getauxval(AT_RANDOM));
        if (random == nullptr) return {false, SipKey{}};
        SipKey seed{0, 0};
        for (int i = 0; i < 8; ++i) {
            seed.k0 |= uint64_t{random[i]} << (8 * i);
            seed.k1 |= uint64_t{random[8 + i]} << (8 * i);
        }
        static constexpr uint8_t kLabel0[] = "pvx shared record key 0";
        static constexpr uint8_t kLabel1[] = "pvx shared record key 1";
        return {true, SipKey{SipHash24(seed, kLabel0, sizeof kLabel0),
                             SipHash24(seed, kLabel1, sizeof kLabel1)}};
    }();
    key = derived.second;
    return derived.first;
}

uint64_t CheckValue(const SipKey& key, const RawRecord& r) {
    uint8_t message[32];
    std::memcpy(message, &r.magic, 8);
    std::memcpy(message + 8, &r.address, 4);
    std::memcpy(message + 12, &r.kind, 4);
    std::memcpy(message + 16, &r.serial, 8);
    std::memcpy(message + 24, &r.callback, 8);
    return SipHash24(key, message, sizeof message);
}

bool Fits(void* p) {
    return p != MAP_FAILED && reinterpret_cast<uintptr_t>(p) + kPageSize <= kLowLimit;
}

void* MapLowPage() {
    constexpr int kProt = PROT_READ | PROT_WRITE;
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
    void* p = mmap(nullptr, kPageSize, kProt, kFlags | MAP_32BIT, -1, 0);
    if (Fits(p)) return p;
    if (p != MAP_FAILED) munmap(p, kPageSize);
#endif
    // Elsewhere ask for a low address; the kernel takes the hint when the place is free.
    for (uintptr_t hint = 0x10000000; hint < 0xF0000000; hint += 0x08000000) {
        void* q = mmap(reinterpret_cast<void*>(hint), kPageSize, kProt, kFlags, -1, 0);
        if (Fits(q)) return q;
        if (q != MAP_FAILED) munmap(q, kPageSize);
    }
    return nullptr;
}

class RecordPage {
  public:
    ~RecordPage() {
        if (page_ != nullptr) {
            std::memset(page_, 0, kPageSize);
            munmap(page_, kPageSize);
        }
    }

    RawRecord* Slots() {
        if (page_ == nullptr && !tried_) {
            tried_ = true;
            void* p = MapLowPage();
            if (p != nullptr) page_ = static_cast<RawRecord*>(p);
        }
        return page_;
    }

    // The slot at address when it lies in this page, else null.
    RawRecord* Own(uint32_t address) {
        if (page_ == nullptr) return nullptr;
        auto base = reinterpret_cast<uintptr_t>(page_);
        if (address < base || address >= base + kPageSize) return nullptr;
        if ((address - base) % sizeof(RawRecord) != 0) return nullptr;
        return page_ + (address - base) / sizeof(RawRecord);
    }

    uint64_t NextSerial() { return ++serial_; }

  private:
    RawRecord* page_ = nullptr;
    bool tried_ = false;
    uint64_t serial_ = 0;
};

RecordPage g_page;

// Reads size bytes at address into out, or answers false, without ever faulting: the kernel
// copies the bytes and reports an address that is not mapped readable.
bool ProbeRead(uintptr_t address, void* out, size_t size) {
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(size)) return true;
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
    // Where that call is refused, a pipe does the same: write() reports a bad address.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    bool ok =
        write(fds[1], reinterpret_cast<const void*>(address), size) == static_cast<ssize_t>(size) &&
        read(fds[0], out, size) == static_cast<ssize_t>(size);
    close(fds[0]);
    close(fds[1]);
    return ok;
}

// The live record of kind at address, copied into out; false for anything else.
bool Verify(uint32_t address, SharedRecordKind kind, RawRecord& out) {
    SipKey key;
    if (address == 0 || address % alignof(RawRecord) != 0 || !ProcessKey(key)) return false;
    if (!ProbeRead(address, &out, sizeof out)) return false;
    return out.magic == kMagic && out.address == address &&
           out.kind == static_cast<uint32_t>(kind) && out.live == 1 &&
           out.check == CheckValue(key, out);
}

}  // namespace

uint32_t SharedRecordCreate(SharedRecordKind kind, uintptr_t callback) {
    SipKey key;
    RawRecord* slots = g_page.Slots();
    if (slots == nullptr || !ProcessKey(key)) return 0;
    for (size_t i = 0; i < kSlots; ++i) {
        RawRecord& r = slots[i];
        if (r.live != 0) continue;
        r = RawRecord{};
        r.magic = kMagic;
        r.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&r));
        r.kind = static_cast<uint32_t>(kind);
        r.serial = g_page.NextSerial();
        r.callback = callback;
        r.check = CheckValue(key, r);
        r.live = 1;
        return r.address;
    }
    return 0;
}

void SharedRecordRelease(uint32_t address) {
    if (RawRecord* r = g_page.Own(address); r != nullptr) *r = RawRecord{};
}

bool SharedRecordRead(uint32_t address, SharedRecordKind kind, SharedRecordView& view) {
    RawRecord r;
    if (!Verify(address, kind, r)) return false;
    view.first = r.first;
    view.second = r.second;
    view.callback = static_cast<uintptr_t>(r.callback);
    return true;
}

bool SharedRecordWriteInts(uint32_t address, int32_t first, int32_t second) {
    RawRecord r;
    if (!Verify(address, SharedRecordKind::ParentBlock, r)) return false;
    // Verified: a live record in a page some copy of this runtime mapped read-write and keeps
    // mapped while the record is live.
    auto* target = reinterpret_cast<RawRecord*>(static_cast<uintptr_t>(address));
    target->first = first;
    target->second = second;
    return true;
}

void AddressText(uint32_t address, char text[9]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        unsigned byte = (address >> (8 * i)) & 0xFF;
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xF];
    }
    text[8] = '\0';
}

}  // namespace pvx::detail
