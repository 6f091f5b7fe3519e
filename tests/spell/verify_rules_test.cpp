// The small rules of verification on their own: ordinals, the suggestion list, the
// capitalisation match, the affixed-word capitalisation and the check of what the morphology
// library answers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/morphology_params.h"
#include "verify/capitalisation.h"
#include "verify/morphology_call.h"
#include "verify/post_lookup.h"
#include "verify/suggestions.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

using namespace spell::verify;
namespace mp = spell::morpho;

const uint32_t* General() {
    return spell::charset::ClassTableFor(16);
}

TEST(VerifyRules, OrdinalRule) {
    struct Case {
        const char* text;
        // 1 means digits followed by an ordinal ending, whether right or wrong; right is then the
        // correction, or empty if none is needed. Numbers ending in 11, 12 or 13 take th whatever
        // their last digit: 112nd becomes 112th, but 21th becomes 21st.
        int applies;
        const char* right;
    } cases[] = {
        {"21th", 1, "21st"}, {"11th", 1, ""},     {"112nd", 1, "112th"},   {"2nd", 1, ""},
        {"3th", 1, "3rd"},   {"13rd", 1, "13th"}, {"1012st", 1, "1012th"}, {"21sts", 0, ""},
        {"th", 0, ""},       {"21xy", 0, ""},     {"2a1st", 0, ""},        {"21ST", 1, ""},
    };
    for (const Case& t : cases) {
        // Starts with a nonzero byte, so an empty result proves that the rule cleared the buffer
        // itself.
        uint8_t out[65] = {1};
        const auto* text = reinterpret_cast<const uint8_t*>(t.text);
        const int n = static_cast<int>(std::strlen(t.text));
        // The range is given by its first and last index, both included: 0 and 3 for "21th".
        EXPECT_EQ(OrdinalRule(text, out, 0, n - 1, General()), t.applies) << t.text;
        EXPECT_STREQ(reinterpret_cast<char*>(out), t.right) << t.text;
    }
}

TEST(VerifyRules, SuggestionList) {
    char area[240] = {};
    int16_t offsets[20] = {};
    int16_t count = 0;
    uint16_t used = 0;
    // Calls share count, used and the area, so each adds to what the earlier ones left. The
    // answers are 10 for added, 11 for already in the list and 8 for no room.
    auto add = [&](const char* text, int limit = 20, int capacity = 240) {
        return AddSuggestion(reinterpret_cast<const uint8_t*>(text),
                             static_cast<int>(std::strlen(text)), &count, &used, limit, capacity,
                             area, offsets);
    };
    EXPECT_EQ(add("paris"), 10);
    EXPECT_EQ(add("paris"), 11);
    EXPECT_EQ(add("Paris"), 10);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(area + offsets[1], "Paris");
    // Eighteen more make 20 with the two above. They bring the area to 56 bytes of 240, so the
    // next refusal comes from the number of entries and not from the space.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(add(std::to_string(i).c_str()), 10);
    EXPECT_EQ(add("twenty-first"), 8);  // the limit of 20
    // Takes the list back to "paris" alone: five letters and the closing NUL are the 6 bytes used.
    count = 1;
    used = 6;
    EXPECT_EQ(add("abcd", 20, 10), 8);  // 6 + 4 reaches the capacity
    // 6 + 3 stays below 10, and the NUL takes the last byte.
    EXPECT_EQ(add("abc", 20, 10), 10);
}

TEST(VerifyRules, CapitalisationMatch) {
    // CapsMatch gets the entry just as a type and a mask, not as text, so both words are reduced
    // to these first.
    auto caps = [](const char* written) {
        return spell::CapitalisationOf(reinterpret_cast<const uint8_t*>(written),
                                       static_cast<int>(std::strlen(written)), General());
    };
    struct Case {
        const char* written;
        const char* entry;
        // CapsMatch's answer: 0 where the written form is accepted, 8 where it is not. Capitals
        // throughout pass for an entry with an initial capital (PARIS for Paris) but not for a
        // mixed one (MCDONALD for McDonald), and a capital where the entry starts small is
        // accepted, not the reverse.
        int fits;
    } cases[] = {
        {"paris", "Paris", 8},         {"Paris", "paris", 0},       {"PARIS", "Paris", 0},
        {"Paris", "PARIS", 8},         {"MCDONALD", "McDonald", 8}, {"MC-DONALD", "Mc-Donald", 0},
        {"McDonald", "McDonald", 0},   {"McDONALD", "McDonald", 8}, {"Mc-Donald", "mc-Donald", 0},
        {"mc-Donald", "Mc-Donald", 8},
    };
    for (const Case& t : cases) {
        const spell::Capitalisation w = caps(t.written);
        const spell::Capitalisation s = caps(t.entry);
        EXPECT_EQ(
            CapsMatch(reinterpret_cast<const uint8_t*>(t.written),
                      static_cast<int>(std::strlen(t.written)), w.type, w.mask, s.type, s.mask),
            t.fits)
            << t.written << " against " << t.entry;
    }
    uint8_t text[] = "paris";
    ApplyCapitalisation(text, 5, spell::kCapsLower, {}, spell::kCapsInitial, General());
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Paris");
    uint8_t sharp[] =
        "\xDF"
        "x";  // ß has no capital
    // The text is changed in place and keeps its length of 2: the ß byte stays and x is raised.
    // Writing SS instead would need one byte more than the array has.
    ApplyCapitalisation(sharp, 2, spell::kCapsAll, {}, spell::kCapsAll, General());
    EXPECT_STREQ(reinterpret_cast<char*>(sharp),
                 "\xDF"
                 "X");
}

