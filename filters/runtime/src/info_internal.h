/*
 * Declares the single entry point that answers information queries by type.
 */
#pragma once

#include <cstdint>

namespace pvx::detail {

int32_t GetInfo(int32_t type, intptr_t argument, char* buffer);

}  // namespace pvx::detail
