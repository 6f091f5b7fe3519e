// The first bytes of a stream of an OLE2 compound file, found by name in its directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "file_reader.h"

namespace standin {

inline constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Up to count bytes from the start of the stream, or nothing when the file is no compound
// file or has no such stream. Every chain is walked a bounded number of steps.
std::optional<std::vector<uint8_t>> CompoundStreamStart(FileReader& file, std::string_view name,
                                                        uint32_t count);

}  // namespace standin
