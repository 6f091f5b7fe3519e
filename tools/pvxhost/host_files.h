// The host's file callbacks, as the product's import and export code serves files to a
// filter: every open, read, write, seek, close, delete, size and exists goes through here.
#pragma once

#include <cstdint>

#include "pvx/abi.h"

namespace pvxhost {

// The callback table, in slot order, ended by a null entry.
const PvxCallback* HostFileTable();
// How many callbacks were made since the start (a test can see that the filter used them).
uint64_t HostFileCalls();

}  // namespace pvxhost
