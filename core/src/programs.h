// Programs the core starts for its callers.
#pragma once

namespace vlcore {

// Reaps the started programs that have ended.
void ReapPrograms();

}  // namespace vlcore
