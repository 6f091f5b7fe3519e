// OurVerify end to end over dictionaries compiled from small word lists: word preparation, the
// lookup sequence, the post-lookup and capitalisation checks and the verify pipeline, language
// by language.
#include <gtest/gtest.h>

#include "engine/handles.h"
#include "exports/user_dictionaries.h"
#include "golden_dictionary.h"
#include "verify/run.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

using spell::verify::pos::kFromCache;
using spell::verify::pos::kFromShort;

const char kEnglish[] =
    "the short\n"
    "that repeat\n"
    "a short\n"
    "an short\n"
    "apple an\n"
    "hour an\n"
    "dog\n"
    "dogs\n"
    "Paris\n"
    "polish\n"
    "Polish\n"
    "McDonald\n"
    "etc.\n"
    "USA\n"
    "email\n"
    "well\n"
    "known\n"
    "d\n"
    "'tis\n"
    "and\n"
    "or\n"
    "mail\n";

struct Case {
    std::vector<std::string> tokens;  // verified in turn; the last one is judged
    int result;
    const char* pending;  // nullptr: none
    int start;            // -1: not checked
    int count;
    uint16_t word_flags;  // bits that must be set
};

void CheckCases(Checker& checker, const std::vector<Case>& cases) {
    for (const Case& t : cases) {
        const std::string name = t.tokens.back();
        Verdict v = checker.VerifyAfter(t.tokens);
        EXPECT_EQ(v.result, t.result) << name;
        EXPECT_EQ(v.pending, t.pending != nullptr ? t.pending : "") << name;
        if (t.start >= 0) {
            EXPECT_EQ(v.start, t.start) << name;
            EXPECT_EQ(v.count, t.count) << name;
        }
        EXPECT_EQ(v.word_flags & t.word_flags, t.word_flags) << name;
    }
}

class VerifyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Compile(dir_, 16, "en", kEnglish), 0); }
    testfiles::TempDir dir_;
};

TEST_F(VerifyTest, EnglishWords) {
    Checker checker(dir_.path(), 1);
    ASSERT_TRUE(checker.open());
    CheckCases(checker,
               {
                   // Repeated words: not after punctuation, not for a repeatable word.
                   {{"the", "the"}, 5, nullptr, 0, 3, 0},
                   {{"the,", "the"}, 4, nullptr, 0, 3, 0},
                   {{"that", "that"}, 4, nullptr, 0, 4, 0},
                   {{"The", "the"}, 5, nullptr, -1, -1, 0},
                   // Capitalisation against the entries.
                   {{"paris"}, 2, "Paris", 0, 5, 0},
                   {{"Paris"}, 4, nullptr, 0, 5, 0},
                   {{"PARIS"}, 4, nullptr, 0, 5, 0},
                   {{"polish"}, 4, nullptr, 0, 6, 0},
                   {{"Polish"}, 4, nullptr, 0, 6, 0},
                   {{"POLISH"}, 4, nullptr, 0, 6, 0},
                   {{"McDonald"}, 4, nullptr, 0, 8, 0},
                   {{"mcdonald"}, 2, "McDonald", 0, 8, 0},
                   {{"Mcdonald"}, 2, "McDonald", 0, 8, 0},
                   {{"MCDONALD"}, 2, "McDonald", 0, 8, 0},  // capitals fit a mixed entry only as it
                                                            // is Ordinals.
                   {{"21th"}, 2, "21st", 0, 4, 0},
                   {{"11th"}, 4, nullptr, 0, 4, 0},
                   {{"112nd"}, 2, "112th", 0, 5, 0},
                   {{"21st"}, 4, nullptr, 0, 4, 0},
                   {{"3rds"}, 2, nullptr, 0, 4, 0},
                   // Single characters.
                   {{"i"}, 2, "I", 0, 1, 0},
                   {{"i."}, 4, nullptr, 0, 1, 0},
                   {{"x"}, 4, nullptr, 0, 1, 0},
                   {{"(x"}, 4, nullptr, 1, 1, 0},
                   // Apostrophes and periods that belong to the word.
                   {{"'tis"}, 4, nullptr, 0, 4, 0},
                   {{"dogs'"}, 4, nullptr, 0, 4, 0},
                   {{"(dog),"}, 4, nullptr, 1, 3, 0},
                   {{"etc."}, 4, nullptr, 0, 4, 0},
                   {{"etc"}, 2, nullptr, 0, 3, 0},
                   {{"U.S.A."}, 2, "USA", 0, 6, spell::verify::wf::kDotted},
                   // Hyphens.
                   {{"e-mail"}, 4, "email", 0, 6, spell::verify::wf::kHyphenAccepted},
                   {{"well-known"}, 4, nullptr, 0, 10, spell::verify::wf::kHyphenAccepted},
                   {{"Well-known"}, 4, nullptr, 0, 10, spell::verify::wf::kHyphenAccepted},
                   {{"well-knwn"}, 2, nullptr, 0, 9, 0},
                   // Without the capitalisation results, a slash or a dash is just unknown.
                   {{"and/or"}, 2, nullptr, 0, 6, 0},
                   {{"well--known"}, 2, nullptr, 0, 11, 0},
               });
    // A digit part is not accepted by the hyphen rule: 3-dog is found through its parts only
    // (and 3-d, with one letter, is accepted unlooked).
    Verdict d = checker.VerifyAfter({"3-dog"});
    EXPECT_EQ(d.result, 4);
    EXPECT_EQ(d.word_flags & spell::verify::wf::kHyphenAccepted, 0);
    EXPECT_EQ(checker.VerifyAfter({"3-d"}).result, 4);
    EXPECT_EQ(checker.VerifyAfter({"3-xq"}).result, 2);
    // Articles: flags for the caller, the verdict stands.
    Verdict a = checker.VerifyAfter({"a", "apple"});
    EXPECT_EQ(a.result, 4);
    EXPECT_NE(a.result_flags & spell::verify::rf::kWantsAn, 0u);
    Verdict an = checker.VerifyAfter({"an", "dog"});
    EXPECT_NE(an.result_flags & spell::verify::rf::kWantsA, 0u);
    EXPECT_EQ(checker.VerifyAfter({"an", "hour"}).result_flags & 0x30000u, 0u);
}

