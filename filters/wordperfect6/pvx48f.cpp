// PVX48F: WordPerfect 6 to the intermediate format.
#include "pvx/runtime.h"
#include "reader/wp6_reader.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "WordPerfect for Windows 6.1"},
    {21, "1"},
    {22, "WordPerfect for Windows 6.0"},
    {23, "0"},
    {24, "WordPerfect 6.1"},
    {25, "1"},
    {26, "WordPerfect 6.0"},
    {27, "0"},
    {98, "0"},
    {99, "WordPerfect"},
    {101, "WordPerfect f\xFCr Windows 6.1"},
    {102, "WordPerfect f\xFCr Windows 6.0"},
    {103, "WordPerfect 6.1"},
    {104, "WordPerfect 6.0"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVX48F", 48, Direction::From, false, pvx::ConvertWp6Document, nullptr, kStrings};
    return descriptor;
}
