// Elided prefixes and clitic suffixes of French, Italian, Catalan, Spanish and Portuguese words:
// the elision and clitic table and the stems' classes written by vlspell-mkdict (given as marks
// or derived from the list's elided forms), verified and corrected through the exports.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charset/tables.h"
#include "engine/handles.h"
#include "exports/user_dictionaries.h"
#include "host_process.h"
#include "userdict/user_dict.h"
#include "verify/run.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

namespace rf = spell::verify::rf;

// These are the numbers given to Checker, and they differ from the engine numbers given to
// CompileRomance: French is compiled as 5 and opened as 3 or 4, while 5 here opens Italian, which
// is compiled as 9. Portuguese happens to use 12 for both, so don't take one number for the other.
constexpr int kFrance = 3;
constexpr int kFrenchOther = 4;
constexpr int kItalian = 5;
constexpr int kSpain = 6;
constexpr int kPortugal = 12;
constexpr int kCatalan = 21;

// An empty file name yields the language's data directory with a trailing slash, which is the form
// CompileRomance passes to --suggest.
std::string Data(const std::string& code, const std::string& file) {
    return std::string(VORLIN_SOURCE_DIR) + "/spell/data/" + code + "/" + file;
}

// With derive false the classes come from the clitic= marks in words; with derive true
// --derive-affixes is added and they come from the elided and clitic forms listed there. The tests
// assert a result of 0 before they open a Checker on the same directory.
int CompileRomance(const testfiles::TempDir& dir, int engine, const std::string& code,
                   const std::string& words, bool derive = false) {
    std::vector<std::string> args = {"--affixes", Data(code, "affixes.txt"), "--suggest",
                                     Data(code, "")};
    if (derive) args.push_back("--derive-affixes");
    return Compile(dir, engine, code, words, args);
}

// The words a compiled dictionary holds (vlspell-mkdict --list).
std::set<std::string> ListedWords(const std::string& path) {
    // The tool's output is read one word a line. Collecting it in a set drops order and repeats,
    // so a comparison tests which words are present and not how the dictionary orders them.
    std::istringstream lines(
        hosttest::RunProgram(BinDir() + "/vlspell-mkdict", {"--list", path}).out);
    std::set<std::string> words;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) words.insert(line);
    return words;
}

// In these tables result 4 goes with accepted tokens and 2 with refused ones. A flags value of 0
// demands nothing of the flags, so it doesn't claim that none are set.
struct Case {
    const char* token;
    int result;           // of OurVerify
    uint32_t flags;       // ResultFlags bits that must be set
    const char* pending;  // the replacement OurCorrect hands out first (null: none checked)
};

// Cases run in order on the one open Checker, and the EXPECT macros let the rest run after a
// failure, which is why each message names its token.
void CheckCases(Checker& k, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Verdict v = k.VerifyAfter({c.token});
        EXPECT_EQ(v.result, c.result) << c.token;
        // Masking with the expected bits lets extra flags pass. An entry with two flags joined,
        // such as kLettersDropped | kYoForm for fazer-lo, needs both of them.
        EXPECT_EQ(v.result_flags & c.flags, c.flags)
            << c.token << " flags 0x" << std::hex << v.result_flags;
        if (c.pending != nullptr) {
            EXPECT_EQ(v.pending, c.pending) << c.token;
        }
    }
}

// French, its classes derived from the list's elided and clitic forms.
const char kFrenchList[] =
    "homme\nl'homme\nd'homme\nami\nl'ami\nchat\nchien\na\na-t-il\nparlent\nparlent-ils\n"
    "vas\nvas-y\nparle\nparle-t-il\ndonne\ndonne-moi\nécole\nl'école\nlors\nyeux\n";

