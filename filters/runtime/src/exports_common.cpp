// Exports every filter has, whatever its direction.
#include "info_internal.h"
#include "pvx/abi.h"

extern "C" {

int32_t PLXGetInfo(int32_t type, intptr_t argument, char* buffer) {
    return pvx::detail::GetInfo(type, argument, buffer);
}

void FilterGetDescriptor(void*) {}

void FilterCleanup(void*) {}

int32_t FilterRun(void*, void*, void*) {
    return 0;
}

int32_t WEP(int32_t) {
    return 1;
}

}  // extern "C"
