// What runs may leave behind outside their own files: our named shared-memory objects.
#pragma once

#include <set>
#include <string>

namespace hosttest {

// The names of the runs' shared-memory objects ("vorlin-..." in /dev/shm, the core library's
// namespaces left out) that exist now.
std::set<std::string> SharedObjects();

// Objects made since before that are still there after a while (other tests running at the
// same time make and remove their own meanwhile).
std::set<std::string> SharedObjectsLeftSince(const std::set<std::string>& before);

}  // namespace hosttest
