// PVX33T: the intermediate format to Tarnly Pro.
#include "pvx/runtime.h"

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

// The format side arrives later; until then the filter answers that it cannot convert.
int TarnlyWriterMain(int, char**) {
    return pvx::kExitSeparate;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX33T",         33,      Direction::To, true,
                                             TarnlyWriterMain, nullptr, kStrings};
    return descriptor;
}
