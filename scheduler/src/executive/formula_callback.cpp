// The formula callback: the functions the scheduler answers itself during agent runs. Three
// go to the core's evaluator in a formula context of the run's own; those with no place in a
// background run are refused; mail, web retrieval, platform queries and roles are answered
// here; the core hears 1349 (not handled here) for every other function.
#include <algorithm>
#include <vector>

#include "common/ids.h"
#include "executive/agent_classes.h"
#include "executive/formula_functions.h"
#include "executive/run_data.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// Checked before the arguments are looked at, so these numbers are refused whatever is passed with
// them.
constexpr uint16_t kRefused[] = {176, 177, 182, 183, 184, 186, 200, 223, 228,
                                 233, 234, 235, 236, 237, 238, 240, 241};

// The core's own evaluation of functions 131, 170 and 185 (selectors 0, 1 and 2).
CoreStatus CoreEvaluates(RunData* data, uint16_t selector, uint16_t argc, const uint16_t* types,
                         const CoreValueRef* values, CoreHandle* result, uint32_t* length) {
    // The formula context is made on the first such call and kept in the run data, so later calls
    // of the same run reuse it.
    CoreHandle context = RunDataWord(data, rd::kFormulaContext);
    if (context == 0) {
        CoreStatus status = CoreFormulaContextCreate(
            data->bytes, RunDataOpenCallback(data), 0, RunDataWord(data, rd::kRunContext), 0,
            static_cast<uint16_t>(RunDataWord(data, rd::kFlags) & kRunDataPrepared), &context);
        if (status != CORE_NOERROR) {
            // Keeps the stored word at 0 after a failure, so the next call tries to create the
            // context again.
            SetRunDataWord(data, rd::kFormulaContext, 0);
            return status;
        }
        SetRunDataWord(data, rd::kFormulaContext, context);
    }
    return CoreFormulaDefault(context, selector, argc, types, values,
                              CoreIniNumber("NoExternalApps"), result, length);
}

}  // namespace

// Clears the results, refuses barred functions, checks the arguments and only then branches on the
// function number, so an error found here returns with an empty result.
CoreStatus FormulaCallback(void* reserved, void* run_data, uint16_t function, CoreNote current,
                           uint16_t argc, const uint16_t* types, const CoreValueRef* values,
                           CoreHandle* result, uint32_t* result_length) {
    (void)reserved;
    CoreHandle unused_result = 0;
    uint32_t unused_length = 0;
    // Null result pointers are turned to locals so that everything below can write through them
    // without testing.
    if (result == nullptr) result = &unused_result;
    if (result_length == nullptr) result_length = &unused_length;
    *result = 0;
    *result_length = 0;
    if (std::find(std::begin(kRefused), std::end(kRefused), function) != std::end(kRefused))
        return kFormulaNotAllowed;
    // The loop below reads both arrays; with argc 0 they may be null because nothing is read.
    if (argc != 0 && (types == nullptr || values == nullptr)) return kFormulaBadArgument;
    auto* data = static_cast<RunData*>(run_data);
    std::vector<FormulaArg> args;
    args.reserve(argc);
    for (uint16_t i = 0; i < argc; ++i)
        args.push_back(FormulaArg{types[i], static_cast<const uint8_t*>(values[i].data),
                                  values[i].data != nullptr ? values[i].length : 0});
    switch (function) {
        case 131:
        case 170:
        case 185:
            // Run data is required only by the cases that use it; platform queries and web
            // retrieval work without it.
            if (data == nullptr) return CORE_ERR_BAD_ARGUMENT;
            return CoreEvaluates(data,
                                 function == 131   ? 0
                                 : function == 170 ? 1
                                                   : 2,
                                 argc, types, values, result, result_length);
        case 178:
            if (data == nullptr) return CORE_ERR_BAD_ARGUMENT;
            // Mail receives the original arrays, while web retrieval receives the converted
            // arguments.
            return SendMail(data, function, current, argc, types, values);
        case 215:
        case 216:
        case 217:
        case 218:
            return PlatformQuery(function, result, result_length);
        case 224:
            return WebRetrieve(argc, args.data());
        case 231:
            if (data == nullptr) return CORE_ERR_BAD_ARGUMENT;
            return UserRoles(data, result, result_length);
        case 242:
            return WebRetrieveList(argc, args.data(), result, result_length);
        default:
            // Tells the core that the function was not answered here; the result and its length
            // are still 0.
            return kStatusNotHandled;
    }
}

}  // namespace skdr
