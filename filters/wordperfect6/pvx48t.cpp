// PVX48T: the intermediate format to WordPerfect 6.
#include "pvx/runtime.h"
#include "writer/writer_main.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "WordPerfect for Windows 6.1"},
    {21, "1w"},
    {22, "WordPerfect for Windows 6.1 (KRF)"},
    {23, "1aw"},
    {24, "WordPerfect for Windows 6.0"},
    {25, "0w"},
    {26, "WordPerfect for Windows 6.0 (KRF)"},
    {27, "0aw"},
    {28, "WordPerfect 6.1"},
    {29, "1"},
    {30, "WordPerfect 6.0"},
    {31, "0"},
    {98, "0"},
    {99, "WordPerfect"},
    {101, "WordPerfect f\xFCr Windows 6.1"},
    {102, "WordPerfect f\xFCr Windows 6.1 (KRF)"},
    {103, "WordPerfect f\xFCr Windows 6.0"},
    {104, "WordPerfect f\xFCr Windows 6.0 (KRF)"},
    {105, "WordPerfect 6.1"},
    {106, "WordPerfect 6.0"},
};

}  // namespace

// The descriptor is a function-local static, built on the first call and kept until the program
// ends, so every call returns a reference to the same object.
const pvx::FilterDescriptor& pvx::ThisFilter() {
    // The initializer is positional and must follow the member order of FilterDescriptor. PVX48F
    // fills the same slots with Direction::From and its reading function.
    static const FilterDescriptor descriptor{
        "PVX48T", 48, Direction::To, false, pvx::wp6::writer::WriteWp6Document, nullptr, kStrings};
    return descriptor;
}
