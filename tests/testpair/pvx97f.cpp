// PVX97F: the test pair's "from" filter. Plain text in, intermediate format out, through the
// real run wrapper, file layer, byte streams and record writers.
//
// The text is read as the Windows character set: printable ASCII is written as it is, a line
// feed ends a paragraph, and every other byte goes out through CharOut, as a CodePageCharacter
// record and its code page 437 form.
#include "pvx/runtime.h"
#include "testpair_copy.h"

namespace {

void WriteTextByte(int b) {
    if (b == '\n') {
        pvx::CodeBare(pvx::codes::HardReturn);
    } else if (b >= 32 && b <= 126) {
        pvx::OutByte(b);
    } else {
        pvx::CharOut(b, pvx::kCodePageWindows);
    }
}

constexpr plat::StringResource kStrings[] = {
    {20, "Plain text (test pair)"}, {21, "0"}, {60, "TXT"}, {98, "0"}, {99, "Test pair"},
};

int TextToIntermediate(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    if (int check = CheckFormatName(argv[1], "plain text"); check != 0) ExitConverter(check);
    testpair::Forcing forcing = testpair::ReadForcing(argc, argv);
    FileHandle in = FileOpenMode(argv[1], 1);
    if (in == kNoFile) AbortConverter(kExitCannotOpen);
    FileHandle out = FileOpenMode(Options().intermediate_name.c_str(), 2);
    if (out == kNoFile) AbortConverter(kExitCannotCreate);
    ProgressInit(FileSizeByName(argv[1]), 0, 1);
    if (int open = StreamOpen(in, out, 4096); open != 0) AbortConverter(open);
    testpair::ForcedRun run(forcing);
    CodeBegin(codes::SourceFilterId);
    ParamDecWord(ThisFilter().filter_number);
    CodeEnd();
    for (int b; (b = InByte()) != -1;) {
        WriteTextByte(b);
        run.Check();
    }
    run.Flush();
    StreamClose();
    ProgressDone();
    FileClose(in);
    FileClose(out);
    return testpair::Finish(forcing);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX97F",           97,      Direction::From, false,
                                             TextToIntermediate, nullptr, kStrings};
    return descriptor;
}
