/*
 * Puts VLCORE_NS and a colon before a name: ns1 gives ns1:lock. Unset or empty adds nothing.
 */
#include "platform/object_namespace.h"

#include <cstdlib>

namespace plat {

std::string NamespacedName(std::string_view name) {
    const char* ns = std::getenv("VLCORE_NS");
    std::string full;
    if (ns != nullptr && *ns != '\0') {
        full = ns;
        full += ':';
    }
    full += name;
    return full;
}

}  // namespace plat
