// The port the X.PC fuzz targets drive: COM1 set up in a namespace of this process's own,
// without a device (VLCORE_COMDIR names no directory), and removed again when the fuzzer ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace xpcfuzz {

inline uint32_t g_port = 0;

inline int32_t NoSettings(const char*) {
    return 0;
}

// The shared segment, the driver's and the network buffers' pools and the library's block.
inline void RemoveObjects() {
    plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
    CorePoolRemove(0x94011430u);
    CorePoolRemove(0x94000001u);
    plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
}

// Sets the port up in the namespace PREFIX + pid, with SETTINGS answering the driver's
// numeric settings and traces dropped.
inline void SetUpPort(const char* prefix, int32_t (*settings)(const char*)) {
    const std::string ns = prefix + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    ::setenv("VLCORE_COMDIR", "/nonexistent", 1);
    xpc::Proc().ini_number = settings;
    xpc::Proc().trace_sink = [](const char*) {};
    std::atexit(RemoveObjects);
    const char* params[] = {"COM1", "1", "0", "0", "0", "4096", "115200"};
    if (XPC_Init(0, 0, "COM1", 0, 0, "vlxpc.so", 7, params, &g_port) != 0) std::abort();
}

// Empties the output ring: what the driver sent is not read by anyone.
inline void DrainOutput() {
    xpc::Ring* r = xpc::OutRing();
    if (r == nullptr) return;
    r->used = r->take = r->put = 0;
    r->free = r->size;
}

}  // namespace xpcfuzz