TEST_F(VerifyTest, SeparatorResultsWithOptionBitTwo) {
    Checker checker(dir_.path(), 1, VLSPELL_OPTION_SEPARATOR_RESULTS);
    ASSERT_TRUE(checker.open());
    CheckCases(checker,
               {
                   {{"and/or"}, 8, nullptr, 0, 6, 0},
                   {{"well--known"}, 9, nullptr, 0, 11, 0},
                   {{"and\x97or"}, 9, nullptr, 0, 6, 0},  // the em dash of the caller's code page
                   {{"well-knwn"}, 2, nullptr, 0, 9, 0},
                   {{"well-known"}, 4, nullptr, 0, 10, 0},
               });
}

TEST_F(VerifyTest, SeparatorAndSoftHyphenMaps) {
    Checker checker(dir_.path(), 1);
    ASSERT_TRUE(checker.open());
    struct Map {
        const char* token;
        const uint32_t* map;
        uint32_t bits;  // first word
    } maps[] = {
        {"ab--cd", checker.c->dash_map, 0x30000000u},
        {"ab-cd", checker.c->hyphen_map, 0x20000000u},
        {"ab..cd", checker.c->ellipsis_map, 0},
        {"ab...cd", checker.c->ellipsis_map, 0x38000000u},
        {"ab/cd", checker.c->slash_map, 0x20000000u},
        {"ab\x97"
         "cd",
         checker.c->dash_map, 0x20000000u},
    };
    for (const Map& m : maps) {
        checker.Verify(m.token);
        EXPECT_EQ(m.map[0], m.bits) << m.token;
    }
    // A soft hyphen (code 3) inside the word is taken out and marked after the character before
    // it; the word is then found.
    Verdict soft = checker.VerifyAfter({"ap\x03ple"});
    EXPECT_EQ(soft.result, 4);
    EXPECT_EQ(soft.count, 6);  // the caller's text, soft hyphen included
    EXPECT_NE(soft.word_flags & spell::verify::wf::kSoftHyphens, 0);
    EXPECT_TRUE(checker.c.engine()->work.soft_hyphens.Has(1));
    EXPECT_EQ(soft.result_flags & spell::verify::rf::kSoftHyphen, 0u);
    // Asked to report them, a soft hyphen where the dictionary allows none is flagged.
    checker.c->soft_hyphen_check = 1;
    EXPECT_NE(checker.VerifyAfter({"ap\x03ple"}).result_flags & spell::verify::rf::kSoftHyphen, 0u);
    EXPECT_NE(checker.VerifyAfter({"\x03"
                                   "apple"})
                      .result_flags &
                  spell::verify::rf::kSoftHyphen,
              0u);
}

