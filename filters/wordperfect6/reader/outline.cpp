// The outline definition: the numbering of the eight outline levels.
#include <cstring>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/prelude.h"

namespace pvx::wp6 {
namespace {

// Bounds how many characters of an affix go into a record.
constexpr size_t kAffixShown = 5;

struct LevelDefault {
    const char* before;
    int32_t style;
    const char* after;
};

// The styles run 0, 2, 4 and start again at the fourth and seventh levels, where the affixes
// change too: a dot after the first three, brackets around the next three, a closing bracket after
// the last two.
constexpr LevelDefault kDefaults[kOutlineLevels] = {
    {"", 0, "."},  {"", 2, "."},  {"", 4, "."}, {"(", 0, ")"},
    {"(", 2, ")"}, {"(", 4, ")"}, {"", 0, ")"}, {"", 2, ")"},
};

// An affix longer than the bound is cut to its first five characters instead of being written
// whole.
void AffixParam(const char* text) {
    ParamText(text, strnlen(text, kAffixShown));
}

}  // namespace

void ResetOutlineLevels(Wp6Reader& r) {
    for (int i = 0; i < kOutlineLevels; ++i) {
        OutlineLevel level;
        std::strncpy(level.before, kDefaults[i].before, sizeof level.before - 1);
        std::strncpy(level.after, kDefaults[i].after, sizeof level.after - 1);
        level.style = kDefaults[i].style;
        r.outline[i] = level;
    }
}

// Writes r.outline as it stands at the call, so the levels must have been set before.
void EmitOutlineDefinition(const Wp6Reader& r) {
    CodeBegin(codes::NumberingDefinition);
    ParamDecWord(kOutlineLevels);
    for (const OutlineLevel& level : r.outline) {
        ParamDecWord(level.level);
        AffixParam(level.before);
        ParamDecWord(level.style);
        ParamDecWord(0);
        AffixParam(level.after);
        ParamDecWord(0);
    }
    CodeEnd();
}

}  // namespace pvx::wp6
