// Random and mutated main dictionary files through the open of OurInit (for a language of the
// file's engine code), then lookups of a few words, a walk over every block as the dictionary
// lister makes it, elided, clitic and compound forms with their suggestions over the file's
// tables, and the exports that work on an open context. Seeds: compiled dictionaries
// (fuzz/make_seeds.sh), among them French, Italian, Spanish and Portuguese ones with their
// elision and clitic tables and German and Dutch ones with their compound tables.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dictionary/lookup.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "exports/language_table.h"
#include "scratch_dir.h"
#include "vlspell.h"

namespace {

const char* const kWords[] = {"a",     "ab",    "abc",        "Mma",
                              "mmc",   "xyccc", "the",        "zebra",
                              "Apple", "USA",   "aardvark's", "zzzzzzzzzzzzzzzzzzzzzz"};

void Lookups(spell::SpellContext* c) {
    spell::Engine* e = spell::EngineOf(c);
    if (e == nullptr) return;
    for (const char* w : kWords) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(w);
        const int n = static_cast<int>(std::char_traits<char>::length(w));
        uint8_t lower[spell::kMaxWord + 1] = {};
        spell::FoldLower(bytes, n, lower, e->info.classes);
        spell::Capitalisation caps = spell::CapitalisationOf(bytes, n, e->info.classes);
        spell::dict::LookupMain(lower, n, caps, e->info, &e->work.walk);
    }
    int blocks = e->info.header.block_count;
    for (int b = 0; b < blocks && b < 32; ++b) {
        // Some decoded words are looked up again, after the block's walk (a lookup reads
        // other blocks into the one buffer).
        std::vector<spell::dict::Record> picked;
        int n = 0;
        spell::dict::ForEachRecord(e->info, b, &e->work.walk, [&](const spell::dict::Record& r) {
            if (n++ % 8 == 0) picked.push_back(r);
        });
        for (const spell::dict::Record& r : picked)
            spell::dict::LookupMain(r.word, r.length, r.caps, e->info, &e->work.walk);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzscratch::Dir("vorlin-spell-dict-fuzz");
    const std::string path = dir + "/corvaneen1.dic";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The file opens for a language of its own engine code (byte 387 of the header).
    int language = 0;
    const int engine = size > 387 ? data[387] : 16;
    for (int i = 0; i < spell::kLanguageCount; ++i)
        if (spell::kSpellLanguageTable[i].engine_code == engine &&
            spell::kSpellLanguageTable[i].code[0] != 0) {
            language = i;
            break;
        }
    const std::string path_for =
        dir + "/corvane" + spell::kSpellLanguageTable[language].code + "1.dic";
    if (path_for != path) std::rename(path.c_str(), path_for.c_str());
    std::vector<unsigned char> context(VLSPELL_CONTEXT_SIZE, 0);
    auto* c = reinterpret_cast<spell::SpellContext*>(context.data());
    if (OurInit(context.data(), dir.c_str(), nullptr, "x", nullptr, language, 0) == 1) {
        Lookups(c);
        int16_t start, count;
        OurVerify(context.data(), "(word),", 0, &start, &count, 0);
        // Elided, clitic and compound forms through the tables of the file, and their
        // suggestions.
        for (const char* token : {"l'homme", "lhomme", "a-t-il", "-moi", "c'\xe8", "mangiarelo",
                                  "d\xe1melo", "faz\xea-lo", "d\xe3o-o", "Haust\xfcr", "Arbeitamt",
                                  "Schiffahrt", "STRASSE", "Haus-", "zeeegel", "dataanalyse"}) {
            OurVerify(context.data(), token, 0, &start, &count, 0);
            for (int call = 0; call < 12; ++call) {
                char slots[12][VLSPELL_SLOT_SIZE];
                int16_t written = 0;
                if (OurCorrect(context.data(), nullptr, 0xFFFF, slots, &written, 0, 55) == 65)
                    break;
            }
        }
        OurAddUser(context.data(), "Word", 0, 0);
        OurAddUser(context.data(), "word", 0, 1);
        char out[VLSPELL_SLOT_SIZE];
        if (OurReadUserDict(out, context.data(), 128) == 1)
            while (OurReadUserDict(out, context.data(), 0) == 1) {
            }
    }
    OurTerm(context.data(), 0);
    return 0;
}
