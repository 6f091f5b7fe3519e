// Contexts opened on dictionaries the tests write.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/engine.h"
#include "test_files.h"
#include "vlspell.h"

namespace spelltest {

// A cleared context block of GetICBuffSize bytes.
struct Context {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(VLSPELL_CONTEXT_SIZE, 0);
    void* get() { return bytes.data(); }
    spell::SpellContext* operator->() {
        return reinterpret_cast<spell::SpellContext*>(bytes.data());
    }
    spell::Engine* engine() { return spell::EngineOf(operator->()); }
};

// Looks a word up in the context's main dictionary as verification does: 10 or 11. exact is
// set when an entry has the word's capitalisation too.
int Lookup(Context& c, const std::string& word, bool* exact = nullptr);

// The directory of the built programs and libraries.
std::string BinDir();

// The path of a Debian word list, or "" when it is not installed.
std::string WordList();

}  // namespace spelltest
