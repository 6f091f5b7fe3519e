// Run-start state of the tab table and the width selection.
#pragma once

namespace pvx::detail {

// An empty tab table in character columns and no width selection, as every run starts; the
// width cache itself is kept. For the start of a run.
void ResetTabsForRun();
void ResetWidthSelection();

}  // namespace pvx::detail