// Apostrophes by language: a leading one stays for Catalan, German, Dutch and English; a
// trailing one joins the word for z, x, or s with compound analysis.
TEST_F(VerifyTest, ApostrophesByLanguage) {
    struct Lang {
        int language;
        int engine;
        const char* code;
        int tis;  // the result for 'tis
        uint8_t leading_kept;
    } langs[] = {
        {1, 16, "en", 4, 1}, {8, 11, "du", 4, 1}, {7, 6, "ge", 4, 1},
        {21, 3, "ct", 2, 1}, {4, 5, "fr", 2, 0},  {5, 9, "it", 2, 0},
    };
    for (const Lang& l : langs) {
        testfiles::TempDir dir;
        ASSERT_EQ(Compile(dir, l.engine, l.code, "'tis\nHans\n"), 0);
        Checker checker(dir.path(), l.language);
        ASSERT_TRUE(checker.open()) << l.code;
        Verdict v = checker.VerifyAfter({"'tis"});
        EXPECT_EQ(v.result, l.tis) << l.code;
        if (l.tis == 4) {
            EXPECT_EQ(v.count, 4) << l.code;
        }
        // The lookup with the apostrophe clears the mark; a word not found keeps it.
        if (l.tis == 2) {
            EXPECT_EQ(v.leading_apostrophe, l.leading_kept) << l.code;
        }
        EXPECT_EQ(checker.VerifyAfter({"'Hans'"}).result, 4) << l.code;  // a quoted word
    }

    // A dictionary with compound analysis takes the apostrophe of Hans' into the word.
    GoldenDictionary swedish = LookupGolden();
    swedish.engine_code = 7;
    swedish.entry_flags.assign(8192, '\0');
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("corvanesw1.dic"), swedish.Bytes());
    Checker sv(dir.path(), 10);
    ASSERT_TRUE(sv.open());
    Verdict hans = sv.VerifyAfter({"Hans'"});
    EXPECT_EQ(hans.trailing_apostrophe, 1);
    EXPECT_EQ(hans.word_length, 5);
    EXPECT_EQ(hans.count, 5);
    EXPECT_EQ(sv.VerifyAfter({"Hanz'"}).word_length, 5);
    Verdict hant = sv.VerifyAfter({"Hant'"});
    EXPECT_EQ(hant.word_length, 4);
    EXPECT_EQ(hant.trailing_apostrophe, 0);
    EXPECT_EQ(hant.count, 4);
}

TEST_F(VerifyTest, UserDictionaries) {
    Checker checker(dir_.path(), 1, 0, "second");
    ASSERT_TRUE(checker.open());
    EXPECT_EQ(OurAddUser(checker.c.get(), "Zorblat", 0, 0), 1);
    EXPECT_EQ(OurAddUser(checker.c.get(), "frobnicate", 0, 1), 1);
    CheckCases(checker, {
                            {{"Zorblat"}, 4, nullptr, 0, 7, spell::verify::wf::kFromUser},
                            {{"zorblat"}, 2, "Zorblat", 0, 7, spell::verify::wf::kFromUser},
                            {{"ZORBLAT"}, 4, nullptr, 0, 7, 0},
                            {{"Frobnicate"}, 4, nullptr, 0, 10, spell::verify::wf::kFromUser},
                        });

    // Entries with the optional parts: an exclusion, a replacement text.
    auto* block = spell::HandleGetAs<spell::UserDictionaries>(
        checker.c->slots[spell::kSlotUserDictionaries], spell::BlockKind::UserDictionaries);
    ASSERT_NE(block, nullptr);
    block->dicts[0]->optional_flag = 1;
    EXPECT_EQ(OurAddUser(checker.c.get(), "dog\x03", 0, 0), 1);
    EXPECT_EQ(OurAddUser(checker.c.get(), "teh\x03the", 0, 0), 1);
    EXPECT_EQ(OurAddUser(checker.c.get(), "x\x03", 0, 0), 1);
    Verdict dog = checker.VerifyAfter({"dog"});
    EXPECT_EQ(dog.result, 2);  // the main dictionary knows it, the user excludes it
    EXPECT_NE(dog.result_flags & spell::verify::rf::kExcluded, 0u);
    EXPECT_EQ(checker.VerifyAfter({"dogs"}).result, 4);
    Verdict teh = checker.VerifyAfter({"teh"});
    EXPECT_EQ(teh.result, 2);
    EXPECT_EQ(teh.pending, "the");
    EXPECT_NE(teh.word_flags & spell::verify::wf::kUserReplacement, 0);
    // A lone x is accepted unlooked; (x is looked up, in the user dictionaries.
    EXPECT_EQ(checker.VerifyAfter({"x"}).result, 4);
    EXPECT_EQ(checker.VerifyAfter({"(x"}).result, 2);
}

