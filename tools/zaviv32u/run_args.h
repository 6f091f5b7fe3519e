// The run's arguments as the filter wrote them into the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zaviv {

struct RunArgs {
    std::string first;
    std::string second;
    std::string format;
    std::vector<std::string> options;
    std::vector<const char*> option_pointers;  // ended by a null pointer

    const char* const* option_list() const { return option_pointers.data(); }
};

// Every text is ended within its field; the options end at the first empty slot.
RunArgs ReadRunArgs(const uint8_t* block);

}  // namespace zaviv
