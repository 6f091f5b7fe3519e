// PVX97T: the test pair's "to" filter. Intermediate format in, plain text out.
#include "pvx/runtime.h"
#include "testpair_copy.h"

namespace {

constexpr plat::StringResource kStrings[] = {
    {20, "Plain text (test pair)"},
    {21, "0"},
    {60, "TXT"},
    {98, "0"},
    {99, "Test pair"},
};

int IntermediateToText(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    if (int check = CheckFormatName(argv[1], "plain text"); check != 0) ExitConverter(check);
    testpair::Forcing forcing = testpair::ReadForcing(argc, argv);
    const char* intermediate = Options().intermediate_name.c_str();
    FileHandle in = FileOpenMode(intermediate, 1);
    if (in == kNoFile) AbortConverterTo(kExitCannotCreate);
    FileHandle out = FileOpenMode(argv[1], 2);
    if (out == kNoFile) AbortConverterTo(kExitCannotOpen);
    ProgressInit(static_cast<uint32_t>(FileSizeByName(intermediate)), 0, 2);
    if (int open = StreamOpen(in, out, 4096); open != 0) AbortConverterTo(open);
    testpair::CopyStream(forcing);
    StreamClose();
    FileClose(in);
    FileClose(out);
    // A "to" filter consumes its intermediate file unless the host keeps it ("/DT").
    FileDelete(intermediate);
    ProgressDone();
    return testpair::Finish(forcing);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX97T", 97, Direction::To, false,
                                             IntermediateToText, nullptr, kStrings};
    return descriptor;
}
