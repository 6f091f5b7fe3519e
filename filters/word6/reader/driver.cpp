// The document routine: the compound file and its "WordDocument" stream opened, the tables
// loaded, then the prologue, the main text character by character, and the epilogue.
#include <memory>

#include "cfb_read.h"
#include "pvx/cache.h"
#include "pvx/catalogue.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "reader.h"
#include "reader_state.h"
#include "structure.h"
#include "tables.h"
#include "text_walk.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr char kFormatName[] = "MS Word for Windows 6.0";
constexpr int kCacheSlots = 18;
constexpr int32_t kOutputBuffer = 4096;
constexpr int kPageBreak = 12;

void WalkMainText(Records& r) {
    const int32_t end = MainTextEnd();
    SetWalkLimit(end - 1);
    AttributeWalk attributes;
    for (int32_t p = Doc().fcMin; p < end - 1; ++p) {
        int c = TextCharAt(p);
        pvx::ProgressAddBytes(1);
        if (c < 0) break;  // a text that runs past the stream ends with it
        WriteSubdocIncludeAt(p);
        if (c == kPageBreak && !SectionStartsAfter(p)) {
            // Word ends no paragraph at a page break that is not a section mark: the
            // paragraph's properties run on past it to its mark.
            attributes.At(p, r);
            pvx::CodeBare(codes::HardPageBreak);
            continue;
        }
        if (IsParagraphMark(c)) {
            HandleParagraphEnd(kMainText, c, p, r);
            continue;
        }
        attributes.At(p, r);
        WriteBookmarksAt(p + 1);
        bool consumed =
            (HasNoteTables() && ConvertNoteAt(p, r.sep[1], r.pap[1])) ||
            (HasDrawnObjects() && ConvertDrawnObjectAt(kMainText, p, r.sep[1], r.pap[1], r.chp[1]));
        const int32_t at = p;
        if (!consumed) WriteCharacter(kMainText, c, r.chp[1], r.pap[1], r.sep[1], p);
        // A field moves the walk past its end.
        if (p > at) pvx::ProgressAddBytes(p - at);
        TrackLineWidth(c, r.sep[1], r.pap[1], r.chp[1], p);
    }
}

}  // namespace

int ConvertWord6Document(int argc, char** argv) {
    pvx::ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    const char* source = argc > 1 ? argv[1] : nullptr;
    if (pvx::CheckFormatName(source, kFormatName) != 0) Word6Abort(pvx::kExitWarningDamaged);
    SetAllocFailureExit(Word6AbortCallback);
    pvx::Tabs().twips = 1;
    if (pvx::CacheInit(kCacheSlots, Word6AbortCallback) != 0) Word6Abort(pvx::kExitNoMemory);
    DocFile() = -1;
    DocStream() = -1;
    Doc() = Word6DocInfo{};
    if (source == nullptr || *source == '\0') Word6Abort(pvx::kExitCannotOpen);
    int file = cfb::CfbReadOpen(source, Word6AbortCallback);
    if (file < 0) Word6Abort(pvx::kExitWrongFormat);
    DocFile() = file;
    int stream = cfb::CfbReadOpenStream(file, "WordDocument");
    if (stream < 0) Word6Abort(pvx::kExitWrongFormat);
    DocStream() = stream;
    pvx::FileHandle out = pvx::FileOpenTracked(pvx::Options().intermediate_name.c_str(), 2, 0);
    if (out == pvx::kNoFile) Word6Abort(pvx::kExitCannotCreate);
    if (pvx::StreamOpen(-1, out, kOutputBuffer) != 0) Word6Abort(pvx::kExitNoMemory);
    SetTablesCharacterSet(0);
    if (ReadWord6Fib() != 0) Word6Abort(pvx::kExitWrongFormat);
    Doc().file_size = pvx::FileSizeByName(source);
    SetTablesCharacterSet(Doc().chse_tables);

    // The records are large for a converter thread's stack.
    auto records = std::make_unique<Records>();
    Records& r = *records;
    InitSep(r.sep[0]);
    InitPap(r.pap[0]);
    InitChp(r.chp[0]);
    WriteDocumentPrologue(r.sep[1], r.pap[1], r.chp[1], source);
    ResetLineTracker();
    WalkMainText(r);
    // A hidden-text wrapper still open ends with the main text, whatever the last character
    // record says: one opened ahead for a hidden paragraph the walk never reached would
    // otherwise leave its record without an end.
    if (CharState().hidden_open) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        CharState().hidden_open = false;
    }
    WriteRemainingSubdocIncludes();
    CloseOpenBookmarks();
    WriteDocumentEpilogue(r.chp[1], r.pap[1], r.sep[1]);
    // The last section's columns hold its last paragraph too: they end behind its mark, as
    // a writer needs them to keep the section's page set-up whole.
    SectionProperties fresh;
    InitSep(fresh);
    EndSectionColumns(r.sep[1], fresh);
    pvx::Tabs().twips = 0;
    pvx::StreamClose();
    pvx::FileClose(out);
    cfb::CfbReadCloseStream(stream);
    cfb::CfbReadClose(file);
    DocStream() = -1;
    DocFile() = -1;
    pvx::CacheCloseAll();
    pvx::ProgressDone();
    Word6Abort(pvx::kExitSuccess);
}

}  // namespace word6::reader
