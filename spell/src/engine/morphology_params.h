// The parameter block exchanged with the Finnish morphology library's entry "MORFO".
//
// The block keeps its 1176 bytes and their offsets; the two addresses it carries (the class
// table and the library's work area) do not fit the 32-bit fields at 0x250 and 0x254 on a
// 64-bit system, so they follow in a 16-byte tail and those fields stay 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace spell::morpho {

inline constexpr size_t kParamsSize = 1176;
inline constexpr size_t kParamsBlockSize = kParamsSize + 16;
inline constexpr size_t kWorkAreaSize = 10560;

inline constexpr size_t kCommand = 0x000;       // i32: 1 open, 2 close, 3 analyse
inline constexpr size_t kResult = 0x004;        // i32: an engine result
inline constexpr size_t kDirectory = 0x008;     // 128 bytes, with a trailing '/'
inline constexpr size_t kDictionaryName = 136;  // NUL-ended, up to kFlags
inline constexpr size_t kFlags = 0x10C;         // u32 added to ResultFlags
inline constexpr size_t kWord = 0x110;          // 66 bytes, NUL-ended
inline constexpr size_t kWordLength = 0x152;    // u16
inline constexpr size_t kTextCount = 0x15C;     // u16
inline constexpr size_t kTexts = 0x15E;         // NUL-ended texts up to kTextsEnd
inline constexpr size_t kTextsEnd = 0x250;
inline constexpr size_t kWordMask = 0x258;        // two u32
inline constexpr size_t kWordCapsType = 0x260;    // u8
inline constexpr size_t kAnalysisMask1 = 0x264;   // 60 x u32
inline constexpr size_t kAnalysisMask2 = 0x354;   // 60 x u32
inline constexpr size_t kAnalysisTypes = 0x444;   // 60 x u8
inline constexpr size_t kAnalysisCounts = 0x480;  // 20 x u8; [0] the word's own
inline constexpr size_t kUnsettled = 0x494;
inline constexpr size_t kTrailingPeriod = 0x495;
inline constexpr size_t kCalled = 0x496;
inline constexpr size_t kClassTableAddress = kParamsSize;    // pointer
inline constexpr size_t kWorkAreaAddress = kParamsSize + 8;  // pointer

inline constexpr int kOpen = 1;
inline constexpr int kClose = 2;
inline constexpr int kAnalyse = 3;

// The entry: non-zero for success.
using MorfoEntry = int32_t (*)(void* params);
inline constexpr const char* kEntryName = "MORFO";

template <class T>
T Read(const uint8_t* block, size_t offset) {
    T v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

template <class T>
void Write(uint8_t* block, size_t offset, T v) {
    std::memcpy(block + offset, &v, sizeof v);
}

}  // namespace spell::morpho
