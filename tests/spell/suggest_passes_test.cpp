// The suggestion passes beyond English: accent variants (kind 4) and the Czech prefix "ne"
// (kind 9 and the prefix taken off the word), candidates a user dictionary excludes, the cap
// of 500 keys, and the bound on a pass whose budgets a crafted file sets to 255.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "charset/tables.h"
#include "engine/handles.h"
#include "exports/user_dictionaries.h"
#include "suggest/generator.h"
#include "suggest/matching.h"
#include "userdict/user_dict.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

constexpr int kFrance = 3;
constexpr int kCzech = 25;
constexpr int kEnglish = 1;

// The directory as a source of suggestion tables holding only a pass table (one pass a line,
// twelve settings each).
std::string PassDir(const testfiles::TempDir& dir, const std::string& passes) {
    testfiles::WriteFile(dir.File("passes.txt"), passes);
    return dir.path();
}

// Every suggestion of a token in the order OurVerify and the OurCorrect calls give them.
std::vector<std::string> Suggestions(Checker& k, const std::string& token, int language) {
    const std::string bytes = k.Page(token);
    int16_t start = -1;
    int16_t count = -1;
    OurVerify(k.c.get(), bytes.c_str(), 0, &start, &count, 0);
    const auto set =
        language == kCzech ? spell::charset::CodeSet::Czech : spell::charset::CodeSet::General;
    std::vector<std::string> out;
    for (int call = 0; call < 12; ++call) {
        char slots[12][VLSPELL_SLOT_SIZE] = {};
        int16_t written = 0;
        const int r =
            OurCorrect(k.c.get(), bytes.c_str(), call == 0 ? 0 : 0xFFFF, slots, &written, 0, 55);
        for (int i = 1; i <= written; ++i) {
            const std::string t = spell::charset::PageToUtf8(slots[i], set);
            bool listed = false;
            for (const std::string& s : out)
                listed = listed || s == t;
            if (!listed) out.push_back(t);
        }
        if (r == 65) break;
    }
    return out;
}

bool Has(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list)
        if (s == text) return true;
    return false;
}

TEST(AccentPass, OffersTheAccentedWordsAndServesVerification) {
    testfiles::TempDir dir;
    // One accent pass: one edit besides the accents.
    const std::string sources = PassDir(dir, "0 4  1 1 1 1 1  1 1 1 1  1\n");
    ASSERT_EQ(
        Compile(dir, 5, "fr", "école\nélève\nété\nbête\ncafé\nmaison\n", {"--suggest", sources}),
        0);
    Checker k(dir.path(), kFrance);
    ASSERT_TRUE(k.open());
    struct Case {
        const char* token;
        const char* wanted;
    };
    const Case cases[] = {
        {"ecole", "école"}, {"eleve", "élève"}, {"ete", "été"},
        {"bete", "bête"},   {"cafe", "café"},   {"écolle", "école"},
    };
    for (const Case& c : cases) {
        const auto got = Suggestions(k, c.token, kFrance);
        ASSERT_FALSE(got.empty()) << c.token;
        EXPECT_EQ(got[0], c.wanted) << c.token;
    }
    // Exchanges are not free in this pass: "ecloe" is two edits away.
    EXPECT_FALSE(Has(Suggestions(k, "ecloe", kFrance), "école"));

    // France writes capitals without accents: the search finds the entry behind them.
    EXPECT_EQ(k.Verify("ECOLE").result, 4);
    EXPECT_EQ(k.Verify("ELEVE").result, 4);
    const Verdict initial = k.Verify("Ecole");
    EXPECT_EQ(initial.result, 4);
    EXPECT_EQ(k.Verify("ECOLX").result, 2);
    // Accents do not excuse other letters, nor lower case.
    EXPECT_EQ(k.Verify("ecole").result, 2);
}

TEST(AccentPass, NoAccentPassNoSearch) {
    testfiles::TempDir dir;
    const std::string sources = PassDir(dir, "0 2  1 1 1 1 1  1 1 1 1  1\n");
    ASSERT_EQ(Compile(dir, 5, "fr", "école\nmaison\n", {"--suggest", sources}), 0);
    Checker k(dir.path(), kFrance);
    ASSERT_TRUE(k.open());
    EXPECT_EQ(k.Verify("ECOLE").result, 2);
}

TEST(CzechPrefix, EntriesThatTakeNeGetItBack) {
    testfiles::TempDir dir;
    const std::string sources = PassDir(dir,
                                        "0 1  1 1 1 1 1  1 1 1 0  1\n"
                                        "0 9  1 1 1 1 1  1 1 1 1  1\n");
    ASSERT_EQ(Compile(dir, 1, "cz", "vidím ne\nmluvit ne\ndům\nnebe\n", {"--suggest", sources}), 0);
    Checker k(dir.path(), kCzech);
    ASSERT_TRUE(k.open());
    // The word without its "ne": the entry that takes the prefix gets it back.
    auto got = Suggestions(k, "nevidmí", kCzech);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "nevidím");
    EXPECT_FALSE(Has(got, "vidím"));
    // An entry that does not take it is no candidate for a word with the prefix.
    EXPECT_FALSE(Has(Suggestions(k, "nedmů", kCzech), "nedům"));
    // A garbled prefix: the pass of kind 9 finds the word behind it.
    got = Suggestions(k, "enmluvit", kCzech);
    EXPECT_TRUE(Has(got, "nemluvit")) << (got.empty() ? "" : got[0]);
    got = Suggestions(k, "mnevidím", kCzech);
    EXPECT_TRUE(Has(got, "nevidím"));
}