// Derivation is per stem and per prefix: ami is listed with l' alone, so d'ami is refused although
// homme takes both l' and d'. The same holds for endings: a-t-il is listed and accepted, a-il is
// not. The capitals of prefix and stem must also agree, so l'HOMME is corrected to L'HOMME.
TEST(FrenchElision, PrefixesAndPronounsAsTheListShowsThem) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 5, "fr", kFrenchList, true), 0);
    Checker k(dir.path(), kFrenchOther);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"l'homme", 4, 0, nullptr},
                      {"d'homme", 4, 0, nullptr},
                      {"l'ami", 4, 0, nullptr},
                      {"d'ami", 2, rf::kPrefixMismatch, nullptr},  // the list never had it
                      {"lhomme", 2, rf::kRomanceJoined, "l'homme"},
                      {"l'chat", 2, rf::kPrefixMismatch, nullptr},
                      {"L'HOMME", 4, 0, nullptr},
                      {"l'HOMME", 2, 0, "L'HOMME"},
                      {"a-t-il", 4, 0, nullptr},
                      {"parlent-ils", 4, 0, nullptr},
                      {"vas-y", 4, 0, nullptr},
                      {"donne-moi", 4, 0, nullptr},
                      {"a-il", 2, rf::kSuffixMismatch, nullptr},
                      {"parle-ils", 2, rf::kSuffixMismatch, nullptr},
                      {"l'", 2, rf::kAffixEntry, nullptr},
                      {"-moi", 2, rf::kAffixEntry, nullptr},
                      {"l'lors", 2, 0, nullptr},
                      {"homme", 4, 0, nullptr},
                      {"l'hommme", 2, 0, nullptr},
                  });
    // The elided forms left the blocks: only their stems are entries.
    EXPECT_EQ(Lookup(k.c, "l'homme"), 11);
    // Lookup returns 10 for the stem that is an entry and 11 for the elided form above, even
    // though l'homme verifies. Acceptance there comes from splitting the token, not from a stored
    // word.
    EXPECT_EQ(Lookup(k.c, "homme"), 10);
}

// Here homme gets its class from a mark and chat has none, so l'chat is refused for a dictionary
// word just as l'chien is for a user's word.
TEST(FrenchElision, UserDictionaryStemsAndTheConsonantRule) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 5, "fr", "homme clitic=0x10\nchat\n"), 0);
    Checker k(dir.path(), kFrenchOther);
    ASSERT_TRUE(k.open());
    // Both words are added after the dictionary is opened and are absent from the compiled list,
    // so their cases below depend on these calls returning 1.
    ASSERT_EQ(OurAddUser(k.c.get(), "chien", 0, 0), 1);
    ASSERT_EQ(OurAddUser(k.c.get(), "arbre", 0, 0), 1);
    // A user's word takes any prefix, but not after a consonant.
    CheckCases(k, {
                      {"l'arbre", 4, 0, nullptr},
                      {"l'chien", 2, rf::kPrefixMismatch, nullptr},
                      {"l'chat", 2, rf::kPrefixMismatch, nullptr},
                      {"l'homme", 4, 0, nullptr},
                  });
}

// The list is the one from the first test, opened with kFrance instead of kFrenchOther. It holds
// école and l'école only with the accent, so ECOLE, Ecole and L'ECOLE pass by matching a capital E
// to é, the last one after its prefix has been split off.
TEST(FrenchElision, CapitalsWithoutAccentsInFrance) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 5, "fr", kFrenchList, true), 0);
    Checker k(dir.path(), kFrance);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"ECOLE", 4, 0, nullptr},
                      {"Ecole", 4, 0, nullptr},
                      {"école", 4, 0, nullptr},
                      {"L'ECOLE", 4, 0, nullptr},
                  });
}

// The suggestions of a token after OurVerify, continuing with the kept word.
std::vector<std::string> Suggestions(Checker& k, const std::string& token) {
    // The converted token is kept in a named string so that the pointer from c_str() stays valid
    // throughout the OurVerify call.
    const std::string bytes = k.Page(token);
    int16_t start = -1;
    int16_t count = -1;
    OurVerify(k.c.get(), bytes.c_str(), 0, &start, &count, 0);
    std::vector<std::string> out;
    // Twelve calls is a ceiling that ends the loop even if 65 is never returned. OurCorrect is
    // given a null word, so OurVerify has to run first on the same handle.
    for (int call = 0; call < 12; ++call) {
        char slots[12][VLSPELL_SLOT_SIZE] = {};
        int16_t written = 0;
        const int r = OurCorrect(k.c.get(), nullptr, 0xFFFF, slots, &written, 0, 55);
        // Results are read from slot 1, not slot 0: with written at 3, slots 1, 2 and 3 are taken.
        // The array of 12 therefore has room for at most 11 words a call.
        for (int i = 1; i <= written; ++i)
            out.push_back(spell::charset::PageToUtf8(slots[i], spell::charset::CodeSet::General));
        // The test for 65 comes after the copying, so words delivered by the final call are kept
        // too.
        if (r == 65) break;
    }
    return out;
}

