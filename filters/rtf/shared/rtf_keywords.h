// The RTF keyword table: control words by id and ids by control word.
//
// Both filters look words up without regard to case ("\PAR" is "\par") and spell ids back as
// the table writes them ("picwGoal"). The table is constant, and both orders are built once,
// so a lookup by name and a lookup by id may follow each other in any order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shared/rtf_keyword_table.h"

namespace pvx {

namespace kw {
#define RTF_KEYWORD_ID(name, id, word) inline constexpr int k##name = id;
RTF_KEYWORDS(RTF_KEYWORD_ID)
#undef RTF_KEYWORD_ID
}  // namespace kw

inline constexpr int kRtfKeywordCount = 274;
// No control word of the table is longer; a longer run of letters is an unknown word.
inline constexpr int kRtfLongestKeyword = 11;

struct RtfKeyword {
    int32_t id;
    const char* word;
};

// The rows in id order: row id - 1 holds id.
std::span<const RtfKeyword> RtfKeywordTable();

// The id of a control word, letters compared with 'A'-'Z' folded to 'a'-'z'; -1 when the
// table does not hold it.
int FindRtfKeyword(std::string_view word);

// The control word of an id 1-274 as the table spells it; null for any other id.
const char* RtfKeywordName(int id);

// Kept for callers written against a table sorted in place before each kind of lookup
// (0 by word, otherwise by id): both orders always stand, so it changes nothing. Returns 0.
int SortRtfKeywords(int mode);

}  // namespace pvx
