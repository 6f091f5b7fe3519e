/*
 * Runs a word through the main-dictionary lookup of an already open context, using the engine's
 * own walk state, and supplies the paths the tool tests depend on.
 */
#include "spell_fixture.h"

#include "dictionary/lookup.h"
#include "engine/words.h"

namespace spelltest {

int Lookup(Context& c, const std::string& word, bool* exact) {
    spell::Engine* e = c.engine();
    if (e == nullptr) return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const int n = static_cast<int>(word.size());
    uint8_t lower[spell::kMaxWord + 1] = {};
    spell::FoldLower(bytes, n, lower, e->info.classes);
    spell::Capitalisation written = spell::CapitalisationOf(bytes, n, e->info.classes);
    // The walk reads dialect bits from its own field, so they are refreshed from the context
    // before the lookup.
    e->work.walk.dialect_flags = static_cast<uint16_t>(c->dialect_flags);
    int r = spell::dict::LookupMain(lower, n, written, e->info, &e->work.walk);
    if (exact != nullptr) {
        *exact = false;
        // LookupMain leaves its entries in the walk; one with the written capitalisation is
        // enough.
        for (int m = 0; m < e->work.walk.match_count; ++m)
            if (e->work.walk.matches[m].caps == written) *exact = true;
    }
    return r;
}

std::string BinDir() {
    return VORLIN_BIN_DIR;
}

std::string WordList() {
    const char* path = "/usr/share/dict/american-english";
    return testfiles::Exists(path) ? path : "";
}

}  // namespace spelltest
