/*
 * Makes the fresh names and finds the paths that a hand-over to the separate program is built on.
 * SeparateOpen takes names for the shared file and the events from here and asks again when one
 * cannot be created. The program's path is derived from the library's own path, cut to its
 * directory.
 */
#include "separate_names.h"

#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>

#include "platform/local_time.h"
#include "platform/modules.h"
#include "platform/process.h"
#include "platform/random.h"
#include "pvx/separate_block.h"

namespace pvx::detail {
namespace {

std::atomic<uint32_t> g_name_counter{0};

}  // namespace

std::string UniqueHexName() {
    plat::LocalTime t = plat::GetLocalTime();
    uint32_t value = uint32_t{t.milliseconds} | uint32_t{t.second} << 8 | uint32_t{t.minute} << 16;
    value ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_name_counter));
    value += g_name_counter.fetch_add(1);
    uint32_t noise = 0;
    if (plat::RandomBytes(&noise, sizeof noise)) value ^= noise;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x12345678 becomes "78563412".
        auto byte = static_cast<uint8_t>(value >> (8 * i));
        name += kHex[byte >> 4];
        name += kHex[byte & 0xF];
    }
    return name;
}

std::string LibraryPath() {
    // The address of a function in this library makes the lookup find the library, not the host
    // program.
    std::string path = plat::ModuleFileName(reinterpret_cast<const void*>(&UniqueHexName));
    if (path.empty()) return path;
    char resolved[PATH_MAX];
    // Links are followed, so the program is sought beside the real file; on failure the unresolved
    // path stays.
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
    return path;
}

std::string ModuleDirectory() {
    std::string path = LibraryPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SeparateProgramPath() {
    return ModuleDirectory() + plat::ProgramFileName("ZAVIV32U.EXE");
}

size_t SharedFileSize(size_t page_size) {
    if (page_size == 0) return separate::kBlockSize;
    // Always beyond the block's end: with 4096-byte pages, 10000 bytes would give 12288, and so
    // would exactly 8192.
    return (separate::kBlockSize / page_size + 1) * page_size;
}

}  // namespace pvx::detail
