// Character property pages: every run's modifiers copied into two table caches, and the
// character properties at a text position.
#include <algorithm>
#include <vector>

#include "le_bytes.h"
#include "modifiers.h"
#include "property_pages.h"
#include "reader_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

// One offset byte a run: 4 (crun + 1) + crun bytes must stay in front of the count at 511.
constexpr int kMaxRuns = 101;

struct CharacterPages {
    TableCache runs, bytes;
    RunOrder order;
    bool kept = false;
    int64_t first = 0, limit = 0;
    int index = 0;
    CharacterProperties record;
    // The styles last compared with: a paragraph style's record and a character style index,
    // and the record of both.
    bool compared = false;
    CharacterProperties compared_para;
    int32_t compared_istd = 0;
    CharacterProperties compared_style;
};
pvx::PerRun<CharacterPages> g_pages;

// The value stays: a symbol character takes its size from the run.
template <typename T>
void DropIfStyles(Given<T>& run, const Given<T>& style) {
    if (run.set && style.set && run.v == style.v) run.set = 0;
}

// A font, size, language, letter spacing, colour, underline or two-valued attribute that a run
// gives with the very value its styles give counts as not given: Word writes runs both with and
// without such values, and the records written for a run must not depend on which.
void DropStyleValues(CharacterPages& t, CharacterProperties& c,
                     const CharacterProperties& para_style) {
    if (!t.compared || t.compared_istd != c.istd.v || !(t.compared_para == para_style)) {
        t.compared_style = para_style;
        GetCharStyleChp(c.istd.v, t.compared_style, false);
        t.compared_para = para_style;
        t.compared_istd = c.istd.v;
        t.compared = true;
    }
    const CharacterProperties& style = t.compared_style;
    for (auto field :
         {&CharacterProperties::fBold, &CharacterProperties::fItalic,
          &CharacterProperties::fOutline, &CharacterProperties::fSmallCaps,
          &CharacterProperties::fCaps, &CharacterProperties::fStrike, &CharacterProperties::fShadow,
          &CharacterProperties::ico, &CharacterProperties::kul})
        DropIfStyles(c.*field, style.*field);
    for (auto field : {&CharacterProperties::ftc, &CharacterProperties::hps,
                       &CharacterProperties::lid, &CharacterProperties::dxaSpace})
        DropIfStyles(c.*field, style.*field);
}

void TakePage(CharacterPages& t, const uint8_t* page) {
    int crun = std::min<int>(page[kPageSize - 1], kMaxRuns);
    for (int i = 0; i < crun; ++i) {
        t.runs.Append32(U32(page + 4 * i));
        t.runs.Append32(U32(page + 4 * (i + 1)));
        t.order.Add(static_cast<int32_t>(U32(page + 4 * i)),
                    static_cast<int32_t>(U32(page + 4 * (i + 1))));
        t.runs.Append32(static_cast<uint32_t>(t.bytes.Size()));
        int b = page[4 * (crun + 1) + i];
        int at = 2 * b;
        // A record that would pass the page's end gives the run no properties.
        if (b == 0 || at >= kPageSize - 1 || at + 1 + page[at] > kPageSize - 1) {
            t.bytes.Append8(0);
            continue;
        }
        t.bytes.Append(page + at, page[at] + 1);
    }
}

}  // namespace

void LoadCharacterPropertyPages(uint32_t offset, uint32_t length) {
    CharacterPages& t = g_pages.Get();
    t.runs.Open(12000);
    t.order = {};
    t.bytes.Open(24000);
    ForEachPropertyPage(offset, length, [&](const uint8_t* page) { TakePage(t, page); });
    t.order.Finish(t.runs);
}

void CloseCharacterPropertyPages() {
    CharacterPages& t = g_pages.Get();
    t.runs.Close();
    t.bytes.Close();
}

int GetChpAt(int32_t p, CharacterProperties& c, const CharacterProperties& para_style) {
    CharacterPages& t = g_pages.Get();
    int64_t f = CpToFc(p);
    if (t.kept && t.first <= f && f < t.limit) {
        if (InChpPieceRange(p)) {
            CopyPieceChp(c);
        } else {
            c = t.record;
            ApplyPiecePrmToChp(p, c, &para_style);
        }
        DropStyleValues(t, c, para_style);
        return 0;
    }
    InitChp(c);
    RunHit hit = FindRun(t.runs, t.order, f, t.kept && f < t.first, t.index);
    if (hit.index < 0) {
        ApplyPiecePrmToChp(p, c, &para_style);
        DropStyleValues(t, c, para_style);
        return -1;
    }
    t.kept = true;
    t.first = hit.first;
    t.limit = hit.limit;
    t.index = hit.index;
    uint8_t count = 0;
    t.bytes.ReadAt(static_cast<int32_t>(hit.bytes_at), &count, 1);
    uint8_t bytes[256];
    int32_t got = t.bytes.ReadAt(static_cast<int32_t>(hit.bytes_at) + 1, bytes, count);
    // The run's character style, learnt from its own modifiers, over the paragraph style.
    CharacterProperties scratch;
    InitChp(scratch);
    ApplyCharacterModifierBytes(bytes, static_cast<size_t>(got), scratch, nullptr);
    CharacterProperties style = para_style;
    GetCharStyleChp(scratch.istd.v, style, false);
    ApplyCharacterModifierBytes(bytes, static_cast<size_t>(got), c, &style);
    t.record = c;
    ApplyPiecePrmToChp(p, c, &para_style);
    DropStyleValues(t, c, para_style);
    return 0;
}

}  // namespace word6::reader
