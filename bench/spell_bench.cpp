// The spelling library's main dictionary: open and close, and lookups of words in random
// order, over a dictionary compiled from Debian's wamerican (skipped without it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "charset/tables.h"
#include "dictionary/lookup.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "test_files.h"
#include "vlspell.h"

namespace {

// Times the spelling engine on a dictionary that is compiled from the system word list when a
// benchmark first asks for it. One benchmark measures a whole OurInit and OurTerm pair; the other
// opens the engine once, prepares every word before the timer starts, and then times only
// LookupMain. Both work on a caller-owned context buffer and are skipped when the dictionary could
// not be made.
const char* kWordList = "/usr/share/dict/american-english";

// A directory with corvaneen1.dic compiled by vlspell-mkdict, made once.
const std::string& DictionaryDir() {
    static testfiles::TempDir dir;
    // A static initialiser runs once, so a failed compilation is remembered too and not tried
    // again by the next benchmark. The callers see failure as an empty path.
    static bool made = [] {
        std::string command = std::string(VORLIN_BIN_DIR) + "/vlspell-mkdict --engine 16 -o " +
                              dir.File("corvaneen1.dic") + " " + kWordList + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }();
    static const std::string none;
    return made ? dir.path() : none;
}

struct Word {
    std::vector<uint8_t> lower;
    spell::Capitalisation caps;
};

void BM_OpenClose(benchmark::State& state) {
    const std::string& dir = DictionaryDir();
    if (dir.empty()) return state.SkipWithError("wamerican or vlspell-mkdict missing");
    std::vector<unsigned char> context(VLSPELL_CONTEXT_SIZE);
    for (auto _ : state) {
        // Each OurInit starts from a zeroed context, as in the lookup benchmark; the clearing is
        // part of the measured time.
        std::fill(context.begin(), context.end(), 0);
        benchmark::DoNotOptimize(OurInit(context.data(), dir.c_str(), nullptr, "", nullptr, 0, 0));
        OurTerm(context.data(), 0);
    }
}
BENCHMARK(BM_OpenClose);

void BM_Lookup(benchmark::State& state) {
    const std::string& dir = DictionaryDir();
    if (dir.empty()) return state.SkipWithError("wamerican or vlspell-mkdict missing");
    std::vector<unsigned char> context(VLSPELL_CONTEXT_SIZE, 0);
    OurInit(context.data(), dir.c_str(), nullptr, "", nullptr, 0, 0);
    // The engine is reached through the context, so this has to follow OurInit, and the pointer is
    // not to be used after OurTerm.
    spell::Engine* e = spell::EngineOf(reinterpret_cast<spell::SpellContext*>(context.data()));
    std::vector<Word> words;
    std::ifstream in(kWordList);
    std::string line;
    while (std::getline(in, line)) {
        std::string bytes;
        if (!spell::charset::Utf8ToPage(line, spell::charset::CodeSet::General, &bytes) ||
            bytes.empty() || bytes.size() > 64)
            continue;
        Word w;
        w.lower.assign(bytes.begin(), bytes.end());
        // Folds the copy in place. The original case stays in bytes, from which the capitalisation
        // is worked out next.
        spell::FoldLower(w.lower.data(), static_cast<int>(w.lower.size()), w.lower.data(),
                         e->info.classes);
        w.caps = spell::CapitalisationOf(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         static_cast<int>(bytes.size()), e->info.classes);
        words.push_back(std::move(w));
    }
    // The fixed seed gives the same order on each run, so that results can be compared.
    std::shuffle(words.begin(), words.end(), std::mt19937(7));
    e->work.walk.dialect_flags = 0x80;
    size_t i = 0;
    for (auto _ : state) {
        const Word& w = words[i++ % words.size()];
        benchmark::DoNotOptimize(spell::dict::LookupMain(
            w.lower.data(), static_cast<int>(w.lower.size()), w.caps, e->info, &e->work.walk));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    OurTerm(context.data(), 0);
}
BENCHMARK(BM_Lookup);

}  // namespace

BENCHMARK_MAIN();
