// Suggestions: the candidate and key tests, the ranking score, the generator table, and
// OurCorrect end to end over dictionaries compiled with our English suggestion sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "charset/tables.h"
#include "dictionary/dictionary.h"
#include "suggest/generator.h"
#include "suggest/matching.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

using spell::suggest::Budgets;
using spell::suggest::PairView;

const uint32_t* EnglishClasses() {
    return spell::charset::ClassTableFor(16);
}

const uint8_t* U(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}
int L(const char* s) {
    return static_cast<int>(std::strlen(s));
}

std::string DataDir() {
    return std::string(VORLIN_SOURCE_DIR) + "/spell/data/en";
}

TEST(CandidateTest, EditsAgainstBudgets) {
    struct Case {
        const char* candidate;
        const char* word;
        Budgets b;
        bool match;
    };
    const Case cases[] = {
        // The exchange of two neighbours costs nothing.
        {"receive", "recieve", {0, 0, 0, 0, 0}, true},
        // A doubled letter costs only the length limit.
        {"occasion", "occassion", {0, 0, 0, 0, 1}, true},
        {"occasion", "occassion", {0, 0, 0, 0, 0}, false},
        // Two letters longer never passes a limit of 1, whatever the budgets.
        {"receives", "receiv", {9, 9, 9, 9, 1}, false},
        {"house", "hause", {1, 1, 0, 0, 0}, true},   // a vowel for a vowel
        {"horse", "hoese", {1, 1, 0, 0, 0}, false},  // a consonant needs an other edit
        {"horse", "hoese", {1, 0, 1, 0, 0}, true},
        {"hose", "house", {1, 1, 0, 0, 1}, true},  // a vowel too many in the word
        {"hose", "house", {1, 0, 0, 0, 1}, false},
        {"same", "same", {0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spell::suggest::CandidateMatches(U(c.candidate), L(c.candidate), U(c.word),
                                                   L(c.word), c.b, PairView{}, EnglishClasses()),
                  c.match)
            << c.candidate << " for " << c.word;
}

TEST(CandidateTest, SubstitutionPairs) {
    // One pair, "f" written where the dictionary has "ph", found at position 0 of "fone".
    const char table[] = "f   ph  ";
    spell::suggest::PairMatch m;
    m.from_end = 4;
    m.pair = 0;
    PairView pairs{U(table), 1, &m, 1};
    EXPECT_TRUE(spell::suggest::CandidateMatches(U("phone"), 5, U("fone"), 4, {1, 0, 0, 1, 1},
                                                 pairs, EnglishClasses()));
    EXPECT_FALSE(spell::suggest::CandidateMatches(U("phone"), 5, U("fone"), 4, {1, 0, 0, 0, 1},
                                                  pairs, EnglishClasses()));
}

TEST(KeyTest, BudgetsZeroTakeTheBeginningAndExchanges) {
    const Budgets none{0, 0, 0, 0, 0};
    struct Case {
        const char* key;
        const char* word;
        bool fits;
    };
    const Case cases[] = {
        {"rece", "receive", true}, {"reci", "receive", false}, {"erce", "receive", true},
        {"the ", "the", true},     {"the ", "then", false},    {"th  ", "the", false},
        {"", "anything", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spell::suggest::KeyMatches(U(c.key), L(c.key), U(c.word), L(c.word), none,
                                             PairView{}, EnglishClasses()),
                  c.fits ? 10 : 11)
            << c.key << " for " << c.word;
    }
    EXPECT_EQ(spell::suggest::KeyMatches(U("reci"), 4, U("receive"), 7, {1, 1, 0, 0, 0}, PairView{},
                                         EnglishClasses()),
              10);
}

TEST(ShortWordTest, FullStopsAndOneLetterMore) {
    EXPECT_TRUE(spell::suggest::ShortWordMatches(U("etc."), 4, U("etc"), 3, PairView{}));
    EXPECT_TRUE(spell::suggest::ShortWordMatches(U("the"), 3, U("thee"), 4, PairView{}));
    EXPECT_FALSE(spell::suggest::ShortWordMatches(U("tea"), 3, U("the"), 3, PairView{}));
}

TEST(ScoreTest, WorkedExamples) {
    // recieve / receive: the same letters, the same length, "rec" in common, the same last
    // letter: 0 - 3.
    EXPECT_EQ(spell::suggest::Score(U("recieve"), 7, U("receive"), 7, EnglishClasses()), -3);
    // teh / the: 16 for the last letters, a common run of one.
    EXPECT_EQ(spell::suggest::Score(U("teh"), 3, U("the"), 3, EnglishClasses()), 15);
    // occassion / occasion: runs of equal letters count once, so only the length differs:
    // 2 x (0 + 2 x 1) - 5.
    EXPECT_EQ(spell::suggest::Score(U("occassion"), 9, U("occasion"), 8, EnglishClasses()), -1);
}

TEST(GeneratorTest, CrafedNumbersOutsideTheTableGiveNoKeys) {
    std::vector<uint8_t> t(600, 0);
    t[1] = 7;  // a = 7
    t[3] = 2;  // G = 2
    t[4] = 0x02;
    t[5] = 0x00;  // c = 512: the letter tables would pass the end
    EXPECT_FALSE(spell::suggest::Generator(t.data(), static_cast<uint32_t>(t.size())).valid());
    t[4] = 0;
    t[5] = 16;  // c = 16
    // The bounds (at 10 and 12): 600 lies past the table.
    t[10] = 0x02;
    t[12] = 0x58;
    EXPECT_FALSE(spell::suggest::Generator(t.data(), static_cast<uint32_t>(t.size())).valid());
    EXPECT_FALSE(spell::suggest::Generator(t.data(), 5).valid());
}

// The suggestion calls of one token as vlspell-check --correct makes them.
struct Corrections {
    std::vector<std::string> texts;  // in the order they came, without repeats
    std::vector<int> results;        // of every OurCorrect call
    std::vector<int> counts;
};

Corrections Correct(Checker& k, const std::string& token, int mode = 55) {
    Corrections out;
    const std::string bytes = k.Page(token);
    int16_t start = -1;
    int16_t count = -1;
    OurVerify(k.c.get(), bytes.c_str(), 0, &start, &count, 0);
    for (int call = 0; call < 12; ++call) {
        char slots[12][VLSPELL_SLOT_SIZE] = {};
        int16_t written = 0;
        const int r =
            OurCorrect(k.c.get(), bytes.c_str(), call == 0 ? 0 : 0xFFFF, slots, &written, 0, mode);
        out.results.push_back(r);
        out.counts.push_back(written);
        for (int i = 1; i <= written; ++i) {
            const std::string t =
                spell::charset::PageToUtf8(slots[i], spell::charset::CodeSet::General);
            bool listed = false;
            for (const std::string& s : out.texts)
                listed = listed || s == t;
            if (!listed) out.texts.push_back(t);
        }
        if (r == 65) break;
    }
    return out;
}

const char kWords[] =
    "receive\nreceived\nrecipe\noccasion\noccasions\nthe\nthen\nthey\ntheir\nthere\nthese\n"
    "etc.\nhouse\nhorse\nhose\nphone\nphoned\nfriend\nfriends\nfried\nwhich\nwitch\nwish\n"
    "Paris\nNASA\nbecause\n";

class SuggestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Compile(dir, 16, "en", kWords, {"--suggest", DataDir()}), 0);
    }
    testfiles::TempDir dir;
};

