/*
 * Gives the processes of a namespace one shared block holding a mutex and a clock start.
 * AttachRegistry creates the block or opens one already there and keeps it in g_block;
 * RegistryLock and SharedClockOrigin then work through that pointer. The magic number is stored
 * with release order after the mutex is set up, and an opener reads it with acquire order before
 * it touches the mutex. Attaching must come first: without a block, RegistryLock is not held and
 * SharedClockOrigin hands back the proposal.
 */
#include "registry.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/process.h"
#include "platform/shared_block.h"
#include "platform/shared_sync.h"
#include "shared_names.h"

namespace vlcore {
namespace {

constexpr uint32_t kMagic = 0x4745524C;  // "LREG"
constexpr size_t kSize = 4096;

// Processes share these offsets, so the pads matter: 4 + 4 + 56 bytes put the mutex at 64.
struct Layout {
    std::atomic<uint32_t> magic;
    uint32_t version;
    uint8_t pad[56];
    pthread_mutex_t mutex;  // at 64
    uint8_t pad2[128 - 64 - sizeof(pthread_mutex_t)];
    uint64_t clock_hash;  // at 128
    int64_t clock_origin;
    uint32_t clock_set;
};
static_assert(sizeof(Layout) <= kSize);

std::mutex g_mutex;
std::unique_ptr<plat::SharedBlock> g_block;

Layout* Registry() {
    return g_block == nullptr ? nullptr : reinterpret_cast<Layout*>(g_block->data());
}

}  // namespace

bool AttachRegistry() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_block != nullptr) return true;
    const std::string name = RegistryObjectName();
    // Creating and opening alternate, because another process may win the creation or still be
    // filling the block in. The pauses of 10 ms add up to about 2 seconds at most.
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto block = plat::SharedBlock::Create(name, kSize);
        if (block != nullptr) {
            block->KeepName();
            auto* r = reinterpret_cast<Layout*>(block->data());
            if (!plat::InitSharedMutex(&r->mutex, true)) return false;
            r->version = 1;
            r->magic.store(kMagic, std::memory_order_release);
            if (!block->HoldPresence()) return false;
            g_block = std::move(block);
            return true;
        }
        block = plat::SharedBlock::Open(name, kSize);
        if (block != nullptr) {
            auto* r = reinterpret_cast<Layout*>(block->data());
            if (r->magic.load(std::memory_order_acquire) == kMagic) {
                // Alone in the namespace: whatever an earlier generation left in the clock
                // no longer applies.
                if (plat::LockSharedMutex(&r->mutex, 10000) == plat::LockResult::TimedOut)
                    return false;
                // Asked before HoldPresence, so this process's own presence cannot count, and
                // under the mutex, so attaching processes take turns.
                if (plat::SharedBlock::Abandoned(name)) r->clock_set = 0;
                bool held = block->HoldPresence();
                plat::UnlockSharedMutex(&r->mutex);
                if (!held) return false;
                g_block = std::move(block);
                return true;
            }
            // A registry whose maker died before finishing it is made again.
            if (attempt > 20 && plat::SharedBlock::Abandoned(name)) plat::SharedBlock::Remove(name);
        }
        plat::SleepMilliseconds(10);
    }
    return false;
}

void DetachRegistry() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_block.reset();
}

RegistryLock::RegistryLock() : held_(false) {
    Layout* r = Registry();
    if (r == nullptr) return;
    plat::LockResult result = plat::LockSharedMutex(&r->mutex, 30000);
    held_ = result == plat::LockResult::Locked || result == plat::LockResult::Recovered;
}

RegistryLock::~RegistryLock() {
    Layout* r = Registry();
    if (held_ && r != nullptr) plat::UnlockSharedMutex(&r->mutex);
}

// If the first caller stores hash 7 with origin 500, a later one proposing 800 gets 500 with hash
// 7 but 800 with hash 9.
int64_t SharedClockOrigin(uint64_t clock_hash, int64_t proposed_origin) {
    Layout* r = Registry();
    if (r == nullptr) return proposed_origin;
    RegistryLock lock;
    if (r->clock_set == 0) {
        r->clock_hash = clock_hash;
        r->clock_origin = proposed_origin;
        r->clock_set = 1;
    }
    // A process of another clock setting keeps a clock of its own.
    return r->clock_hash == clock_hash ? r->clock_origin : proposed_origin;
}

}  // namespace vlcore
