// vlxpc.so is the driver library as a whole (see CMakeLists.txt): its exports are those of
// include/vlxpc.h, defined in exports.cpp and the other parts. When the library goes (the
// process ends or unloads it), the process detaches from the shared segment and pool; the last
// process of the machine takes their names away.
#include "driver.h"

namespace {

struct Detacher {
    // The process's state is made first, so that it is destroyed only after the detach.
    Detacher() { (void)xpc::Proc(); }
    ~Detacher() { xpc::DetachProcess(); }
    Detacher(const Detacher&) = delete;
    Detacher& operator=(const Detacher&) = delete;
} g_detacher;

}  // namespace
