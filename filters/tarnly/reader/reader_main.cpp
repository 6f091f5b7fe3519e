// The document routine of PVX33F: recognition, the order of the output, and the run's end.
//
// The font table must follow the stream's first record but is complete only when the whole
// body has been read, so everything after the first record is held in a byte queue and
// copied out behind the font table at the end. A block-streaming run writes in the order it
// reads and goes without a font table.
#include <memory>
#include <string>

#include "output/output_queue_stack.h"
#include "pvx/runtime.h"
#include "reader/body.h"
#include "reader/fonts.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/layouts.h"
#include "reader/sections.h"
#include "reader/styles.h"
#include "reader/tarnly_reader.h"
#include "reader/text_out.h"

namespace pvx {

namespace {

using tarnly::TarnlyReader;

constexpr char kFormatDescription[] = "Tarnly Professional 1.x, 2.0, 3.0";
constexpr int32_t kStreamBuffer = 2048;
// Held in memory up to this much, spilled to its file beyond it in blocks of half the size.
constexpr int32_t kMainQueueSize = 1 << 16;
constexpr int kHeaderLookahead = 17;
// Header and footer text written again at layout changes: what a document may cause beyond
// its own size.
constexpr int64_t kHeaderBudgetBase = int64_t{4} << 20;
constexpr int64_t kHeaderBudgetFactor = 16;
// Empty table cells that table completion may write.
constexpr int64_t kCellBudgetBase = 8192;

// The first bytes of the input, given back exactly as they came.
std::string LookAhead(TarnlyReader& r, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        int c = tarnly::Get(r);
        if (c < 0) break;
        bytes.push_back(static_cast<char>(c));
    }
    tarnly::UngetText(r, bytes);
    return bytes;
}

bool IsEncrypted(TarnlyReader& r) {
    return LookAhead(r, 9) == "[encrypt]";
}

bool HeaderAccepted(TarnlyReader& r) {
    const std::string bytes = LookAhead(r, kHeaderLookahead);
    auto begins = [&](const std::string& header, size_t at = 0) {
        return bytes.size() >= at + header.size() && bytes.compare(at, header.size(), header) == 0;
    };
    return begins("[ver]\r\n\t4\r\n") || begins("[ver]\r\r\n\t4\r\r\n") ||
           begins("[ver]\r\n\t4\r\n", 4) || begins("[ver]\n\t4\n") || begins("[ver]\r\n\t3\r\n");
}

void FreeRun(TarnlyReader& r) {
    tarnly::FreeFrames(r);
    FreeLayoutQueues(r);
    if (r.main_queue != -1) QueueFree(r.main_queue);
    r.main_queue = -1;
}

int Convert(TarnlyReader& r) {
    if (IsEncrypted(r)) return kExitProtected;
    if (!HeaderAccepted(r)) return kExitWrongFormat;
    tarnly::DecRecord(codes::SourceFilterId, {33});
    tarnly::StateReset(r);
    if (!r.block_streaming) PushOutputQueue(r.main_queue);
    Tabs().twips = 1;

    int result = tarnly::SectionLoop(r);
    if (result != 0) return result;
    tarnly::EmitStyles(r);
    tarnly::ApplyLayout(r);
    if (r.frames.page_frames > 0) tarnly::EmitPageFrames(r, 1);
    r.current_style = r.default_style;
    int count = 0;
    result = tarnly::BodyLoop(r, count, true, false);
    PopOutputQueue();
    if (!r.block_streaming) {
        tarnly::EmitFontTable(r);
        for (int b = QueueGet(r.main_queue); b != -1; b = QueueGet(r.main_queue))
            OutByte(b);
    }
    return result;
}

}  // namespace

int TarnlyReaderMain(int argc, char** argv) {
    ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    const char* source = argc > 1 ? argv[1] : nullptr;
    if (CheckFormatName(source, kFormatDescription) != 0) ExitConverter(kExitSuccess);
    const int64_t size = source != nullptr ? FileSizeByName(source) : 0;
    ProgressInit(size, static_cast<int>(Options().option_word & kOptAlways), 1);
    if (source == nullptr || *source == '\0') ExitConverter(kExitCannotOpen);
    FileHandle in = FileOpenMode(source, 1);
    if (in == kNoFile) ExitConverter(kExitCannotOpen);
    FileHandle out = FileOpenMode(Options().intermediate_name.c_str(), 2);
    if (out == kNoFile) {
        FileClose(in);
        ExitConverter(kExitCannotCreate);
    }
    if (StreamOpen(in, out, kStreamBuffer) != 0) {
        FileClose(in);
        FileClose(out);
        ExitConverter(kExitNoMemory);
    }
    // Every run starts from the initial state of the reader, whatever a run before left.
    ResetOutputQueues();
    auto reader = std::make_unique<TarnlyReader>();
    TarnlyReader& r = *reader;
    r.source = source;
    r.file = in;
    r.source_size = size;
    r.frames.cell_budget = kCellBudgetBase + size;
    r.block_streaming = StreamIsBlockRun();
    r.header_budget = kHeaderBudgetBase + kHeaderBudgetFactor * size;
    r.main_queue = QueueNew(kMainQueueSize);
    if (r.main_queue == -1) {
        StreamClose();
        FileClose(in);
        FileClose(out);
        ExitConverter(kExitNoMemory);
    }

    int result = Convert(r);
    ResetOutputQueues();
    Tabs().twips = 0;
    FreeRun(r);
    ProgressDone();
    StreamClose();
    QueueFreeAll();
    FileClose(out);
    FileClose(in);
    int recorded = RecordedExitCode();
    if (result == 0 && IsWarning(recorded)) result = recorded;
    ExitConverter(result);
}

}  // namespace pvx