// The comparison is exact, accents, capitals and apostrophe included. It ignores rank, which the
// tests check through the first element where it matters.
bool Has(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list)
        if (s == text) return true;
    return false;
}

// The added words give the misspelled stems close rivals, such as hommes beside homme and donner
// beside donne. Listing l'hommes as well gives hommes the l' prefix, so l'homme has to come first
// on merit and not because its rival is barred.
TEST(FrenchElision, SuggestionsKeepThePrefixAndRespectTheClasses) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 5, "fr",
                             std::string(kFrenchList) + "hommes\nchats\nl'hommes\ndonner\n", true),
              0);
    Checker k(dir.path(), kFrenchOther);
    ASSERT_TRUE(k.open());
    const auto homme = Suggestions(k, "l'hommme");
    ASSERT_FALSE(homme.empty());
    EXPECT_EQ(homme[0], "l'homme");
    // chat takes no prefix: l'chat is never offered for l'chatt.
    EXPECT_FALSE(Has(Suggestions(k, "l'chatt"), "l'chat"));
    // Only the stem is misspelled here, so the offered word must be the corrected stem with -moi
    // put back on.
    const auto moi = Suggestions(k, "donnne-moi");
    EXPECT_TRUE(Has(moi, "donne-moi")) << (moi.empty() ? "" : moi[0]);
}

// The mark alone doesn't decide: è and a carry the same 0x10, yet c' is accepted before è and
// refused before a, and gl' is accepted before italiani but not amici. The infinitive mangiare
// loses its final e before lo, so mangiarelo is corrected to mangiarlo. The entry po' ends in an
// apostrophe and must pass whole.
TEST(ItalianElision, PrefixesBeforeTheirVowelsAndInfinitives) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 9, "it",
                             "è clitic=0x10\na clitic=0x10\nitaliani clitic=0x10\namici "
                             "clitic=0x10\nmangiare clitic=0x01\npo'\nanno clitic=0x10\n"),
              0);
    Checker k(dir.path(), kItalian);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"c'è", 4, 0, nullptr},
                      {"c'a", 2, rf::kPrefixMismatch, nullptr},
                      {"gl'italiani", 4, 0, nullptr},
                      {"gl'amici", 2, rf::kPrefixMismatch, nullptr},
                      {"dell'anno", 4, 0, nullptr},
                      {"po'", 4, 0, nullptr},
                      {"mangiarlo", 4, 0, nullptr},
                      {"mangiarelo", 2, rf::kLettersDropped, "mangiarlo"},
                  });
}

// The mark 0x10 on home admits l' but not qu'. For the middle dot, the byte 3 and the dot itself
// are both accepted between the two l's, while leaving it out is refused. The escape \x03 ends
// before the l because l is no hexadecimal digit.
TEST(CatalanElision, OneLetterPrefixesAndTheMiddleDot) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 3, "ct", "home clitic=0x10\ncol·lecció\n"), 0);
    Checker k(dir.path(), kCatalan);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"l'home", 4, 0, nullptr},
                      {"qu'home", 2, 0, nullptr},
                      {"col\x03lecció", 4, 0, nullptr},
                      {"col·lecció", 4, 0, nullptr},
                      {"collecció", 2, 0, nullptr},
                  });
}

// The mark counts letters from the end, starting at 1: in come the o is third from the end, so
// clitic=3 puts the accent there and gives cómelo. In vámonos the verb also loses its final s
// before nos.
TEST(SpanishClitics, AccentsOfVerbsWithPronouns) {
    testfiles::TempDir dir;
    // da: the stressed vowel is its last letter (1); vamos: the second to last but three (4).
    ASSERT_EQ(CompileRomance(dir, 8, "sp", "da clitic=1\nvamos clitic=4\ncome clitic=3\n"), 0);
    {
        Checker k(dir.path(), 7 - 1);  // Spanish, Spain
        ASSERT_TRUE(k.open());
        CheckCases(k, {
                          {"dámelo", 4, 0, nullptr},
                          {"damelo", 2, rf::kYoForm, "dámelo"},
                          {"vámonos", 4, 0, nullptr},
                          {"cómelo", 4, 0, nullptr},
                          {"comelo", 2, rf::kYoForm, "cómelo"},
                          {"dámeló", 2, 0, nullptr},  // two acutes: not split
                          {"DAMELO", 4, 0, nullptr},  // capitals go without accents here
                      });
    }
}

