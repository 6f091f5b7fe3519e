// The exports as a caller uses them, and the dispatcher's checks of the language variants.
#include <gtest/gtest.h>

#include "golden_dictionary.h"
#include "spell_fixture.h"

namespace spelltest {
namespace {

// Calls the exports in the order a program would: OurInit on a context, changes to its fields
// where wanted, then verifying, correcting or the user dictionaries, and OurTerm last. Write puts
// the golden dictionary under a given file name with a chosen engine code and variant mask, and
// these must suit the language index opened afterwards. There is no TearDown to close anything, so
// a test that opens a context closes it itself. The replacement found by one OurVerify is kept for
// a later OurCorrect, which makes the order of those calls matter.
class ExportsTest : public ::testing::Test {
  protected:
    void Write(const char* name, uint16_t engine = 16, uint16_t variants = 0xE0) {
        GoldenDictionary d = LookupGolden();
        d.engine_code = engine;
        d.variant_mask = variants;
        testfiles::WriteFile(dir_.File(name), d.Bytes());
    }
    testfiles::TempDir dir_;
};

TEST_F(ExportsTest, ContextSizeAndQueryLanguages) {
    EXPECT_EQ(GetICBuffSize(), 1184);
    Write("corvaneen1.dic");
    uint8_t list[VLSPELL_LANGUAGES + 1] = {};
    EXPECT_EQ(QueryLanguages(list, dir_.path().c_str()), 0);
    // Byte 0 is the number of languages and the entries follow it. One English file serves three
    // of them.
    ASSERT_EQ(list[0], 3);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 2);
    EXPECT_EQ(list[3], 27);
    // Starts at 9, so the 0 below shows that the count is written even when the directory does not
    // exist.
    uint8_t none[VLSPELL_LANGUAGES + 1] = {9};
    QueryLanguages(none, "/nonexistent");
    EXPECT_EQ(none[0], 0);
}

TEST_F(ExportsTest, InitSetsItsFields) {
    Write("corvaneen1.dic");
    Context c;
    ASSERT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "", nullptr, 1, 0), 1);
    EXPECT_EQ(c->engine_code, 16);
    EXPECT_EQ(c->dialect_flags, 0x8C);
    EXPECT_EQ(c->strip_punctuation, 1);
    EXPECT_EQ(c->soft_hyphen_code, 3);
    EXPECT_EQ(c->slots[spell::kSlotRecentCacheSize], 2048u);
    EXPECT_EQ(std::string(c->dictionary_path), dir_.path() + "/corvaneen1.dic");
    int16_t start = -1, count = -1;
    EXPECT_EQ(OurVerify(c.get(), "(mma),", 0, &start, &count, 0), 2);  // the entry is Mma
    // The bracket and comma are stripped before the lookup, but start and count refer to the text
    // as passed: mma begins at index 1 of "(mma)," and is 3 long.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(c->language_flags, 0);  // 0x8C meets the variants 0xE0 with one bit
    EXPECT_EQ(ClearPrevWord(c.get()), 1);
    EXPECT_EQ(OurTerm(c.get(), 1), 1);
}

