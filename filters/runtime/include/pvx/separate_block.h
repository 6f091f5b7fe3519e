// The block through which a filter and the separate converter program ZAVIV32U exchange one
// run: its arguments, the commands, progress, blocks of intermediate data and the result.
//
// 14708 bytes, integers 32-bit little-endian, texts NUL-terminated 8-bit strings. Both sides
// treat what the other wrote as untrusted: every text is read within its field and ended
// there, every count is checked by whoever uses it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pvx::separate {

struct Field {
    size_t at;
    size_t size;
};

inline constexpr Field kVersion{0, 4};
inline constexpr Field kCommand{4, 4};
inline constexpr Field kFirstPath{8, 2048};      // "from": the source; "to": the intermediate
inline constexpr Field kSecondPath{2056, 2048};  // "from": the intermediate; "to": the target
inline constexpr Field kFormat{4104, 100};
inline constexpr Field kOptions{4204, 6000};  // 24 slots of 250 bytes
inline constexpr Field kUnused{10204, 292};
inline constexpr Field kPrimaryName{10496, 50};      // the program's event to the filter
inline constexpr Field kSubordinateName{10546, 50};  // the filter's event to the program
inline constexpr Field kData{10596, 4096};
inline constexpr Field kCount{14692, 4};
inline constexpr Field kStatus{14696, 4};
inline constexpr Field kProgress{14700, 4};
inline constexpr Field kDone{14704, 4};

inline constexpr size_t kBlockSize = 14708;
inline constexpr int kOptionSlots = 24;
inline constexpr size_t kOptionSize = 250;
inline constexpr int32_t kVersionWord = 1;
inline constexpr int32_t kNotReady = -1;

// The fields lie end to end and fill the block exactly.
static_assert(kVersion.at + kVersion.size == kCommand.at);
static_assert(kCommand.at + kCommand.size == kFirstPath.at);
static_assert(kFirstPath.at + kFirstPath.size == kSecondPath.at);
static_assert(kSecondPath.at + kSecondPath.size == kFormat.at);
static_assert(kFormat.at + kFormat.size == kOptions.at);
static_assert(kOptions.size == kOptionSlots * kOptionSize);
static_assert(kOptions.at + kOptions.size == kUnused.at);
static_assert(kUnused.at + kUnused.size == kPrimaryName.at);
static_assert(kPrimaryName.at + kPrimaryName.size == kSubordinateName.at);
static_assert(kSubordinateName.at + kSubordinateName.size == kData.at);
static_assert(kData.at + kData.size == kCount.at);
static_assert(kCount.at + kCount.size == kStatus.at);
static_assert(kStatus.at + kStatus.size == kProgress.at);
static_assert(kProgress.at + kProgress.size == kDone.at);
static_assert(kDone.at + kDone.size == kBlockSize);

enum Command : int32_t {
    kRunFrom = 0,     // the whole "from" conversion
    kStartFrom = 1,   // a "from" block-streaming run
    kNextBlock = 2,   // deliver the next intermediate block
    kStopFrom = 3,    // stop the "from" streaming run
    kRunTo = 100,     // the whole "to" conversion
    kStartTo = 101,   // a "to" block-streaming run
    kPutBlock = 102,  // take the intermediate block in the data area
    kStopTo = 103,    // stop the "to" streaming run
};

// The integer fields are read and written whole and atomically: the status is polled while
// the other process may write it.
inline int32_t GetInt(const uint8_t* block, Field f) {
    uint32_t v = __atomic_load_n(reinterpret_cast<const uint32_t*>(block + f.at), __ATOMIC_ACQUIRE);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

inline void SetInt(uint8_t* block, Field f, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    __atomic_store_n(reinterpret_cast<uint32_t*>(block + f.at), v, __ATOMIC_RELEASE);
}

// Writes text and its NUL into a field of size bytes; false (nothing written) when it does
// not fit.
inline bool PutText(uint8_t* block, size_t at, size_t size, const char* text) {
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length + 1 > size) return false;
    if (length > 0) std::memcpy(block + at, text, length);
    block[at + length] = 0;
    return true;
}

// The text of a field: up to its first NUL, and never past the field's last byte but one.
inline std::string GetText(const uint8_t* block, size_t at, size_t size) {
    const auto* p = reinterpret_cast<const char*>(block + at);
    const void* nul = std::memchr(p, 0, size - 1);
    size_t length =
        nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - p) : size - 1;
    return std::string(p, length);
}

inline bool PutText(uint8_t* block, Field f, const char* text) {
    return PutText(block, f.at, f.size, text);
}
inline std::string GetText(const uint8_t* block, Field f) {
    return GetText(block, f.at, f.size);
}
inline size_t OptionAt(int slot) {
    return kOptions.at + static_cast<size_t>(slot) * kOptionSize;
}

// The names of the objects of one hand-over. The run name and each event's own name are
// eight upper-case hex digits.
inline std::string MappingName(const std::string& run_name) {
    return run_name + ":PLXFileMap";
}
inline constexpr const char* kPrimarySuffix = ":PLXPimaryEvent";
inline constexpr const char* kSubordinateSuffix = ":PLXSubOrdinateEvent";

inline bool IsRunName(const std::string& name) {
    if (name.size() != 8) return false;
    for (char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace pvx::separate
