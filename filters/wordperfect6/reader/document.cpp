// ConvertWp6Document: one run of the WordPerfect 6 reader, from the header to the result.
#include <memory>
#include <string>

#include "pvx/runtime.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/packet_stream.h"
#include "reader/prefix.h"
#include "reader/prelude.h"
#include "reader/text_loop.h"
#include "reader/wp6_reader.h"
#include "shared/output_blocks.h"

namespace pvx {
namespace {

using wp6::Wp6Reader;

constexpr int32_t kStreamBuffer = 2048;
constexpr char kFormat60[] = "WordPerfect 6.0";
constexpr char kFormat61[] = "WordPerfect 6.1";

// The reader of the run is the one the packet callbacks reach, until the run ends.
class ActiveRun {
  public:
    explicit ActiveRun(Wp6Reader* r) { wp6::SetActiveReader(r); }
    ~ActiveRun() { wp6::SetActiveReader(nullptr); }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
};

void OpenWp6Document(Wp6Reader& r, int argc, char** argv) {
    ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    const std::string& version = Options().version_code;
    const char* format = !version.empty() && version[0] == '1' ? kFormat61 : kFormat60;
    if (int check = CheckFormatName(r.document_path.c_str(), format); check != 0)
        ExitConverter(check);
    const int64_t size = FileSizeByName(r.document_path.c_str());
    ProgressInit(size, static_cast<int>(Options().option_word & kOptAlways), 1);
    wp6::SetPacketBudget(r, size);
    if (r.document_path.empty()) AbortConverter(kExitCannotOpen);
    // An ordinary open: the document is the host's and stays whatever the run's end.
    r.input = FileOpenTracked(r.document_path.c_str(), 1, 0);
    if (r.input == kNoFile) AbortConverter(kExitCannotOpen);
    wp6::ReadWp6HeaderOf(r);
    Tabs().twips = 1;
    wp6::ResetDocumentState(r.state);
}

void OpenWp6Output(Wp6Reader& r) {
    if (FileSeek(r.input, r.document_offset, 0) < 0) AbortConverter(kExitReadError);
    r.output = FileOpenTracked(Options().intermediate_name.c_str(), 2, 0);
    if (r.output == kNoFile) AbortConverter(kExitCannotCreate);
    if (int code = StreamOpen(r.input, r.output, kStreamBuffer); code != 0) AbortConverter(code);
    r.streams_open = true;
}

[[noreturn]] void FinishWp6Document(Wp6Reader& r) {
    StreamClose();
    r.streams_open = false;
    Tabs().twips = 0;
    ProgressDone();
    FileClose(r.input);
    FileClose(r.output);
    const int recorded = RecordedExitCode();
    const bool warned = WarningFlag() || recorded == kExitWarningDamaged;
    ExitConverter(warned ? kExitWarningPartial : kExitSuccess);
}

}  // namespace

int ConvertWp6Document(int argc, char** argv) {
    // The reader's state is large for a converter thread's stack.
    auto reader = std::make_unique<Wp6Reader>();
    Wp6Reader& r = *reader;
    ActiveRun active(&r);
    wp6::ResetOutputBlocks();
    wp6::ResetOutlineLevels(r);
    r.document_path = argc > 1 && argv[1] != nullptr ? argv[1] : "";

    OpenWp6Document(r, argc, argv);
    wp6::ReadWp6Prefix(r);
    OpenWp6Output(r);
    wp6::WriteWp6Prelude(r);
    wp6::Wp6TextLoop(r);
    FinishWp6Document(r);
}

}  // namespace pvx
