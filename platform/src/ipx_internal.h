// What the parts of the IPX layer share among themselves.
#pragma once

#include "platform/ipx.h"

namespace plat::ipx::detail {

// Records the error of a failed call for LastError(); returns kSocketError.
int Fail(int error);
// The Winsock error for an errno value of a socket call.
int FromErrno(int error_number);
// The settings of the first Startup still in force; false before Startup.
bool StartedSettings(Settings* settings);

}  // namespace plat::ipx::detail