TEST_F(VerifyTest, ExactUserCapitalisation) {
    Checker checker(dir_.path(), 1, VLSPELL_OPTION_EXACT_USER_CAPITALS);
    ASSERT_TRUE(checker.open());
    EXPECT_EQ(OurAddUser(checker.c.get(), "zorblat", 0, 0), 1);
    EXPECT_EQ(checker.VerifyAfter({"zorblat"}).result, 4);
    EXPECT_EQ(checker.VerifyAfter({"Zorblat"}).result, 2);
}

TEST_F(VerifyTest, RecentWordCacheAndShortWords) {
    // Enough words for many blocks: the cache saves a block read, a block read in between.
    std::string lines = "zebra\nParis\nthe short\nof short\n";
    for (int i = 0; i < 6000; ++i) {
        std::string w;
        for (int k = i, n = 0; n < 5; ++n, k /= 7)
            w += static_cast<char>('b' + k % 7);
        lines += "q" + w + "\n";
    }
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 16, "en", lines), 0);
    Checker checker(dir.path(), 1);
    ASSERT_TRUE(checker.open());
    spell::Engine* e = checker.c.engine();
    ASSERT_GT(e->info.header.block_count, 5);
    ASSERT_TRUE(e->info.HasTable(spell::dict::kShortWords));

    EXPECT_EQ(checker.VerifyAfter({"qbbbbb"}).result, 4);
    EXPECT_EQ(checker.VerifyAfter({"zebra"}).result, 4);
    int reads = e->work.walk.blocks_read;
    EXPECT_EQ(checker.VerifyAfter({"qbbbbb"}).result, 4);
    EXPECT_NE(e->position.lookup_flags & kFromCache, 0);
    EXPECT_EQ(e->work.walk.blocks_read, reads);
    // Other letters of the same length are not taken for it.
    EXPECT_EQ(checker.VerifyAfter({"qbbbbc"}).result, 4);
    EXPECT_EQ(checker.VerifyAfter({"qbbbbz"}).result, 2);

    // An entry cached with an initial capital does not answer for the word in small letters.
    EXPECT_EQ(checker.VerifyAfter({"Paris"}).result, 4);
    Verdict small = checker.VerifyAfter({"paris"});
    EXPECT_EQ(small.result, 2);
    EXPECT_EQ(e->position.lookup_flags & kFromCache, 0);
    EXPECT_EQ(checker.VerifyAfter({"Paris"}).result, 4);
    EXPECT_NE(e->position.lookup_flags & kFromCache, 0);

    // Short words come from their table, without a block read.
    reads = e->work.walk.blocks_read;
    EXPECT_EQ(checker.VerifyAfter({"The"}).result, 4);
    EXPECT_NE(e->position.lookup_flags & kFromShort, 0);
    EXPECT_EQ(checker.VerifyAfter({"OF"}).result, 4);
    EXPECT_EQ(e->work.walk.blocks_read, reads);
    EXPECT_EQ(checker.VerifyAfter({"ot"}).result, 2);
}

TEST_F(VerifyTest, OurCorrectHandsOutThePendingReplacementOnce) {
    Checker checker(dir_.path(), 1);
    ASSERT_TRUE(checker.open());
    const std::string word = "paris";
    EXPECT_EQ(OurVerify(checker.c.get(), word.c_str(), 0, nullptr, nullptr, 0), 2);
    char slots[12][VLSPELL_SLOT_SIZE] = {};
    int16_t count = -1;
    EXPECT_EQ(OurCorrect(checker.c.get(), word.c_str(), 0, slots, &count, 3, 0), 55);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(slots[4], "Paris");
    EXPECT_EQ(slots[3][0], 0);
    EXPECT_EQ(OurCorrect(checker.c.get(), word.c_str(), 0, slots, &count, 3, 0), 65);
    EXPECT_EQ(count, 0);
}

