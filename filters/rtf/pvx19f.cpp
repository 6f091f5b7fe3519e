// PVX19F: RTF to the intermediate format.
#include "pvx/runtime.h"
#include "reader/rtf_reader.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Microsoft RTF"},
    {21, "1"},
    {60, "RTF"},
    {98, "0"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVX19F", 19, Direction::From, false, pvx::RtfToIntermediate, nullptr, kStrings};
    return descriptor;
}