TEST_F(ExportsTest, BadArguments) {
    Write("corvaneen1.dic");
    Context c;
    EXPECT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "", nullptr, 29, 0), 0);
    EXPECT_EQ(c.engine(), nullptr);
    EXPECT_EQ(OurTerm(c.get(), 29), 1);
    // A path over 127 characters is refused, never cut.
    std::string deep(120, 'd');
    // 120 characters, a slash and the 14 of corvaneen1.dic make 135.
    EXPECT_EQ(OurInit(c.get(), deep.c_str(), nullptr, "", nullptr, 0, 0), 0);
    EXPECT_EQ(c->open_flags, VLSPELL_OPEN_CANNOT_OPEN);
    // So is a prefix without its NUL.
    Context p;
    // The prefix is read by OurInit, so it is filled before the open; filling the whole field
    // leaves no room for a NUL.
    std::memset(p->path_prefix, 'x', sizeof p->path_prefix);
    EXPECT_EQ(OurInit(p.get(), dir_.path().c_str(), nullptr, "", nullptr, 0, 0), 0);
    EXPECT_EQ(p->open_flags, VLSPELL_OPEN_CANNOT_OPEN);
    OurTerm(p.get(), 0);

    // The same context opens normally after two refused attempts.
    ASSERT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "", nullptr, 0, 0), 1);
    EXPECT_EQ(OurAddUser(c.get(), "word", 0, 1), 0);  // no second dictionary
    EXPECT_EQ(OurAddUser(c.get(), "word", 0, 2), 0);
    // The longest word taken is 64 characters; this one has 65.
    EXPECT_EQ(OurAddUser(c.get(), std::string(65, 'a').c_str(), 0, 0), 0);
    EXPECT_EQ(OurAddUser(c.get(), "word", 0, 0), 1);
    // 77 is a marker: for an over-long text OurVerify answers 4 and must leave both outputs alone.
    int16_t start = 77, count = 77;
    EXPECT_EQ(OurVerify(c.get(), std::string(65, 'a').c_str(), 0, &start, &count, 0), 4);
    EXPECT_EQ(start, 77);
    EXPECT_EQ(count, 77);
    char slots[12][VLSPELL_SLOT_SIZE];
    std::memset(slots, 0x11, sizeof slots);
    count = 5;
    // (The replacement an earlier OurVerify of the process left would come first.)
    EXPECT_EQ(OurVerify(c.get(), "mmb", 0, nullptr, nullptr, 0), 4);
    EXPECT_EQ(OurCorrect(c.get(), std::string(65, 'a').c_str(), 0, slots, &count, 0, 55), 65);
    // The count is reset from 5 although no slot is written, so a caller that goes by the count
    // reads nothing stale.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(slots[0][0], 0x11);
    // An over-long text leaves the replacement of the word before it for OurCorrect.
    EXPECT_EQ(OurVerify(c.get(), "mma", 0, nullptr, nullptr, 0), 2);
    EXPECT_EQ(OurVerify(c.get(), std::string(65, 'a').c_str(), 0, nullptr, nullptr, 0), 4);
    EXPECT_EQ(OurCorrect(c.get(), "x", 0, slots, &count, 0, 55), 55);
    // The suggestion stands in slot 1 and has nothing to do with "x": it was left by verifying
    // mma, and the over-long text in between did not clear it.
    EXPECT_STREQ(slots[1], "Mma");
    EXPECT_EQ(OurTerm(c.get(), 0), 1);
}

TEST_F(ExportsTest, SecondDictionaryAndSortedRead) {
    Write("corvaneen1.dic");
    Context c;
    ASSERT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "mine", nullptr, 0, 0), 1);
    EXPECT_EQ(OurAddUser(c.get(), "other", 0, 1), 1);
    // Four words are added but three come back: "cherry.)" loses its punctuation and is then the
    // same word as cherry. "other" went to the second dictionary and is not listed either.
    for (const char* w : {"cherry", "Banana", "apple", "cherry.)"})
        EXPECT_EQ(OurAddUser(c.get(), w, 0, 0), 1);
    char out[VLSPELL_SLOT_SIZE];
    // The call with 128 starts the reading without using up a word, since apple, the first in
    // order, is still returned by the loop below.
    ASSERT_EQ(OurReadUserDict(out, c.get(), 128), 1);
    std::vector<std::string> words;
    while (OurReadUserDict(out, c.get(), 0) == 1)
        words.emplace_back(out);
    // Sorted without regard to case; by byte value Banana would come before apple.
    EXPECT_EQ(words, (std::vector<std::string>{"apple", "Banana", "cherry"}));
    EXPECT_EQ(OurReadUserDict(out, c.get(), 0), 0);
    OurTerm(c.get(), 0);
    // With user dictionaries off there is nothing to add to or read.
    ASSERT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "", nullptr, 0, 2), 1);
    EXPECT_EQ(c->slots[spell::kSlotUserDictionaries], 0u);
    EXPECT_EQ(OurAddUser(c.get(), "word", 0, 0), 0);
    EXPECT_EQ(OurReadUserDict(out, c.get(), 128), 0);
    OurTerm(c.get(), 0);
}

