// Handles for the engine's blocks.
//
// The caller's context holds 32-bit fields where the engine keeps its blocks (the morphology
// block, the user dictionaries, the four engine blocks). They hold handles into this
// per-process table, never addresses: every use looks the handle up, and a handle that was
// closed, never given out or given out for another kind of block reads as absent. So a copy
// of a context used after OurTerm, or a context that was never cleared, cannot make the
// library follow a stale or garbage pointer.
#pragma once

#include <cstdint>

namespace spell {

enum class BlockKind : uint8_t {
    Morphology = 1,
    UserDictionaries,
    WordPosition,
    DictionaryInfo,
    WorkState,
    CompoundState,
};

// A new handle for block (never 0), or 0 when the table cannot take it.
uint32_t HandleOpen(BlockKind kind, void* block);
// The block of a live handle of that kind, else null.
void* HandleGet(uint32_t handle, BlockKind kind);
// Forgets a handle; unknown handles are ignored.
void HandleClose(uint32_t handle);

template <class T>
T* HandleGetAs(uint32_t handle, BlockKind kind) {
    return static_cast<T*>(HandleGet(handle, kind));
}

}  // namespace spell
