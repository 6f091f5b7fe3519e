// PVX33F: Tarnly Pro to the intermediate format.
#include "pvx/runtime.h"
#include "reader/tarnly_reader.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Tarnly Professional 1.x, 2.0, 3.0"},
    {21, "0"},
    {22, "Dunmerel"},
    {23, "0"},
    {60, "TNY"},
    {61, "TNY"},
    {98, "0"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVX33F", 33, Direction::From, false, pvx::TarnlyReaderMain, nullptr, kStrings};
    return descriptor;
}
