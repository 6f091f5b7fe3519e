// The document routine of PVX33T: the run's set-up, the text loop over the whole intermediate
// stream, the document written from what it collected, and the run's end.
//
// A document cannot be written front to back: its styles and layouts stand before the body,
// and are known only once the body has been read. Everything goes into queues first, and the
// document is put together from them at the end.
#include <memory>
#include <string>

#include "pvx/runtime.h"
#include "writer/assembly.h"
#include "writer/dispatch.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/layouts.h"
#include "writer/sections.h"
#include "writer/tarnly_writer.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

using tarnly::writer::TarnlyWriter;

constexpr char kFormatDescription[] = "Tarnly Professional 1.x - 3.1";
constexpr int32_t kStreamBuffer = 4096;

// The tab readers of the look-ahead take the exact positions for the length of the run.
class ExactTabs {
  public:
    ExactTabs() { Tabs().twips = 1; }
    ~ExactTabs() { Tabs().twips = 0; }
    ExactTabs(const ExactTabs&) = delete;
    ExactTabs& operator=(const ExactTabs&) = delete;
};

bool MakeQueues(TarnlyWriter& w) {
    for (int* q : {&w.layout_queue, &w.style_queue, &w.frame_queue, &w.table_column_queue,
                   &w.text.body, &w.text.paragraph}) {
        *q = QueueNew(tarnly::writer::kQueueSize);
        if (*q == tarnly::writer::kNoQueue) return false;
    }
    return true;
}

void FreeQueues(TarnlyWriter& w) {
    // First the queues of tables still waiting for a table inside them to end.
    tarnly::writer::FreeFrameWriting(w);
    for (int* q : {&w.text.body, &w.text.paragraph, &w.layout_queue, &w.style_queue, &w.frame_queue,
                   &w.table_column_queue, &w.summary_queue, &w.quoted_run_queue,
                   &w.header_tag_queue, &w.page_tag_queue}) {
        if (*q != tarnly::writer::kNoQueue) QueueFree(*q);
        *q = tarnly::writer::kNoQueue;
    }
}

}  // namespace

int TarnlyWriterMain(int argc, char** argv) {
    ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    ExactTabs exact_tabs;
    const std::string document = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (int check = CheckFormatName(document.c_str(), kFormatDescription); check != 0)
        ExitConverterTo(check);
    const std::string intermediate = Options().intermediate_name;
    const uint32_t option_word = Options().option_word;
    ProgressInit(FileSizeByName(intermediate.c_str()), static_cast<int>(option_word & kOptAlways),
                 2);
    const bool exception_list = (option_word & kOptExceptionList) != 0;
    if (exception_list)
        ExceptionListOpen(Options().exception_list_name.c_str(),
                          tarnly::writer::PutExceptionMarkByte);

    // The intermediate file first: a run that cannot read it leaves an old document alone.
    FileHandle input = FileOpenMode(intermediate.c_str(), 1);
    if (input == kNoFile) ExitConverterTo(kExitCannotCreate);
    FileHandle output = FileOpenMode(document.c_str(), 2);
    if (output == kNoFile) {
        FileClose(input);
        ExitConverterTo(kExitCannotOpen);
    }
    if (StreamOpen(input, output, kStreamBuffer) != 0) {
        FileClose(input);
        FileClose(output);
        ExitConverterTo(kExitNoMemory);
    }

    auto writer = std::make_unique<TarnlyWriter>();
    TarnlyWriter& w = *writer;
    w.document = document;
    if (!MakeQueues(w) || !tarnly::writer::CreateFirstLayout(w)) {
        FreeQueues(w);
        StreamClose();
        FileClose(input);
        FileClose(output);
        ExitConverterTo(kExitNoMemory);
    }
    ReadSourceFilterCode();
    tarnly::writer::ResetFormat(w);
    tarnly::writer::TextLoop(w);
    tarnly::writer::WriteAllLayouts(w);
    tarnly::writer::AssembleDocument(w);
    ProgressDone();
    FreeQueues(w);

    StreamClose();
    FileClose(input);
    FileClose(output);
    if (exception_list) ExceptionListClose();
    FileDelete(intermediate.c_str());
    const int recorded = RecordedExitCode();
    ExitConverterTo(IsWarning(recorded) ? recorded : kExitSuccess);
}

}  // namespace pvx
