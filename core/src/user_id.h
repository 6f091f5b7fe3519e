// The current user: the user ID and location of VLCORE_HOME.
#pragma once

#include <cstddef>

#include "vlcore/types.h"

namespace vlcore {

// The name the task acts as: the server's (ServerName) on a server, else the user ID's.
CoreStatus EffectiveUserName(char* buffer, size_t size);
// Checks the user ID's password through hook 9: 0 when it matches or the ID has none.
CoreStatus CheckIdPassword();

}  // namespace vlcore
