// PVX19T: the intermediate format to RTF.
#include "pvx/runtime.h"
#include "writer/writer_main.h"

namespace {

// The texts are the filter's own 8-bit code page (Windows Latin 1).
constexpr plat::StringResource kStrings[] = {
    {20, "Microsoft RTF (WinWord 6)"},
    {21, "2"},
    {22, "Microsoft RTF (MacWord 6)"},
    {23, "2m"},
    {24, "Microsoft RTF (ANSI Char Set)"},
    {25, "1"},
    {26, "Microsoft RTF (Codepage 850)"},
    {27, "1pa"},
    {28, "Microsoft RTF (PC Char Set)"},
    {29, "1p"},
    {30, "Microsoft RTF (Mac Char Set)"},
    {31, "1M"},
    {60, "RTF"},
    {61, "RTF"},
    {62, "RTF"},
    {63, "RTF"},
    {64, "RTF"},
    {65, "RTF"},
    {98, "0"},
    {99, "Microsoft RTF"},
    {101, "Microsoft RTF (WinWord 6)"},
    {102, "Microsoft RTF (MacWord 6)"},
    {103, "Microsoft RTF (ANSI Standard)"},
    {104, "Microsoft RTF (Codeseite 850)"},
    {105, "Microsoft RTF (PC Standard)"},
    {106, "Microsoft RTF (Macintosh)"},
};

// The document routine: the conversion's result ends the run.
int RtfWriterMain(int argc, char** argv) {
    pvx::ExitConverterTo(pvx::IntermediateToRtf(argc, argv));
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX19T",      19,      Direction::To, false,
                                             RtfWriterMain, nullptr, kStrings};
    return descriptor;
}
