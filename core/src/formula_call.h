// A formula call of an agent's action, as it travels through the program's action context
// to CoreRunContextCall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vlcore/types.h"

namespace vlcore {

struct FormulaCall {
    uint16_t function = 0;
    CoreNote current = 0;
    std::vector<uint16_t> types;
    std::vector<std::string> values;  // after their type words
    std::vector<CoreValueRef> refs;   // into values
    bool called = false;
    CoreStatus status = 0;
    CoreHandle result = 0;
    uint32_t result_length = 0;

    void Add(uint16_t type, std::string value) {
        types.push_back(type);
        values.push_back(std::move(value));
    }
    void Seal() {
        refs.clear();
        for (const std::string& v : values)
            refs.push_back(CoreValueRef{v.data(), static_cast<uint32_t>(v.size())});
    }
};

}  // namespace vlcore
