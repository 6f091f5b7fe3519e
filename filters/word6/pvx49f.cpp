// PVX49F: Word for Windows 6 to the intermediate format.
#include "pvx/runtime.h"
#include "reader.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "MS Word for Windows 6.0-7.0"},
    {21, "0"},
    {22, "Mac Word 6.0"},
    {23, "1"},
    {60, "DOC"},
    {98, "0"},
    {99, "Word"},
    {100, "Word"},
    {101, "MS Word f\xFCr Windows 6.0-7.0"},
    {102, "Mac Word 6.0"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX49F",
                                             49,
                                             Direction::From,
                                             false,
                                             word6::reader::ConvertWord6Document,
                                             word6::reader::Word6Cleanup,
                                             kStrings};
    return descriptor;
}
