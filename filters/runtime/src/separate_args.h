// The arguments of a run handed to the separate converter program, as they go into the block.
#pragma once

#include <cstdint>

#include "pvx/filter.h"

namespace pvx::detail {

struct SeparateArgs {
    int32_t command;
    Direction direction;
    const char* first;  // each of the three may be null: not given
    const char* second;
    const char* format;
    const char* const* options;  // ended by a null pointer; may be null
    bool blank_subdisp;          // whole runs pass the sub-display option on as "**"
};

// Writes the version word, the two paths, the format name and up to 24 options into a
// zero-filled block. False when a text does not fit its field: a path cut to fit would name
// another file, so nothing is cut.
bool WriteSeparateArguments(const SeparateArgs& args, uint8_t* block);

}  // namespace pvx::detail
