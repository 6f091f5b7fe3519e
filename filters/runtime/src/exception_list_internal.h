#pragma once

namespace pvx::detail {

// No list file and no header written, as every run starts. For the start of a run: a handle
// left from an earlier run names no file of this one.
void ResetExceptionListForRun();

}  // namespace pvx::detail