TEST_F(SuggestTest, EditPassesFindTheIntendedWordFirst) {
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    struct Case {
        const char* token;
        const char* first;
    };
    const Case cases[] = {
        {"recieve", "receive"}, {"occassion", "occasion"}, {"hous", "house"},
        {"fone", "phone"},      {"Recieve", "Receive"},    {"paris", "Paris"},
        {"etc", "etc."},        {"RECIEVE", "RECEIVE"},
    };
    for (const Case& c : cases) {
        const Corrections got = Correct(k, c.token);
        ASSERT_FALSE(got.texts.empty()) << c.token;
        EXPECT_EQ(got.texts[0], c.first) << c.token;
        EXPECT_EQ(got.results.back(), 65) << c.token;
    }
    EXPECT_TRUE(Correct(k, "qqqqqqqq").texts.empty());
}

TEST_F(SuggestTest, MisspellingTableGivesOnlyItsCorrection) {
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    const Corrections got = Correct(k, "thier");
    ASSERT_EQ(got.texts.size(), 1u);
    EXPECT_EQ(got.texts[0], "their");
}

TEST_F(SuggestTest, CommandMachineOfTheRounds) {
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    const std::string word = k.Page("recieve");
    int16_t s = 0;
    int16_t n = 0;
    OurVerify(k.c.get(), word.c_str(), 0, &s, &n, 0);
    char slots[12][VLSPELL_SLOT_SIZE] = {};
    int16_t written = 0;
    // The first productive pass returns at once, its suggestions kept (mode 0 delivers none).
    const int first = OurCorrect(k.c.get(), word.c_str(), 0, slots, &written, 0, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(k.c->command, 101);
    const auto* e = k.c.engine();
    ASSERT_NE(e, nullptr);
    const int pass = e->work.suggest.pass;
    // The next call continues with the later passes.
    OurCorrect(k.c.get(), nullptr, 0xFFFF, slots, &written, 0, 0);
    EXPECT_GT(k.c.engine()->work.suggest.pass, pass);
    EXPECT_TRUE(k.c->command == 102 || k.c->command == 104) << k.c->command;
    // Then the user rounds, and every later call is refused until the next word.
    for (int i = 0; i < 4 && k.c->command != 109; ++i)
        OurCorrect(k.c.get(), nullptr, 0xFFFF, slots, &written, 0, 55);
    if (k.c->command == 102) {
        EXPECT_EQ(OurCorrect(k.c.get(), nullptr, 0xFFFF, slots, &written, 0, 55), 65);
    } else {
        EXPECT_EQ(k.c->command, 109);
        EXPECT_EQ(OurCorrect(k.c.get(), nullptr, 0xFFFF, slots, &written, 0, 55), 65);
        EXPECT_EQ(written, 0);
    }
}

TEST_F(SuggestTest, UserDictionaryRounds) {
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    ASSERT_EQ(OurAddUser(k.c.get(), "zorblat", 0, 0), 1);
    // No main-dictionary word is near: the transposition round finds the user's word.
    const Corrections got = Correct(k, "zorbalt");
    ASSERT_FALSE(got.texts.empty());
    EXPECT_EQ(got.texts[0], "zorblat");
    EXPECT_EQ(Correct(k, "zrblat").texts.at(0), "zorblat");    // deletion round
    EXPECT_EQ(Correct(k, "zorbleat").texts.at(0), "zorblat");  // insertion round
    // A one-letter word gets nothing, and the calls end.
    const Corrections one = Correct(k, "z");
    EXPECT_TRUE(one.texts.empty());
    EXPECT_EQ(one.results.back(), 65);
}

TEST(SuggestUser, TehGivesTheFromAUserDictionary) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 16, "en", "house\nhorse\n", {"--suggest", DataDir()}), 0);
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    ASSERT_EQ(OurAddUser(k.c.get(), "the", 0, 0), 1);
    const Corrections got = Correct(k, "teh");
    ASSERT_EQ(got.texts.size(), 1u);
    EXPECT_EQ(got.texts[0], "the");
}

