/*
 * Shares the state of a serial line between processes through a small mapped file beside the
 * line's path. Create makes the file and Open attaches to it; from then on the methods work on
 * atomics in the mapping, without locks or system calls. The change counter moves when the user
 * lines or the speed take a new value, so a watcher can compare counts instead of every field.
 */
#include "platform/serial_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::serial {

// Every process maps this same layout, so offsets are part of the format: 8 + 6 * 4 + 8 * 4 = 64
// bytes.
struct LineSignals::Block {
    char magic[8];
    std::atomic<uint32_t> user_lines;
    std::atomic<uint32_t> far_lines;
    std::atomic<uint32_t> speed;
    std::atomic<uint32_t> errors;
    std::atomic<uint32_t> changes;
    std::atomic<uint32_t> pending;
    uint32_t reserved[8];
};
static_assert(sizeof(LineSignals::Block) == 64);

namespace {

constexpr char kMagic[8] = {'V', 'L', 'L', 'I', 'N', 'E', 'S', '1'};

void* MapBlock(int fd) {
    void* map =
        ::mmap(nullptr, sizeof(LineSignals::Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : map;
}

}  // namespace

std::string LineSignals::FileFor(const std::string& path) {
    return path + ".lines";
}

std::unique_ptr<LineSignals> LineSignals::Create(const std::string& path, uint32_t far_lines) {
    const std::string file = FileFor(path);
    // O_EXCL makes this fail when the file exists, even one left behind by an earlier run.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    void* map = nullptr;
    // A new file is empty; touching a mapping of it would fault without this.
    if (::ftruncate(fd, sizeof(Block)) == 0) map = MapBlock(fd);
    ::close(fd);
    if (map == nullptr) {
        ::unlink(file.c_str());
        return nullptr;
    }
    auto* b = new (map) Block{};
    b->far_lines.store(far_lines);
    std::atomic_thread_fence(std::memory_order_release);
    // The magic goes in last: until it is there, Open turns the block away.
    std::memcpy(b->magic, kMagic, sizeof kMagic);
    return std::unique_ptr<LineSignals>(new LineSignals(b, file, true));
}

std::unique_ptr<LineSignals> LineSignals::Open(const std::string& path) {
    const std::string file = FileFor(path);
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* map = nullptr;
    // Only a block of our own user, whole: a short file would fault behind its end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size >= static_cast<off_t>(sizeof(Block)))
        map = MapBlock(fd);
    ::close(fd);
    if (map == nullptr) return nullptr;
    auto* b = static_cast<Block*>(map);
    // No object owns the mapping yet, so a refusal must unmap it here.
    if (std::memcmp(b->magic, kMagic, sizeof kMagic) != 0) {
        ::munmap(map, sizeof(Block));
        return nullptr;
    }
    return std::unique_ptr<LineSignals>(new LineSignals(b, file, false));
}

LineSignals::LineSignals(Block* block, std::string file, bool creator)
    : block_(block), file_(std::move(file)), creator_(creator) {}

LineSignals::~LineSignals() {
    // Unlinking takes away only the name; processes that have the block mapped keep using it.
    if (creator_) ::unlink(file_.c_str());
    ::munmap(block_, sizeof(Block));
}

uint32_t LineSignals::user_lines() const {
    return block_->user_lines.load(std::memory_order_acquire);
}

// Clear is applied before set, so a bit in both ends up set: old 3, set 4, clear 1 gives 6.
void LineSignals::SetUserLines(uint32_t set, uint32_t clear) {
    uint32_t old = block_->user_lines.load();
    // A failed exchange reloads old, so the new value is worked out again from what another
    // process just wrote.
    while (!block_->user_lines.compare_exchange_weak(old, (old & ~clear) | set)) {
    }
    // The count rises after the lines are stored, so whoever sees the new count also sees the new
    // lines.
    if (((old & ~clear) | set) != old) block_->changes.fetch_add(1);
}

uint32_t LineSignals::far_lines() const {
    return block_->far_lines.load(std::memory_order_acquire);
}

// Unlike SetUserLines this leaves the change counter alone.
void LineSignals::SetFarLines(uint32_t set, uint32_t clear) {
    uint32_t old = block_->far_lines.load();
    while (!block_->far_lines.compare_exchange_weak(old, (old & ~clear) | set)) {
    }
}

uint32_t LineSignals::speed() const {
    return block_->speed.load(std::memory_order_acquire);
}

void LineSignals::SetSpeed(uint32_t speed) {
    if (block_->speed.exchange(speed) != speed) block_->changes.fetch_add(1);
}

// Errors gather as bits; one posted twice before TakeErrors shows up once.
void LineSignals::PostErrors(uint32_t errors) {
    block_->errors.fetch_or(errors);
}

uint32_t LineSignals::TakeErrors() {
    // Reading and clearing in one step loses no error posted meanwhile: it is in this result or
    // waits for the next.
    return block_->errors.exchange(0);
}

uint32_t LineSignals::pending() const {
    return block_->pending.load(std::memory_order_acquire);
}

void LineSignals::SetPending(uint32_t bytes) {
    block_->pending.store(bytes, std::memory_order_release);
}

uint32_t LineSignals::changes() const {
    return block_->changes.load(std::memory_order_acquire);
}

}  // namespace plat::serial
