// pvxcatalogue links the writers only to ask their dispatch tables; it runs no conversion, so
// the runtime's filter is one that converts nothing.
#include "pvx/filter.h"

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor kNone{
        "pvxcatalogue", 0, Direction::From, false, FormatSideNotBuilt, nullptr, {}};
    return kNone;
}
