#include "writer/writer_main.h"

#include <string>

#include "cfb_write.h"
#include "pvx/cache.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "word6_shared.h"
#include "writer/bookmarks.h"
#include "writer/characters.h"
#include "writer/disk_pages.h"
#include "writer/dispatch.h"
#include "writer/document_stream.h"
#include "writer/fib.h"
#include "writer/fields.h"
#include "writer/fonts.h"
#include "writer/input.h"
#include "writer/paragraphs.h"
#include "writer/pictures.h"
#include "writer/sections.h"
#include "writer/style_closing.h"
#include "writer/style_sheet.h"
#include "writer/subdocuments.h"
#include "writer/summary.h"
#include "writer/table_caches.h"
#include "writer/text_driver.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr char kFormatDescription[] = "MS Word for Windows 6.0";
constexpr char kStreamName[] = "WordDocument";
constexpr int kCacheSlots = 40;
constexpr int32_t kStreamPage = 20000;
constexpr int32_t kInputBuffer = 512;
constexpr int32_t kTextQueue = 1024;
// Reads past the end of the input the run allows: every loop of the writer stops at the end,
// but one record cut short may be read on many times before the document is finished.
constexpr int32_t kReadsPastEnd = 1 << 20;
constexpr int kParagraphMark = 13;

// The paged cache and the compound-file library report failures here. Before the document
// exists it cannot be created; after that, it cannot be written. Neither leaves a document.
void OnStorageError(int code) {
    if (code == pvx::kExitNoMemory) Word6ExportAbort(code);
    Word6ExportAbort(W().docfile_open ? pvx::kExitWriteError : pvx::kExitCannotOpen);
}

void CloseAllCaches() {
    CloseSectionCaches();
    CloseCharacterCaches();
    CloseParagraphCaches();
    ClosePictureQueue();
    CloseSubdocuments();
}

void ReadDocument() {
    WriterState& w = W();
    bool supplied = false;
    for (;;) {
        if (w.held >= 0) {
            const int held = w.held;
            w.held = -1;
            AddCharacter(held);
            RestoreFont();
            continue;
        }
        int c = pvx::InByte();
        if (c == -1 && w.page_break_held) {
            WriteHeldPageBreak();
            continue;
        }
        if (c == -1) {
            if (!supplied && InputEndsInsideRecord()) pvx::Warn(5, pvx::why::kInputEndsEarly);
            if (w.last_text == kParagraphMark) break;
            if (supplied) {
                AddCharacter(kParagraphMark);
                continue;
            }
            // The text ends with a paragraph mark, supplied when the input has none.
            supplied = true;
            EndParagraphAtLastCharacter(w.para_pending);
            PushBackRecord(pvx::codes::HardReturn);
            c = pvx::InByte();
        }
        if (c == pvx::kEsc) {
            pvx::InByte();  // GS
            const int a = pvx::InByte();
            const int b = pvx::InByte();
            const int d = pvx::InByte();
            c = DispatchIrCode(pvx::CodePack(a, b, d));
        } else if (c == pvx::kUs || c == pvx::kRs) {
            // The end of a record whose text was read on as ordinary text (deleted text): a
            // separator of the stream, never a character of the document.
            continue;
        } else {
            w.code = 0;
        }
        if (c >= 0) AddCharacter(c);
        RestoreFont();
    }
}

void WriteMainText() {
    WriterState& w = W();
    cfb::DocStreamSeek(w.stream, 0);
    const uint8_t zeros[kTextStart] = {};
    StreamWrite(zeros, kTextStart);
    w.fib.fc_min = kTextStart;
    int32_t count = 0;
    uint8_t block[4096];
    for (;;) {
        const int32_t n = pvx::QueueGetBytes(w.text_queue, block, sizeof block);
        if (n <= 0) break;
        StreamWrite(block, n);
        count += n;
    }
    w.fib.ccp_text = count;
}

