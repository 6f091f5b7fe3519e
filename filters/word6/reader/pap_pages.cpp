// Paragraph property pages: every run's style number and modifiers copied into two table
// caches, and the paragraph properties at a text position.
#include <algorithm>
#include <vector>

#include "cfb_read.h"
#include "le_bytes.h"
#include "modifiers.h"
#include "property_pages.h"
#include "reader_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

// Seven-byte entries: 4 (crun + 1) + 7 crun bytes must stay in front of the count at 511.
constexpr int kMaxRuns = 46;

// Answers which paragraph properties hold at a text position. Loading copies each page's runs into
// one cache and their style numbers and modifiers into another, linked by an offset, and must come
// before lookups. GetPapAt finds the run, builds the record from defaults, style number and
// modifiers, and keeps it with its range, so nearby positions need no new search. Modifiers of the
// text piece are applied last, on the caller's copy.
struct ParagraphPages {
    TableCache runs, bytes;
    RunOrder order;
    bool kept = false;
    int64_t first = 0, limit = 0;
    int index = 0;
    ParagraphProperties record;
};
pvx::PerRun<ParagraphPages> g_pages;

void TakePage(ParagraphPages& t, const uint8_t* page) {
    int crun = std::min<int>(page[kPageSize - 1], kMaxRuns);
    for (int i = 0; i < crun; ++i) {
        t.runs.Append32(U32(page + 4 * i));
        t.runs.Append32(U32(page + 4 * (i + 1)));
        t.order.Add(static_cast<int32_t>(U32(page + 4 * i)),
                    static_cast<int32_t>(U32(page + 4 * (i + 1))));
        // The offset is taken before the bytes are appended, so it points to the length word that
        // starts this run's entry.
        t.runs.Append32(static_cast<uint32_t>(t.bytes.Size()));
        int b = page[4 * (crun + 1) + 7 * i];
        int at = 2 * b;
        // Offsets and lengths are stored in units of two bytes: an entry of 200 points to byte
        // 400, and a 5 there means 10 bytes, from 401 to 410.
        int length = at < kPageSize ? 2 * page[at] : 0;
        // A run without bytes, or whose bytes would reach the count at the page's end, still gets
        // an entry of length 0, so its offset stays valid.
        if (b == 0 || at + 1 + length > kPageSize - 1) {
            t.bytes.Append16(0);
            continue;
        }
        t.bytes.Append16(static_cast<uint16_t>(length));
        t.bytes.Append(page + at + 1, length);
    }
}

}  // namespace

void LoadParagraphPropertyPages(uint32_t offset, uint32_t length) {
    ParagraphPages& t = g_pages.Get();
    t.runs.Open(12000);
    t.order = {};
    t.bytes.Open(24000);
    ForEachPropertyPage(offset, length, [&](const uint8_t* page) { TakePage(t, page); });
    t.order.Finish(t.runs);
}

void CloseParagraphPropertyPages() {
    ParagraphPages& t = g_pages.Get();
    t.runs.Close();
    t.bytes.Close();
}

int GetPapAt(int32_t p, ParagraphProperties& pap) {
    ParagraphPages& t = g_pages.Get();
    int64_t f = CpToFc(p);
    // In a complex document the paragraph's mark decides its properties, so the search uses the
    // mark's file position.
    if (Doc().complex) f = ParagraphMarkFc(p);
    if (t.kept && t.first <= f && f < t.limit) {
        if (InPapPieceRange(p)) {
            CopyPiecePap(pap);
        } else {
            pap = t.record;
            ApplyPiecePrmToPap(p, pap);
        }
        return 0;
    }
    InitPap(pap);
    RunHit hit = FindRun(t.runs, t.order, f, t.kept && f < t.first, t.index);
    if (hit.index < 0) {
        ApplyPiecePrmToPap(p, pap);
        return -1;
    }
    t.kept = true;
    t.first = hit.first;
    t.limit = hit.limit;
    t.index = hit.index;
    // Zeroed so that a failed read of the length gives an empty entry.
    uint8_t head[2] = {};
    t.bytes.ReadAt(static_cast<int32_t>(hit.bytes_at), head, 2);
    std::vector<uint8_t> bytes(U16(head));
    int32_t got = t.bytes.ReadAt(static_cast<int32_t>(hit.bytes_at) + 2, bytes.data(),
                                 static_cast<int32_t>(bytes.size()));
    if (got >= 2) {
        // A paragraph without widow control of its own has its style's, as in Word: a style
        // that switches it off leaves it off in its paragraphs.
        ParagraphProperties style;
        GetStylePap(U16(bytes.data()), style);
        // Set before the modifiers are applied, so that one of the paragraph's own can still
        // override it.
        pap.fWidowControl = style.fWidowControl;
    }
    ApplyParagraphModifierBytes(bytes.data(), static_cast<size_t>(got), pap);
    // Kept before the piece's modifiers go in, because the same run may also serve positions in
    // other pieces.
    t.record = pap;
    ApplyPiecePrmToPap(p, pap);
    return 0;
}

// Returns the position of the first character 13 or 7, or of a failed read, from p on, and the end
// of all stories when there is none. The stream's position is put back, so callers can go on
// reading where they were.
int32_t FindParagraphEnd(int32_t p) {
    int stream = DocStream();
    int64_t kept = cfb::CfbReadTell(stream);
    const int32_t end = StoryStart(kStoryCount);
    int32_t q = p;
    for (; q < end; ++q) {
        int c = TextCharAt(q);
        if (c == 13 || c == 7 || c < 0) break;
    }
    cfb::CfbReadSeek(stream, kept);
    return q;
}

}  // namespace word6::reader
