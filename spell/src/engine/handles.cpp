#include "engine/handles.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/random.h"

namespace spell {
namespace {

// A handle is the slot's index + 1 in its low 16 bits and the slot's generation in its high
// 16 bits. Each reuse of a slot moves its generation on, so an old handle to the slot no
// longer matches; the first generation of each slot is drawn at random, so handles differ
// from one process to the next and garbage rarely matches a live one.
struct Slot {
    void* block = nullptr;
    uint16_t generation = 0;
    BlockKind kind{};
    bool live = false;
};

constexpr size_t kMaxSlots = 0xFFFF;

std::mutex g_lock;
std::vector<Slot> g_slots;
std::vector<uint16_t> g_free;

uint16_t FirstGeneration() {
    uint16_t g = 0;
    if (!plat::RandomBytes(&g, sizeof g)) g = 0x5A5A;
    return g == 0 ? 1 : g;
}

}  // namespace

uint32_t HandleOpen(BlockKind kind, void* block) {
    if (block == nullptr) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    try {
        size_t index;
        if (!g_free.empty()) {
            index = g_free.back();
            g_free.pop_back();
        } else {
            if (g_slots.size() >= kMaxSlots) return 0;
            g_slots.push_back(Slot{nullptr, FirstGeneration(), kind, false});
            index = g_slots.size() - 1;
        }
        Slot& slot = g_slots[index];
        slot.block = block;
        slot.kind = kind;
        slot.live = true;
        if (slot.generation == 0) slot.generation = 1;
        return (static_cast<uint32_t>(slot.generation) << 16) | static_cast<uint32_t>(index + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void* HandleGet(uint32_t handle, BlockKind kind) {
    uint32_t index = handle & 0xFFFF;
    if (index == 0) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    if (index > g_slots.size()) return nullptr;
    const Slot& slot = g_slots[index - 1];
    if (!slot.live || slot.kind != kind || slot.generation != (handle >> 16)) return nullptr;
    return slot.block;
}

void HandleClose(uint32_t handle) {
    uint32_t index = handle & 0xFFFF;
    if (index == 0) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (index > g_slots.size()) return;
    Slot& slot = g_slots[index - 1];
    if (!slot.live || slot.generation != (handle >> 16)) return;
    slot.live = false;
    slot.block = nullptr;
    slot.generation = static_cast<uint16_t>(slot.generation + 1);
    if (slot.generation == 0) slot.generation = 1;
    try {
        g_free.push_back(static_cast<uint16_t>(index - 1));
    } catch (const std::bad_alloc&) {
        // The slot is only lost for reuse.
    }
}

}  // namespace spell
