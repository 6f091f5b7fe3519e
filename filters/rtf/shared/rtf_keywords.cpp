/*
 * Keeps the control words as one constant array in id order, with a second array of row indexes
 * sorted by folded word. A name is found by indexing the first array directly, an id by binary
 * search through the second. The static assertions stop the build when a table edit breaks the row
 * count, the run of ids or the uniqueness of words that these lookups rest on.
 */
#include "shared/rtf_keywords.h"

#include <algorithm>
#include <array>

namespace pvx {
namespace {

constexpr RtfKeyword kById[] = {
#define RTF_KEYWORD_ROW(name, id, word) {id, word},
    RTF_KEYWORDS(RTF_KEYWORD_ROW)
#undef RTF_KEYWORD_ROW
};
static_assert(std::size(kById) == kRtfKeywordCount);

// Folds ASCII capitals only and ignores the locale; bytes from 128 on stay as they are and compare
// as large positive values.
constexpr unsigned char Fold(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// Folded bytes compared as unsigned values; on a common prefix the shorter word comes first.
constexpr int CompareFolded(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = Fold(a[i]);
        unsigned char y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Row indexes of kById in word order, built at compile time.
constexpr auto kByWord = [] {
    std::array<int16_t, kRtfKeywordCount> order{};
    for (int i = 0; i < kRtfKeywordCount; ++i)
        order[i] = static_cast<int16_t>(i);
    std::sort(order.begin(), order.end(),
              [](int16_t a, int16_t b) { return CompareFolded(kById[a].word, kById[b].word) < 0; });
    return order;
}();

// RtfKeywordName takes row id - 1 without a search, so a gap or swap in the ids would return
// another word.
constexpr bool IdsRunInOrder() {
    for (int i = 0; i < kRtfKeywordCount; ++i) {
        if (kById[i].id != i + 1) return false;
    }
    return true;
}
static_assert(IdsRunInOrder());

// Equal words are neighbours after the sort, so comparing adjacent rows is enough. Words that
// differ only in case count as equal.
constexpr bool WordsAreDistinct() {
    for (int i = 1; i < kRtfKeywordCount; ++i) {
        if (CompareFolded(kById[kByWord[i - 1]].word, kById[kByWord[i]].word) == 0) return false;
    }
    return true;
}
static_assert(WordsAreDistinct());

}  // namespace

std::span<const RtfKeyword> RtfKeywordTable() {
    return kById;
}

int FindRtfKeyword(std::string_view word) {
    if (word.empty() || word.size() > kRtfLongestKeyword) return -1;
    int low = 0;
    int high = kRtfKeywordCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        const RtfKeyword& row = kById[kByWord[mid]];
        int order = CompareFolded(word, row.word);
        if (order == 0) return row.id;
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

const char* RtfKeywordName(int id) {
    if (id < 1 || id > kRtfKeywordCount) return nullptr;
    return kById[id - 1].word;
}

int SortRtfKeywords(int) {
    return 0;
}

}  // namespace pvx
