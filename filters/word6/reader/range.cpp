// The walk over a stretch of text other than the main text: a note, a text box, a header or
// footer, a field result. It keeps records of its own, so the walk it is nested in goes on
// where it was.
#include <algorithm>
#include <memory>

#include "cfb_read.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "structure.h"
#include "tables.h"
#include "text_walk.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr char kTextRepeated[] =
    "notes, headers or text boxes repeating text far beyond the document's size were left out";
constexpr char kPicturesRepeated[] =
    "pictures repeating bytes far beyond the document's size were left out";

struct WalkState {
    int depth = 0;
    int32_t limit = 0;
    int32_t story_start = -1;  // the first position of the note or header walked, or -1
    int64_t text_used = 0, picture_bytes_used = 0;
};
pvx::PerRun<WalkState> g_walk;

// Closes a hidden or deleted text wrapper that the stretch opened and left open.
void CloseWrappers(const CharacterProperties& c, bool hidden_before, bool deleted_before) {
    CharacterState& state = CharState();
    if (c.fRMarkDel.v && state.deleted_open && !deleted_before) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        state.deleted_open = false;
    }
    if (c.fVanish.v && state.hidden_open && !hidden_before) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        state.hidden_open = false;
    }
}

}  // namespace

int RangeDepth() {
    return g_walk.Get().depth;
}

bool TakeTextBudget(int64_t positions) {
    WalkState& walk = g_walk.Get();
    const int64_t budget = 4 * static_cast<int64_t>(StoryStart(kStoryCount)) + (int64_t{1} << 20);
    if (walk.text_used + positions > budget) {
        pvx::Warn(pvx::kExitWarningPartial, kTextRepeated);
        return false;
    }
    walk.text_used += positions;
    return true;
}

bool TakePictureBudget(int64_t bytes) {
    WalkState& walk = g_walk.Get();
    const int64_t budget = 4 * std::max(Doc().file_size, Doc().stream_size) + (int64_t{1} << 26);
    if (walk.picture_bytes_used + bytes > budget) {
        pvx::Warn(pvx::kExitWarningPartial, kPicturesRepeated);
        return false;
    }
    walk.picture_bytes_used += bytes;
    return true;
}

int32_t WalkLimit() {
    return g_walk.Get().limit;
}

void SetWalkLimit(int32_t limit) {
    g_walk.Get().limit = limit;
}

int32_t PreviousCharacter(int32_t p) {
    return p == g_walk.Get().story_start ? p : p - 1;
}

int ConvertWord6Range(int32_t start, int32_t limit, int kind, const SectionProperties& s,
                      const ParagraphProperties& p, const CharacterProperties& c) {
    WalkState& walk = g_walk.Get();
    if (walk.depth >= kMaxRangeDepth || start >= limit || start < Doc().fcMin) return 0;
    const bool sub_document = kind == kNoteText || kind == kHeaderText;
    if (sub_document && !TakeTextBudget(static_cast<int64_t>(limit) - start)) return 0;
    const int stream = DocStream();
    const int64_t kept = cfb::CfbReadTell(stream);
    // The records are large for a converter thread's stack.
    auto records = std::make_unique<Records>();
    Records& r = *records;
    InitSep(r.sep[0]);
    InitPap(r.pap[0]);
    InitChp(r.chp[0]);
    r.sep[1] = s;
    const bool bracketed = kind == kBracketedResult;
    const int walk_kind = bracketed ? kFieldResult : kind;
    const CharacterState before = CharState();
    if (sub_document) {
        InitPap(r.pap[1]);
        InitChp(r.chp[1]);
        ResetLineTracker();
        WriteTextPrologue(r.sep[1], r.pap[1], r.chp[1], start, kind);
    } else {
        if (bracketed) BeginStyleRange(s, p.istd.v);
        r.pap[1] = p;
        r.chp[1] = c;
    }
    const int32_t outer_limit = walk.limit;
    const int32_t outer_story_start = walk.story_start;
    ++walk.depth;
    walk.limit = limit;
    if (sub_document) walk.story_start = start;
    AttributeWalk attributes;
    bool closed = !bracketed;
    for (int32_t q = start; q < limit; ++q) {
        int ch = TextCharAt(q);
        if (ch < 0) break;
        if (IsParagraphMark(ch)) {
            bool last = q == limit - 1;
            HandleParagraphEnd(bracketed && last ? kLastResultMark : walk_kind, ch, q, r);
            if (bracketed && last) closed = true;
            continue;
        }
        attributes.At(q, r);
        bool consumed =
            HasDrawnObjects() && ConvertDrawnObjectAt(walk_kind, q, r.sep[1], r.pap[1], r.chp[1]);
        if (!consumed) WriteCharacter(walk_kind, ch, r.chp[1], r.pap[1], r.sep[1], q);
        TrackLineWidth(ch, r.sep[1], r.pap[1], r.chp[1], q);
        if (!closed && q >= limit - 1) {
            pvx::CodeBare(codes::GeneratedTextEnd);
            closed = true;
        }
    }
    // A stretch cut short by the end of the stream still closes what it opened.
    if (!closed) pvx::CodeBare(codes::GeneratedTextEnd);
    CloseWrappers(r.chp[1], before.hidden_open, before.deleted_open);
    if (sub_document) {
        WriteSubdocumentEpilogue(r.sep[1], r.pap[1], r.chp[1], kind);
        // The text around a note or header goes on in its own font.
        SetLanguage(before.language);
        SetFont(before.font);
        SetFontSize(before.size);
    }
    walk.limit = outer_limit;
    walk.story_start = outer_story_start;
    --walk.depth;
    cfb::CfbReadSeek(stream, kept);
    return 0;
}

}  // namespace word6::reader
