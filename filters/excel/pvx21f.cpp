// PVX21F: Excel to the intermediate format.
#include "pvx/runtime.h"
#include "reader/excel_reader.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Excel 5.0"},
    {21, "4"},
    {22, "Excel 4.0"},
    {23, "2"},
    {24, "Excel 3.0"},
    {25, "1"},
    {26, "Excel 2.1"},
    {27, "0"},
    {28, "Mac Excel 4.0"},
    {29, "2M"},
    {30, "Mac Excel 3.0"},
    {31, "1M"},
    {60, "XLS"},
    {61, "XLS"},
    {62, "XLS"},
    {63, "XLS"},
    {64, "XLS"},
    {65, "XLS"},
    {80, "1"},
    {81, "1"},
    {82, "0"},
    {83, "0"},
    {84, "1"},
    {85, "0"},
    {98, "1"},
    {99, "Excel"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVX21F", 21, Direction::From, false, pvx::excel::ConvertExcelDocument, nullptr, kStrings};
    return descriptor;
}
