// The namespace of the fixed names that processes share objects by.
//
// Programs that meet through objects of fixed names ("VorlinSapMutex") take those names inside
// the namespace that VLCORE_NS gives, so that runs side by side, each with its own VLCORE_NS,
// never meet.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// "NS:name" when VLCORE_NS is set and not empty, else the name itself.
std::string NamespacedName(std::string_view name);

}  // namespace plat
