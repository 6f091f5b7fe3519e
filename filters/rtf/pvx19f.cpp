// PVX19F: RTF to the intermediate format.
#include "pvx/runtime.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Microsoft RTF"},
    {21, "1"},
    {60, "RTF"},
    {98, "0"},
};

// The format side arrives later; until then the filter answers that it cannot convert.
int RtfToIntermediate(int, char**) {
    return pvx::kExitSeparate;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVX19F", 19, Direction::From, false, RtfToIntermediate, nullptr, kStrings};
    return descriptor;
}
