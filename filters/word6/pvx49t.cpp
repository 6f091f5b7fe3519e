// PVX49T: the intermediate format to Word for Windows 6.
#include "pvx/runtime.h"
#include "writer/writer_main.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "MS Word for Windows 6.0-7.0"},
    {21, "0"},
    {22, "MS Word for Macintosh 6.0"},
    {23, "0M"},
    {60, "DOC"},
    {98, "0"},
    {99, "Word"},
    {100, "Word"},
    {101, "MS Word f\xFCr Windows 6.0-7.0"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX49T",
                                             49,
                                             Direction::To,
                                             false,
                                             word6::writer::WriteWord6Document,
                                             word6::writer::Word6ExportCleanup,
                                             kStrings};
    return descriptor;
}
