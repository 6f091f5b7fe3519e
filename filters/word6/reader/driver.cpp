// The document routine: the compound file and its "WordDocument" stream opened, the tables
// loaded, then the prologue, the main text character by character, and the epilogue.
#include <memory>

#include "cfb_read.h"
#include "pvx/cache.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "reader.h"
#include "reader_state.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace {

constexpr char kFormatName[] = "MS Word for Windows 6.0";
constexpr int kCacheSlots = 18;
constexpr int32_t kOutputBuffer = 4096;

bool IsMark(int c) {
    return c == 13 || c == 7 || c == 12 || c == 11;
}

// A run's character style, resolved over its paragraph style, kept while neither changes.
struct CharStyleCache {
    int para = -1, style = -1;
    CharacterProperties record;
    const CharacterProperties& Get(int para_istd, const CharacterProperties& para_chp, int istd) {
        if (para_istd != para || istd != style) {
            record = para_chp;
            GetCharStyleChp(istd, record, false);
            para = para_istd;
            style = istd;
        }
        return record;
    }
};

void WalkMainText(Records& r) {
    const int32_t end = MainTextEnd();
    CharacterProperties style_chp;
    CharStyleCache current_char, previous_char;
    for (int32_t p = Doc().fcMin; p < end - 1; ++p) {
        int c = TextCharAt(p);
        pvx::ProgressAddBytes(1);
        if (c < 0) break;  // a text that runs past the stream ends with it
        if (IsMark(c)) {
            HandleParagraphEnd(0, c, p, r);
            continue;
        }
        CharacterProperties &previous = r.chp[0], &current = r.chp[1];
        GetStyleChp(r.pap[1].istd.v, style_chp);
        GetChpAt(p - 1, previous, style_chp);
        GetChpAt(p, current, style_chp);
        const CharacterProperties& char_style =
            current_char.Get(r.pap[1].istd.v, style_chp, current.istd.v);
        if (!(previous == current)) {
            const CharacterProperties& previous_style =
                previous_char.Get(r.pap[1].istd.v, style_chp, previous.istd.v);
            RunChpOff(previous, current, previous_style, style_chp);
            RunChpOn(previous, current, char_style, style_chp);
        }
        WriteCharacter(0, c, current, r.pap[1], r.sep[1], p);
        TrackLineWidth(c, r.sep[1], r.pap[1], current);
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
    if (r.chp[1].fVanish.v && r.chp[1].fVanish.set && CharState().hidden_open) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        CharState().hidden_open = false;
    }
    SectionProperties fresh;
    InitSep(fresh);
    EndSectionColumns(r.sep[1], fresh);
    WriteDocumentEpilogue(r.chp[1], r.pap[1], r.sep[1]);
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