// Variant settings against the variants a dictionary offers.
TEST_F(ExportsTest, VariantChecks) {
    // The variants are judged by OurVerify, not by OurInit, which succeeds for every row. What
    // counts is the bits shared with the dictionary: 0x8C and 0xC0 share only 0x80 and pass, 0x20
    // and 0xC0 share none and are refused with 0x08, and 0xC0 on 0xC0 shares two, which sets 0x10
    // but still verifies.
    struct Case {
        const char* what;
        int language;
        uint16_t engine;
        uint16_t variants;
        int32_t dialect;        // set after OurInit (-1: keep)
        int32_t variant_flags;  // set after OurInit (-1: keep)
        uint16_t language_flags;
        // Differs from the value before the call in one row: a dictionary with variants 0x80 turns
        // the 0x20 of language 27 into 0x80.
        int32_t dialect_after;
        int verify;  // 8: refused; 2: verified (the entry is Mma)
    } cases[] = {
        {"0x8C on 0xC0 passes", 1, 16, 0xC0, -1, -1, 0, 0x8C, 2},
        {"0x20 on 0xC0 is missing", 27, 16, 0xC0, -1, -1, 0x08, 0x20, 8},
        {"0xC0 on 0xC0 warns", 0, 16, 0xC0, 0xC0, -1, 0x10, 0xC0, 2},
        {"0x100 alone warns", 0, 16, 0x1C0, 0x100, -1, 0x10, 0x100, 2},
        {"variants 0x80 take any dialect", 27, 16, 0x80, -1, -1, 0, 0x80, 2},
        {"two variant choices", 3, 5, 0xC0, -1, 0xC0, 0x20, 0x80, 8},
        {"no variant choice in common", 3, 5, 0xC0, -1, 0x20, 0x20, 0x80, 8},
        {"one variant choice", 4, 5, 0xC0, -1, -1, 0, 0x40, 2},
    };
    for (const Case& t : cases) {
        // The name has to agree with the engine code: languages 3 and 4 open the French file, the
        // others here the English one.
        const char* name = t.engine == 5 ? "corvanefr1.dic" : "corvaneen1.dic";
        Write(name, t.engine, t.variants);
        Context c;
        ASSERT_EQ(OurInit(c.get(), dir_.path().c_str(), nullptr, "", nullptr, t.language, 0), 1)
            << t.what;
        // Set after the open because OurInit fills in these fields from the language and would
        // overwrite an earlier value.
        if (t.dialect >= 0) c->dialect_flags = t.dialect;
        if (t.variant_flags >= 0) c->variant_flags = t.variant_flags;
        EXPECT_EQ(OurVerify(c.get(), "mma", 0, nullptr, nullptr, 0), t.verify) << t.what;
        EXPECT_EQ(c->language_flags, t.language_flags) << t.what;
        EXPECT_EQ(c->dialect_flags, t.dialect_after) << t.what;
        OurTerm(c.get(), t.language);
    }
}

TEST_F(ExportsTest, ANotOpenContextAnswersEight) {
    Context c;
    EXPECT_EQ(OurVerify(c.get(), "word", 0, nullptr, nullptr, 0), 8);
    EXPECT_EQ(c->result_flags, 0x800u);
    // A count other than 0, to show that OurCorrect clears it even when the context was never
    // opened.
    int16_t count = 3;
    char slots[12][VLSPELL_SLOT_SIZE];
    EXPECT_EQ(OurCorrect(c.get(), "word", 0, slots, &count, 0, 0), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace spelltest