// French words split into prefix, stem and suffix are capitalised piece by piece.
TEST(VerifyRules, AffixedCapitalisation) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 5, "fr", "homme\n"), 0);
    Checker checker(dir.path(), 4);
    ASSERT_TRUE(checker.open());
    spell::Engine* e = checker.c.engine();
    const spell::verify::Run r{checker.c.operator->(), e, e->info.classes, 5};
    // Sets by hand the state a lookup of a split word would leave, so that CheckAffixedCaps can be
    // run on chosen capitals. The texts stay in small letters; how they were written is told by
    // prefix_caps, stem_caps and stem_mask.
    auto split = [&](const char* prefix, uint8_t prefix_caps) {
        std::memset(checker.c->word_buffer, 0, sizeof checker.c->word_buffer);
        std::strcpy(reinterpret_cast<char*>(r.word()), "homme");
        checker.c->word_length = 5;
        spell::CliticRecord& a = e->work.clitic;
        // CheckAffixedCaps can rewrite prefix_text, so the record is reset before each case.
        a = spell::CliticRecord{};
        std::strcpy(a.prefix_text, prefix);
        a.prefix_caps = prefix_caps;
        a.stem_caps = spell::kCapsAll;
        // One bit for each of the five letters of homme, in agreement with kCapsAll.
        for (int i = 0; i < 5; ++i)
            a.stem_mask.Set(i);
        e->work.walk.match_count = 1;
        e->work.walk.matches[0] = spell::dict::Match{};
        e->position.lookup_flags = 0;
        e->work.suggestion_limit = 20;
        ClearSuggestions(r);
        return CheckAffixedCaps(r);
    };
    // L'HOMME: the two-letter prefix next to a stem in capitals counts as capitals.
    EXPECT_EQ(split("l'", spell::kCapsAll), 10);
    EXPECT_STREQ(e->work.clitic.prefix_text, "l'");
    // l'HOMME: the prefix is re-cased.
    EXPECT_EQ(split("l'", spell::kCapsLower), 2);
    EXPECT_STREQ(e->work.clitic.prefix_text, "L'");
}

TEST(VerifyRules, MorphologyAnswerIsChecked) {
    struct Case {
        const char* what;
        int result;
        int texts;
        // Two limits are tried apart: 21 texts of 5 take 126 bytes and fail by their number, while
        // 19 texts of 13 take 266 with their NULs and fail by their space; 20 of 10 take 220 and
        // pass.
        int text_length;        // of each text
        int analyses_of_first;  // analyses of text 1
        uint8_t type;
        bool valid;
    } cases[] = {
        {"one text", 2, 1, 5, 1, 0, true},
        {"twenty texts", 2, 20, 10, 1, 3, true},
        {"twenty-one texts", 2, 21, 5, 1, 0, false},
        {"texts past the area", 2, 19, 13, 1, 0, false},
        {"a text over 64", 2, 1, 65, 1, 0, false},
        {"three analyses of text 1", 2, 1, 5, 3, 0, true},
        {"a fourth analysis at 61", 2, 1, 5, 4, 0, false},
        {"a type that is none", 2, 1, 5, 1, 4, false},
        {"an unknown result", 77, 0, 0, 0, 0, false},
        {"found", 10, 0, 0, 0, 0, true},
    };
    for (const Case& t : cases) {
        std::vector<uint8_t> params(mp::kParamsBlockSize, 0);
        mp::Write<int32_t>(params.data(), mp::kResult, t.result);
        mp::Write<uint16_t>(params.data(), mp::kTextCount, static_cast<uint16_t>(t.texts));
        size_t at = mp::kTexts;
        // Texts lie one after another, each closed by a NUL. The checks against kTextsEnd keep an
        // oversized case from writing past the area, which leaves its last text cut short or
        // unclosed.
        for (int i = 0; i < t.texts && at < mp::kTextsEnd; ++i) {
            for (int k = 0; k < t.text_length && at < mp::kTextsEnd; ++k)
                params[at++] = 'a';
            if (at < mp::kTextsEnd) params[at++] = 0;
        }
        // Texts are counted from 1 in these tables, so the first one's values are at index 1 and
        // index 0 stays zero.
        params[mp::kAnalysisCounts + 1] = static_cast<uint8_t>(t.analyses_of_first);
        params[mp::kAnalysisTypes + 1] = t.type;
        EXPECT_EQ(MorphologyAnswerValid(params.data()), t.valid) << t.what;
    }
}

}  // namespace
}  // namespace spelltest
