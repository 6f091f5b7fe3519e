// The formula callback: the functions the scheduler answers itself during agent runs. None is
// handled yet, so the core hears 1349 (not handled here) for every function.
#include "common/ids.h"
#include "executive/agent_classes.h"

namespace skdr {

CoreStatus FormulaCallback(void* reserved, void* run_data, uint16_t function, CoreNote current,
                           uint16_t argc, const uint16_t* types, const CoreValueRef* values,
                           CoreHandle* result, uint32_t* result_length) {
    (void)reserved;
    (void)run_data;
    (void)function;
    (void)current;
    (void)argc;
    (void)types;
    (void)values;
    if (result != nullptr) *result = 0;
    if (result_length != nullptr) *result_length = 0;
    return kStatusNotHandled;
}

}  // namespace skdr