void EndDocument() {
    WriterState& w = W();
    FlushChpx(w.char_written, w.position);
    WriteMainText();
    DispatchSubdocuments();
    WriteSubdocumentTexts();
    if (SubdocumentsPresent()) {
        // The stories end with one more paragraph mark, in the main text's last properties.
        const uint8_t mark = kParagraphMark;
        StreamWrite(&mark, 1);
        w.position = w.fib.fc_mac;
        FlushChpx(w.char_written, w.position);
        FlushPapx(w.para_written, w.position);
    }
    FlushSection(w.section_written, w.fib.fc_mac);
    WriteSectionProperties();
    WritePictureData();
    PadStreamTo512();
    WriteCharacterPages();
    WriteParagraphPages();
    WriteStyleSheet();
    WriteNotePlexes();
    WriteSectionTable();
    CloseSectionCaches();
    WriteHeaderPlex();
    WriteCharacterBinTable();
    CloseCharacterCaches();
    WriteParagraphBinTable();
    CloseParagraphCaches();
    WriteFontTable();
    WriteFieldTables();
    WriteBookmarkTables();
    WriteDop();
    WriteSummaryStrings();
    WriteWord6Fib();

    pvx::QueueFree(w.text_queue);
    w.text_queue = -1;
    StopRecordCount();
    pvx::StreamClose();
    pvx::FileClose(w.input);
    w.input = -1;
    cfb::DocStreamClose(w.stream);
    w.stream = -1;
    cfb::CloseOutputDocfile();
    pvx::CacheCloseAll();
    pvx::FileDelete(pvx::Options().intermediate_name.c_str());
    pvx::ProgressDone();
}

}  // namespace

void Word6ExportAbort(int code) {
    CloseAllCaches();
    if (code == pvx::kExitSuccess) {
        const int recorded = pvx::RecordedExitCode();
        if (pvx::IsWarning(recorded)) code = recorded;
    }
    pvx::ExitConverterTo(code);
}

int Word6ExportCleanup() {
    CloseAllCaches();
    return 0;
}

int WriteWord6Document(int argc, char** argv) {
    ResetWriterState();
    SetAllocFailureExit(Word6ExportAbort);
    WriterState& w = W();
    pvx::ParseOptions(argc - 2, argv + 2);
    w.document_path = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    const char* path = w.document_path.c_str();
    if (pvx::CheckFormatName(path, kFormatDescription) != 0) Word6ExportAbort(5);
    const char* intermediate = pvx::Options().intermediate_name.c_str();
    pvx::ProgressInit(pvx::FileSizeByName(intermediate),
                      static_cast<int>(pvx::Options().option_word & 1), 2);
    pvx::CacheInit(kCacheSlots, OnStorageError);

    w.input = pvx::FileOpenTracked(intermediate, 1, 0);
    if (w.input == pvx::kNoFile) Word6ExportAbort(pvx::kExitCannotCreate);
    // An old document at the path is not deleted: the new one, created in its place, takes
    // its place only when the run ends well, so a run that fails or is stopped leaves it.
    cfb::OpenOutputDocfile(path, OnStorageError);
    w.docfile_open = true;
    w.stream = cfb::OpenDocfileStreamCached(kStreamName, kStreamPage);
    if (w.stream < 0) Word6ExportAbort(pvx::kExitWriteError);
    if (pvx::StreamOpen(w.input, pvx::kNoFile, kInputBuffer) != 0)
        Word6ExportAbort(pvx::kExitNoMemory);
    pvx::StreamPastEndLimit(kReadsPastEnd);
    StartRecordCount();

    ResetSectionProperties(w.section_written);
    ResetSectionProperties(w.section_pending);
    ResetParagraphProperties(w.para_written);
    ResetParagraphProperties(w.para_pending);
    ResetCharacterProperties(w.char_written);
    ResetCharacterProperties(w.char_pending);
    w.text_queue = pvx::QueueNew(kTextQueue);
    if (w.text_queue < 0) Word6ExportAbort(pvx::kExitNoMemory);
    OpenSectionCaches();
    OpenPictureQueue();
    OpenCharacterCaches();
    OpenParagraphCaches();

    ReadDocument();
    EndDocument();
    Word6ExportAbort(pvx::kExitSuccess);
}

}  // namespace word6::writer
