/*
 * Passes the prepared word to the morphology library through one parameter block and turns what
 * comes back into an engine result. CallMorphology fills the block, calls the library's entry, has
 * ReadAnswer check the block and loads the word's own analyses into the walk state's match list.
 * For a replacement, each proposed text then goes through CheckMorphologyResult, which reads that
 * match list, so the text's analyses must be loaded first. Other results except 11 go through
 * PostLookupChecks.
 */
#include "verify/morphology_call.h"

#include <cstring>

#include "engine/morphology_params.h"
#include "platform/modules.h"
#include "verify/capitalisation.h"
#include "verify/post_lookup.h"
#include "verify/preparation.h"
#include "verify/suggestions.h"

namespace spell::verify {
namespace {

namespace mp = spell::morpho;

constexpr int kMaxTexts = 20;
constexpr int kMaxAnalyses = 60;
// Analysis j of text i sits in slot i + 20 * j. The third analysis of text 3 is in slot 43; a
// fourth would need slot 63, past the 60, and ReadAnswer rejects it.
constexpr int kTextsPerAnalysisRow = 20;

// The defaults are also the answer to a failed call: 11 with no texts. Texts are kept as offsets
// into the block, so they hold only while the block is unchanged.
struct Answer {
    int result = kResultNotFound;
    uint32_t flags = 0;
    int count = 0;
    int text_at[kMaxTexts] = {};
    int text_length[kMaxTexts] = {};
};

bool Valid(int result) {
    return result == kResultReplacement || result == kResultFlagged || result == kResultAccept ||
           result == kResultFound || result == kResultNotFound;
}

// What the library left in the block: false when it does not hold together (more than 20
// texts, a text that does not end inside the text area or passes 64 characters, an analysis
// outside the 60 slots, a capitalisation type that is none).
bool ReadAnswer(const uint8_t* params, Answer* a) {
    *a = Answer{};
    const int result = mp::Read<int32_t>(params, mp::kResult);
    const int count = mp::Read<uint16_t>(params, mp::kTextCount);
    if (!Valid(result) || count > kMaxTexts) return false;
    size_t at = mp::kTexts;
    for (int i = 0; i < count; ++i) {
        if (at >= mp::kTextsEnd) return false;
        const size_t n = strnlen(reinterpret_cast<const char*>(params + at), mp::kTextsEnd - at);
        // Without a zero byte strnlen returns the whole remaining space, so at + n reaching
        // kTextsEnd means the text is unterminated.
        if (at + n >= mp::kTextsEnd || n > static_cast<size_t>(kMaxWord)) return false;
        a->text_at[i] = static_cast<int>(at);
        a->text_length[i] = static_cast<int>(n);
        at += n + 1;
    }
    // Runs count + 1 times: row 0 belongs to the word itself, rows 1 to count to the proposed
    // texts.
    for (int i = 0; i <= count; ++i) {
        const int analyses = params[mp::kAnalysisCounts + i];
        if (analyses > 0 && i + kTextsPerAnalysisRow * (analyses - 1) >= kMaxAnalyses) return false;
        for (int j = 0; j < analyses; ++j)
            if (params[mp::kAnalysisTypes + i + kTextsPerAnalysisRow * j] > kCapsMixed)
                return false;
    }
    // Set last, so a rejected block leaves the result at 11 and the count at 0.
    a->result = result;
    a->flags = mp::Read<uint32_t>(params, mp::kFlags);
    a->count = count;
    return true;
}

// The analyses of text i (0: the word itself) as the match list.
void LoadAnalyses(const Run& r, const uint8_t* params, int i) {
    dict::WalkState& ws = r.walk();
    const int analyses = params[mp::kAnalysisCounts + i];
    ws.match_count = 0;
    ws.lookup_flags = 0;
    // Analyses beyond kMaxMatches are dropped. Each entry is reset before use, so nothing from an
    // earlier lookup stays in its other fields.
    for (int j = 0; j < analyses && ws.match_count < dict::kMaxMatches; ++j) {
        const int index = i + kTextsPerAnalysisRow * j;
        dict::Match& m = ws.matches[ws.match_count++];
        m = dict::Match{};
        m.caps.type = params[mp::kAnalysisTypes + index];
        m.caps.mask.words[0] = mp::Read<uint32_t>(params, mp::kAnalysisMask1 + 4 * index);
        m.caps.mask.words[1] = mp::Read<uint32_t>(params, mp::kAnalysisMask2 + 4 * index);
    }
}

}  // namespace

bool MorphologyAnswerValid(const uint8_t* params) {
    Answer a;
    return ReadAnswer(params, &a);
}

// Tries the loaded analyses in order and takes the first whose capitalisation fits; if none fits,
// it builds a form from the closest one and marks it as a replacement. A text without analyses is
// suggested unchanged with 10, and one longer than kMaxWord gives 11 and no suggestion.
int CheckMorphologyResult(const Run& r, const uint8_t* text, int length) {
    const dict::WalkState& ws = r.walk();
    const Capitalisation written = r.work().word_caps;
    uint8_t form[kMaxWord + 1] = {};
    if (length > kMaxWord) return kResultNotFound;
    std::memcpy(form, text, static_cast<size_t>(length));
    if (ws.match_count == 0) {
        AddSuggestion(r, form, length);
        return kResultFound;
    }
    for (int i = 0; i < ws.match_count; ++i) {
        const Capitalisation& a = ws.matches[i].caps;
        if (CapsMatch(form, length, written.type, written.mask, a.type, a.mask) != 0) continue;
        // After a leading hyphen, two mixed capitalisations must also agree exactly on the first
        // 32 positions.
        if (r.c->leading_hyphen && written.type == kCapsMixed && a.type == kCapsMixed &&
            written.mask.words[0] != a.mask.words[0])
            continue;
        FoldLower(form, length, form, r.classes);
        ApplyCapitalisation(form, length, a.type, a.mask, written.type, r.classes);
        AddSuggestion(r, form, length);
        return kResultFound;
    }
    // The last analysis is the fallback; among those of the written type, the last one wins.
    const dict::Match* pick = &ws.matches[ws.match_count - 1];
    for (int i = 0; i < ws.match_count; ++i)
        if (ws.matches[i].caps.type == written.type) pick = &ws.matches[i];
    uint8_t type = pick->caps.type;
    CapsMask mask = pick->caps.mask;
    // A written mixed pattern is not carried over to an entry that is not mixed. Only its first
    // letter counts: capital there gives an initial capital, otherwise the form is lower case.
    if (written.type == kCapsMixed && type != kCapsMixed) {
        const int first = FirstLetter(form, length, r.classes);
        const bool capital = first >= 0 && written.mask.Has(first);
        type = capital ? kCapsInitial : kCapsLower;
        mask = CapsMask{};
        if (capital) mask.Set(first);
    }
    FoldLower(form, length, form, r.classes);
    ApplyCapitalisation(form, length, type, mask, written.type, r.classes);
    r.c->result_flags |= rf::kReplacement;
    r.position().lookup_flags |= pos::kBuilding;
    AddSuggestion(r, form, length);
    return kResultReplacement;
}

int CallMorphology(const Run& r) {
    SpellContext* c = r.c;
    Morphology& m = r.e->morphology;
    if (m.params == nullptr || m.library == nullptr) return kResultNotFound;
    uint8_t* params = m.params;
    const Capitalisation& caps = r.work().word_caps;
    mp::Write<int32_t>(params, mp::kCommand, mp::kAnalyse);
    // Preset to 11, so an entry that returns without writing a result reads as not found.
    mp::Write<int32_t>(params, mp::kResult, kResultNotFound);
    mp::Write<uint32_t>(params, mp::kFlags, 0);
    std::memset(params + mp::kWord, 0, 66);
    const int length = r.length() < kMaxWord ? r.length() : kMaxWord;
    std::memcpy(params + mp::kWord, r.word(), static_cast<size_t>(length));
    mp::Write<uint16_t>(params, mp::kWordLength, static_cast<uint16_t>(length));
    mp::Write<uint16_t>(params, mp::kTextCount, 0);
    std::memset(params + mp::kTexts, 0, mp::kTextsEnd - mp::kTexts);
    mp::Write<const void*>(params, mp::kClassTableAddress, r.classes);
    mp::Write<uint32_t>(params, mp::kWordMask, caps.mask.words[0]);
    mp::Write<uint32_t>(params, mp::kWordMask + 4, caps.mask.words[1]);
    params[mp::kWordCapsType] = caps.type;
    std::memset(params + mp::kAnalysisMask1, 0, mp::kUnsettled - mp::kAnalysisMask1);
    params[mp::kUnsettled] = 0;
    params[mp::kTrailingPeriod] = c->trailing_period;
    auto entry = reinterpret_cast<mp::MorfoEntry>(plat::GetProcAddress(m.library, mp::kEntryName));
    const bool called = entry != nullptr && entry(params) != 0;
    params[mp::kCalled] = 1;
    r.position().lookup_flags |= pos::kMorphology;

    // A block that does not hold together counts as 11 with no texts.
    Answer a;
    if (!called || !ReadAnswer(params, &a)) a = Answer{};
    int result = a.result;
    // The context keeps the library's own result; the adjustments below change only the returned
    // value.
    c->result = result;
    c->result_flags |= a.flags;
    LoadAnalyses(r, params, 0);
    // A replacement without any text offers nothing to suggest, so it becomes 11.
    if (a.count == 0 && result == kResultReplacement) result = kResultNotFound;
    if (result == kResultReplacement) {
        ClearSuggestions(r);
        for (int i = 1; i <= a.count; ++i) {
            LoadAnalyses(r, params, i);
            const uint8_t* text = params + a.text_at[i - 1];
            const int n = a.text_length[i - 1];
            // The proposal brings its own period, so the one in the trailing text goes, or it
            // would appear twice: "esim." before ".)" leaves ")".
            if (n > 0 && text[n - 1] == '.' && c->trailing_text[0] == '.')
                DropFirstChar(c->trailing_text, sizeof c->trailing_text);
            CheckMorphologyResult(r, text, n);
        }
    } else if (result != kResultNotFound) {
        // A 10 from the checks leaves the library's result as it is, so a 3 stays 3; any other
        // outcome replaces it.
        const int checks = PostLookupChecks(r);
        if (checks != kResultFound) result = checks;
    }
    // The block received the period before the call, so it is cleared only now. The flag is
    // toggled, not set: if it was already on, it goes off.
    if (c->trailing_period) {
        c->trailing_period = 0;
        c->result_flags ^= rf::kMorphologyPeriod;
    }
    return result;
}

}  // namespace spell::verify