TEST(CandidateAdd, UserExclusionRefusesTheCandidate) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 16, "en", "receive\nrecipe\nhouse\n",
                      {"--suggest", std::string(VORLIN_SOURCE_DIR) + "/spell/data/en"}),
              0);
    Checker k(dir.path(), kEnglish);
    ASSERT_TRUE(k.open());
    EXPECT_TRUE(Has(Suggestions(k, "recieve", kEnglish), "receive"));
    auto* block = spell::HandleGetAs<spell::UserDictionaries>(
        k.c->slots[spell::kSlotUserDictionaries], spell::BlockKind::UserDictionaries);
    ASSERT_NE(block, nullptr);
    block->dicts[0]->optional_flag = 1;
    ASSERT_EQ(OurAddUser(k.c.get(), "receive\x03", 0, 0), 1);
    EXPECT_FALSE(Has(Suggestions(k, "recieve", kEnglish), "receive"));
    EXPECT_TRUE(Has(Suggestions(k, "hous", kEnglish), "house"));
}

// French words of four letters, "b" and three vowels of ten: more than 500 of their beginnings
// fit "baaaa" under key budgets of 255 (vowel edits cost only the total and vowel budgets).
std::string ManyBeginnings() {
    const std::vector<std::string> vowels = {"a", "e", "i", "o", "u", "é", "è", "ê", "à", "â"};
    std::string words;
    for (const std::string& v : vowels)
        for (const std::string& x : vowels)
            for (const std::string& y : vowels)
                words += "b" + v + x + y + "\n";
    return words;
}

TEST(KeyCap, APassKeepsTheFirst500Keys) {
    testfiles::TempDir dir;
    // Key budgets of 255, no candidate budget: the pass keeps keys and accepts nothing.
    const std::string sources = PassDir(dir, "1 2  0 0 0 0 0  255 255 255 255  1\n");
    ASSERT_EQ(Compile(dir, 5, "fr", ManyBeginnings(), {"--suggest", sources}), 0);
    Checker k(dir.path(), kFrance);
    ASSERT_TRUE(k.open());
    const spell::Engine* e = k.c.engine();
    ASSERT_NE(e, nullptr);
    // How many of the dictionary's beginnings the pass's rule and key test let through.
    const spell::suggest::Generator g(e->info.tables[spell::dict::kGenerator].data(),
                                      e->info.header.table_sizes[spell::dict::kGenerator]);
    ASSERT_TRUE(g.valid());
    const auto* word = reinterpret_cast<const uint8_t*>("baaaa");
    std::vector<std::string> fitting;
    for (int i = 1; i <= g.groups(); ++i) {
        if (g.First(i) != 'b' || g.Second(i) == 'a') continue;
        g.ForEachKey(i, [&](const uint8_t key[4]) {
            if (spell::suggest::KeyMatches(key, 4, word, 5, {255, 255, 255, 255, 0},
                                           spell::suggest::PairView{},
                                           spell::charset::ClassTableFor(5)) == 10)
                fitting.emplace_back(reinterpret_cast<const char*>(key), 4);
            return true;
        });
    }
    ASSERT_GT(fitting.size(), 500u);
    EXPECT_TRUE(Suggestions(k, "baaaa", kFrance).empty());
    const auto& s = k.c.engine()->work.suggest;
    ASSERT_EQ(s.key_count, 500);
    // The first 500 in ascending order, the 500th included.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.keys[0]), 4), fitting[0]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.keys[499]), 4), fitting[499]);
}

TEST(PassBound, BudgetsOf255KeepEveryKindQuick) {
    testfiles::TempDir dir;
    std::string passes;
    for (int kind = 1; kind <= 9; ++kind)
        passes += "255 " + std::to_string(kind) + " 255 255 255 255 255 255 255 255 255 255\n";
    const std::string sources = PassDir(dir, passes);
    testfiles::WriteFile(dir.File("pairs.txt"), "a e\ne a\nb bb\nai ay\n");
    for (const int engine : {16, 5, 1}) {
        testfiles::TempDir d;
        const std::string code = engine == 16 ? "en" : engine == 5 ? "fr" : "cz";
        ASSERT_EQ(Compile(d, engine, code, ManyBeginnings(), {"--suggest", sources}), 0);
        Checker k(d.path(), engine == 16 ? kEnglish : engine == 5 ? kFrance : kCzech);
        ASSERT_TRUE(k.open());
        for (const char* token : {"baaaa", "nebeeaiou", "béèaaaaoaaaiaaaaaeaaa",
                                  "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}) {
            const auto begun = std::chrono::steady_clock::now();
            const auto got = Suggestions(k, token, engine == 1 ? kCzech : kFrance);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            EXPECT_LE(got.size(), 20u);
            // Each test counts its steps, and a pass walks at most 500 keys: the word's whole
            // sequence stays well under a few seconds even in the sanitizer build.
            EXPECT_LT(seconds, 5.0) << token << " engine " << engine;
        }
    }
}

}  // namespace
}  // namespace spelltest
