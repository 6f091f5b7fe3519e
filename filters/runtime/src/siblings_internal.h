#pragma once

#include <vector>

#include "pvx/abi.h"

namespace pvx::detail {

// The run's copied host file callbacks as a table ended by a null entry, for a sibling or a
// recognition library; empty when the run has none.
std::vector<PvxCallback> HandedOnCallbacks();

}  // namespace pvx::detail
