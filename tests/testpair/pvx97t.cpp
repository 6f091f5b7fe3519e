// PVX97T: the test pair's "to" filter. Intermediate format in, plain text out in UTF-8 (without
// a byte-order mark).
//
// It acts on the character records and the paragraph end and skips every other record whole;
// text between records is code page 437. A CodePageCharacter of a page the runtime knows is
// written as its own character; of any other page, as its code page 437 form.
#include <cstring>

#include "pvx/page_unicode.h"
#include "pvx/runtime.h"
#include "testpair_copy.h"
#include "testpair_utf8.h"

namespace {

constexpr int32_t kNoForm = '_';

// A byte of a code page as a character: ASCII below 128 (controls included) outside the
// Symbol font and code page 9997, else what the runtime's table says, or -1.
int32_t CharacterOf(int page, int c) {
    using namespace pvx;
    if (c >= 0 && c < 128 && page != kCodePageSymbol && page != kCodePage9997) return c;
    return UnicodeOfPageByte(page, c);
}

// A code page 437 character ("_" when it stands for none).
void Write437(int c) {
    if (c < 0) return;
    int32_t code = CharacterOf(pvx::kCodePage437, c);
    testpair::WriteUtf8(code > 0 || c == 0 ? code : kNoForm);
}

void WriteForeign() {
    using namespace pvx;
    int page = ParamDecRead();
    int c = ParamHexRead();
    if (int32_t code = CharacterOf(page, c); code >= 0) {
        CodeSkip();
        SkipCharFallback();
        testpair::WriteUtf8(code);
        return;
    }
    // A page nobody here knows: its code page 437 form.
    Write437(TranslateForeignChar(c, page, kCodePage437));
}

void ConvertRecord(int code) {
    using namespace pvx;
    switch (code) {
        case codes::CodePageCharacter:
            WriteForeign();
            return;
        case codes::ExtendedCharacter: {
            int c = ParamHexRead();
            CodeSkip();
            if (c >= 128 && c <= 255) Write437(c);
            return;
        }
        case codes::ControlCharacter: {
            int c = ParamHexRead();
            CodeSkip();
            if (c >= 1 && c <= 31) OutByte(c);
            return;
        }
        case codes::HardReturn:
            CodeSkip();
            OutByte('\n');
            return;
        default: {
            // Not ours: the exception list reports or marks it, as the options say.
            char letters[4];
            std::memcpy(letters, CodeUnpack(code), 4);
            ExceptionListNote(kNoFile, kNoFile, letters);
            return;
        }
    }
}

// Converts the next record or character; false at the end of the input.
bool ConvertNext() {
    using namespace pvx;
    if (int code = CodeRead(); code >= 0) {
        ConvertRecord(code);
        return true;
    }
    int b = InByte();
    if (b == -1) return false;
    if (b >= 128) {
        Write437(b);
    } else if (!IsFrameByte(b)) {
        // A frame byte outside a record carries nothing; other bytes stand for themselves.
        OutByte(b);
    }
    return true;
}

constexpr plat::StringResource kStrings[] = {
    {20, "Plain text (test pair)"}, {21, "0"}, {60, "TXT"}, {98, "0"}, {99, "Test pair"},
};

int IntermediateToText(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    if (int check = CheckFormatName(argv[1], "plain text"); check != 0) ExitConverter(check);
    testpair::Forcing forcing = testpair::ReadForcing(argc, argv);
    // A list that cannot be opened does not stop the conversion; its reports are lost.
    if ((Options().option_word & kOptExceptionList) != 0) {
        ExceptionListOpen(Options().exception_list_name.c_str());
    }
    const char* intermediate = Options().intermediate_name.c_str();
    FileHandle in = FileOpenMode(intermediate, 1);
    if (in == kNoFile) AbortConverterTo(kExitCannotCreate);
    FileHandle out = FileOpenMode(argv[1], 2);
    if (out == kNoFile) AbortConverterTo(kExitCannotOpen);
    ProgressInit(FileSizeByName(intermediate), 0, 2);
    if (int open = StreamOpen(in, out, 4096); open != 0) AbortConverterTo(open);
    testpair::ForcedRun run(forcing);
    ReadSourceFilterCode();
    run.Check();
    while (ConvertNext())
        run.Check();
    run.Flush();
    ExceptionListClose();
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
    static const FilterDescriptor descriptor{"PVX97T",           97,      Direction::To, false,
                                             IntermediateToText, nullptr, kStrings};
    return descriptor;
}
