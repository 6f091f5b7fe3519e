/*
 * Copies the run's texts out of the shared block into strings of its own and builds a null-ended
 * pointer list over the options.
 */
#include "run_args.h"

#include "pvx/separate_block.h"

namespace zaviv {

namespace sb = pvx::separate;

RunArgs ReadRunArgs(const uint8_t* block) {
    RunArgs args;
    args.first = sb::GetText(block, sb::kFirstPath);
    args.second = sb::GetText(block, sb::kSecondPath);
    args.format = sb::GetText(block, sb::kFormat);
    for (int slot = 0; slot < sb::kOptionSlots; ++slot) {
        std::string option = sb::GetText(block, sb::OptionAt(slot), sb::kOptionSize);
        if (option.empty()) break;
        args.options.push_back(std::move(option));
    }
    // Pointers are taken only once the options are complete, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (const std::string& o : args.options)
        args.option_pointers.push_back(o.c_str());
    args.option_pointers.push_back(nullptr);
    return args;
}

}  // namespace zaviv