TEST(SuggestLimits, ElevenGiveTenAndTwentyEndTheRound) {
    testfiles::TempDir dir;
    std::string words;
    for (const char* end : {"d", "g", "n", "r", "t", "y", "m", "p", "s", "b", "h",
                            "k", "l", "w", "a", "e", "i", "o", "u", "c", "f", "j"})
        words += std::string("ba") + end + "\n";
    ASSERT_EQ(Compile(dir, 16, "en", words, {"--suggest", DataDir()}), 0);
    Checker k(dir.path(), 1);
    ASSERT_TRUE(k.open());
    const std::string bytes = "bax";
    int16_t s = 0;
    int16_t n = 0;
    OurVerify(k.c.get(), bytes.c_str(), 0, &s, &n, 0);
    // Calls with mode 55 deliver the list as it grows: once it holds more than ten, ten are
    // written and the answer is 10.
    bool ten = false;
    int most = 0;
    for (int call = 0; call < 8; ++call) {
        char slots[12][VLSPELL_SLOT_SIZE] = {};
        int16_t written = 0;
        const int r =
            OurCorrect(k.c.get(), bytes.c_str(), call == 0 ? 0 : 0xFFFF, slots, &written, 0, 55);
        if (r == 10) {
            EXPECT_EQ(written, 10);
            ten = true;
        }
        EXPECT_LE(k.c->suggestion_count, 20);
        most = std::max<int>(most, k.c->suggestion_count);
        if (r == 65) break;
    }
    EXPECT_TRUE(ten);
    // Twenty-two words lie one letter away: twenty end the round.
    EXPECT_EQ(most, 20);
}

TEST(SuggestDictionary, GeneratorHoldsEveryBeginningInOrder) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 16, "en", kWords, {"--suggest", DataDir()}), 0);
    spell::dict::DictionaryInfo info;
    uint8_t engine = 0;
    uint16_t flags = 0;
    ASSERT_EQ(
        spell::dict::OpenDictionaryFile(dir.File("corvaneen1.dic").c_str(), &engine, &info, &flags),
        0);
    const spell::suggest::Generator g(info.tables[spell::dict::kGenerator].data(),
                                      info.header.table_sizes[spell::dict::kGenerator]);
    ASSERT_TRUE(g.valid());
    std::vector<std::string> keys;
    for (int i = 1; i <= g.groups(); ++i)
        g.ForEachKey(i, [&](const uint8_t key[4]) {
            keys.emplace_back(reinterpret_cast<const char*>(key), 4);
            return true;
        });
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "the "), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "rece"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "etc."), 1);
    EXPECT_EQ(keys.size(), 21u);
    EXPECT_GT(info.pass_count, 0);
    spell::dict::CloseDictionaryFile(&info);
}

}  // namespace
}  // namespace spelltest
