// PVX97F: the test pair's "from" filter. Plain text in, intermediate format out, through the
// real run wrapper, file layer, byte streams and record writers.
//
// The text is UTF-8; a byte-order mark at its start is passed over. Printable ASCII is written
// as it is and a line feed ends a paragraph. Every other character goes out through CharOut,
// as a CodePageCharacter record and its code page 437 form, in the Windows character set when
// it holds the character, else in the first code page of the runtime's table that does; one
// that no page holds is left out, and the run ends with warning 12. A byte that begins no
// UTF-8 character (text an older program wrote) is read as a character of the Windows set.
#include "pvx/page_unicode.h"
#include "pvx/runtime.h"
#include "pvx/warnings.h"
#include "testpair_copy.h"
#include "testpair_utf8.h"

namespace {

void WriteCharacter(int32_t code) {
    using namespace pvx;
    if (code == '\n') {
        CodeBare(codes::HardReturn);
    } else if (code >= 32 && code <= 126) {
        OutByte(code);
    } else if (code < 32 || code == 127) {
        CharOut(code, kCodePageWindows);
    } else if (int page = 0, byte = 0; PageByteOfUnicode(code, page, byte)) {
        CharOut(byte, page);
    } else {
        Warn(kExitWarningPartial, why::kCharactersLeftOut);
    }
}

void SkipByteOrderMark() {
    constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
    int seen[3];
    int count = 0;
    while (count < 3) {
        int b = pvx::InByte();
        if (b == -1) break;
        seen[count++] = b;
        if (b != kMark[count - 1]) break;
    }
    if (count == 3 && seen[2] == kMark[2]) return;
    for (int i = count - 1; i >= 0; --i)
        pvx::UnreadByte(seen[i]);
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
    SkipByteOrderMark();
    for (int b; (b = InByte()) != -1;) {
        int32_t code = testpair::ReadUtf8(b);
        if (code == testpair::kNoCharacter) {
            CharOut(b, kCodePageWindows);
        } else {
            WriteCharacter(code);
        }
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
