// PVX33T: the intermediate format to Tarnly Pro.
#include "pvx/runtime.h"
#include "writer/tarnly_writer.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Tarnly Professional 1.x - 3.1"},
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
        "PVX33T", 33, Direction::To, true, pvx::TarnlyWriterMain, nullptr, kStrings};
    return descriptor;
}