TEST_F(VerifyTest, RussianYo) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 2, "ru", "ёлка\nдом\n"), 0);
    Checker yo(dir.path(), 26);  // VariantFlags 0x40: ё is written
    ASSERT_TRUE(yo.open());
    CheckCases(yo, {
                       {{"елка"}, 2, "ёлка", 0, 4, 0},
                       {{"ёлка"}, 4, nullptr, 0, 4, 0},
                       {{"Елка"}, 2, "Ёлка", 0, 4, 0},
                       {{"дом"}, 4, nullptr, 0, 3, 0},
                       {{"дём"}, 2, nullptr, 0, 3, 0},
                   });
    Checker ye(dir.path(), 20);  // 0x80: е for ё
    ASSERT_TRUE(ye.open());
    CheckCases(ye, {
                       {{"елка"}, 4, nullptr, 0, 4, 0},
                       {{"ёлка"}, 2, "елка", 0, 4, 0},
                   });
}

TEST_F(VerifyTest, CzechPrefixAndSuffix) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 1, "cz", "být ne\nmít\nje\nnebe\nbe\n"), 0);
    Checker checker(dir.path(), 25);
    ASSERT_TRUE(checker.open());
    CheckCases(checker,
               {
                   {{"nebýt"}, 4, nullptr, 0, 5, 0},
                   {{"Nebýt"}, 4, nullptr, 0, 5, 0},
                   {{"nemít"}, 2, nullptr, 0, 5, 0},  // mít does not take ne
                   {{"nebe"}, 4, nullptr, 0, 4, 0},   // be does not take ne, but nebe is a word
                   {{"je-li"}, 4, nullptr, 0, 5, 0},
                   {{"je-li", "je-li"}, 5, nullptr, -1, -1, 0},
                   {{"je-li", "je"}, 4, nullptr, 0, 2, 0},  // the suffix was the word before's
                   {{"ty-li"}, 2, nullptr, 0, 5, 0},
               });
}

TEST_F(VerifyTest, FinnishThroughTheMorphologyLibrary) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 14, "fi", "koira\n"), 0);
    testfiles::WriteFile(dir.File("ruvodezar1.ir2"), "talo\nkisa kissa\n");
    Checker checker(dir.path(), 13);
    ASSERT_TRUE(checker.open());
    CheckCases(checker, {
                            {{"koira"}, 4, nullptr, 0, 5, 0},
                            {{"talo"}, 4, nullptr, 0, 4, 0},
                            {{"Talo"}, 4, nullptr, 0, 4, 0},
                            {{"kisa"}, 2, "kissa", 0, 4, 0},
                            {{"Kisa"}, 2, "Kissa", 0, 4, 0},
                            {{"koiraa"}, 2, nullptr, 0, 6, 0},
                        });
    Verdict plain = checker.VerifyAfter({"kisa"});
    Verdict period = checker.VerifyAfter({"kisa."});
    EXPECT_EQ(period.result, 2);
    EXPECT_EQ(plain.result_flags & spell::verify::rf::kMorphologyPeriod, 0u);
    EXPECT_NE(period.result_flags & spell::verify::rf::kMorphologyPeriod, 0u);
}

// Forms that grow a word never pass 64 characters, and nothing around them is overrun.
TEST_F(VerifyTest, WordsNeverOutgrowTheirBuffers) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du", "ijs\n"), 0);
    Checker dutch(dir.path(), 8);
    ASSERT_TRUE(dutch.open());
    EXPECT_EQ(dutch
                  .VerifyAfter({"\xC3\xBF"
                                "s"})
                  .result,
              4);  // ÿ, the ij ligature: ijs
    std::string ligatures;
    for (int i = 0; i < 64; ++i)
        ligatures += "\xC3\xBF";  // 64 characters, 128 letters prepared
    EXPECT_EQ(dutch.VerifyAfter({ligatures}).result, 4);
    EXPECT_EQ(dutch.VerifyAfter({ligatures, ligatures}).result, 4);
    // One ligature among 63 other letters makes 65 letters too (found by the fuzz target).
    Verdict one = dutch.VerifyAfter({"\xC3\xBF" + std::string(63, 'q')});
    EXPECT_EQ(one.result, 4);
    EXPECT_LE(one.word_length, 64);

    Checker checker(dir_.path(), 1);
    ASSERT_TRUE(checker.open());
    const std::string long_word(64, 'q');
    for (const std::string& t : {long_word, std::string(63, 'q') + ".", "'" + std::string(63, 'q'),
                                 std::string(31, 'q') + "-" + std::string(32, 'q'),
                                 std::string(32, 'Q') + "." + std::string(31, 'Q')}) {
        Verdict v = checker.VerifyAfter({t, t});
        EXPECT_TRUE(v.result == 2 || v.result == 5) << t << " " << v.result;
        EXPECT_LE(strnlen(checker.c->previous_word, sizeof checker.c->previous_word), 64u);
    }
}

}  // namespace
}  // namespace spelltest
