#include "separate_args.h"

#include "pvx/separate_block.h"

namespace pvx::detail {
namespace {

namespace sb = separate;

// After one leading '-' or '/', the option begins with "subdisp" in either case.
bool StartsWithSubdisp(const char* option) {
    const char* p = option;
    if (*p == '-' || *p == '/') ++p;
    for (const char* w = "subdisp"; *w != '\0'; ++w, ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *w) return false;
    }
    return true;
}

}  // namespace

bool WriteSeparateArguments(const SeparateArgs& a, uint8_t* block) {
    sb::SetInt(block, sb::kVersion, sb::kVersionWord);
    if (a.first != nullptr && !sb::PutText(block, sb::kFirstPath, a.first)) return false;
    if (a.second != nullptr && !sb::PutText(block, sb::kSecondPath, a.second)) return false;
    if (a.format != nullptr && !sb::PutText(block, sb::kFormat, a.format)) return false;
    if (a.options == nullptr) return true;
    for (int i = 0; i < sb::kOptionSlots && a.options[i] != nullptr; ++i) {
        // The sub-display value is a callback of this process: it means nothing in another.
        const char* option =
            a.blank_subdisp && StartsWithSubdisp(a.options[i]) ? "**" : a.options[i];
        if (!sb::PutText(block, sb::OptionAt(i), sb::kOptionSize, option)) return false;
    }
    return true;
}

}  // namespace pvx::detail
