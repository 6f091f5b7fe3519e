// PVX98T: a "to" filter of the test pair built on the Tarnly writer's later runtime (the
// instance exports, the in-process claim for "to" runs, the host's size callback). It copies
// its intermediate input to the target byte for byte, so that whatever carries the input
// (a file, blocks, the separate converter program) can be checked exactly.
#include "pvx/runtime.h"
#include "testpair_copy.h"

namespace {

constexpr plat::StringResource kStrings[] = {
    {20, "Byte copy (test pair)"}, {21, "0"}, {60, "BIN"}, {98, "0"}, {99, "Test pair"},
};

int CopyIntermediate(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    testpair::Forcing forcing = testpair::ReadForcing(argc, argv);
    const char* intermediate = Options().intermediate_name.c_str();
    FileHandle in = FileOpenMode(intermediate, 1);
    if (in == kNoFile) AbortConverterTo(kExitCannotCreate);
    FileHandle out = FileOpenMode(argv[1], 2);
    if (out == kNoFile) AbortConverterTo(kExitCannotOpen);
    ProgressInit(FileSizeByName(intermediate), 0, 2);
    if (int open = StreamOpen(in, out, 4096); open != 0) AbortConverterTo(open);
    testpair::ForcedRun run(forcing);
    for (int b; (b = InByte()) != -1;) {
        OutByte(b);
        run.Check();
    }
    run.Flush();
    StreamClose();
    FileClose(in);
    FileClose(out);
    FileDelete(intermediate);
    ProgressDone();
    return testpair::Finish(forcing);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX98T",         97,      Direction::To, true,
                                             CopyIntermediate, nullptr, kStrings};
    return descriptor;
}