// Each verb shows another change: fazer drops its r and takes a circumflex before lo, dão turns o
// into no, and amas drops its s before lo and nos. Before me nothing changes, so fazer-me passes.
// In amas-no both parts are wrong, and the correction replaces them together as ama-lo.
TEST(PortugueseClitics, VerbAndPronounForms) {
    testfiles::TempDir dir;
    ASSERT_EQ(CompileRomance(dir, 12, "po", "fazer clitic=2\ndão clitic=4\namas clitic=1\n"), 0);
    Checker k(dir.path(), kPortugal);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"fazê-lo", 4, 0, nullptr},
                      {"fazer-lo", 2, rf::kLettersDropped | rf::kYoForm, "fazê-lo"},
                      {"dão-no", 4, 0, nullptr},
                      {"dão-o", 2, rf::kSuffixReplaced, "dão-no"},
                      {"amas-no", 2, rf::kSuffixReplaced, "ama-lo"},
                      {"amas-nos", 2, 0, "ama-nos"},
                      {"fazer-me", 4, 0, nullptr},
                  });
}

// The verbs' classes derived from the list's own clitic forms, where the verb is written
// otherwise before its pronouns: the forms leave the list and verify through their stems.
TEST(IberianClitics, ClassesDerivedFromChangedStems) {
    {
        testfiles::TempDir dir;
        ASSERT_EQ(CompileRomance(dir, 8, "sp", "da\ndámelo\nvamos\nvámonos\ncome\ncómelo\ndámeló\n",
                                 true),
                  0);
        // The clitic forms were absorbed into their stems' classes. The form dámeló has two acutes
        // and isn't split, so it stays an entry of its own.
        EXPECT_EQ(ListedWords(dir.File("corvanesp1.dic")),
                  (std::set<std::string>{"da", "vamos", "come", "dámeló"}));
        Checker k(dir.path(), kSpain);
        ASSERT_TRUE(k.open());
        CheckCases(k, {
                          {"dámelo", 4, 0, nullptr},
                          {"damelo", 2, rf::kYoForm, "dámelo"},
                          {"vámonos", 4, 0, nullptr},
                          {"cómelo", 4, 0, nullptr},
                          {"cómela", 4, 0, nullptr},  // the class takes every pronoun
                          {"comelo", 2, rf::kYoForm, "cómelo"},
                      });
    }
    {
        testfiles::TempDir dir;
        // The list mixes changed and unchanged stems: vejo-o keeps the verb as it is, and parti-lo
        // drops the r of partir without adding an accent, unlike fazê-lo. The word mesa is listed
        // without any pronoun form, so it gains no class and mesa-o is refused below.
        ASSERT_EQ(CompileRomance(dir, 12, "po",
                                 "fazer\nfazê-lo\ndão\ndão-no\namas\nama-lo\nvejo\nvejo-o\n"
                                 "partir\nparti-lo\nmesa\n",
                                 true),
                  0);
        EXPECT_EQ(ListedWords(dir.File("corvanepo1.dic")),
                  (std::set<std::string>{"fazer", "dão", "amas", "vejo", "partir", "mesa"}));
        Checker k(dir.path(), kPortugal);
        ASSERT_TRUE(k.open());
        CheckCases(k, {
                          {"fazê-lo", 4, 0, nullptr},
                          {"fazer-lo", 2, rf::kLettersDropped | rf::kYoForm, "fazê-lo"},
                          {"dão-no", 4, 0, nullptr},
                          {"dão-o", 2, rf::kSuffixReplaced, "dão-no"},
                          {"ama-lo", 4, 0, nullptr},  // amas without its s
                          {"vejo-o", 4, 0, nullptr},
                          {"parti-lo", 4, 0, nullptr},
                          {"mesa-o", 2, 0, nullptr},  // no verb
                      });
    }
}

}  // namespace
}  // namespace spelltest
