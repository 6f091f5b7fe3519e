// Compounds of German and Dutch: beginnings found through the entry flag table, the rest after
// the class's joint text, linking elements, three equal consonants, a hyphen before a part in
// capitals, the Dutch hyphen and diaeresis between vowels, and the tables and marks written
// by vlspell-mkdict (given as marks or derived from the list's own compounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/compound_table.h"
#include "dictionary/dictionary.h"
#include "host_process.h"
#include "verify/compounds.h"
#include "verify_fixture.h"

namespace spelltest {
namespace {

constexpr int kGermany = 7;
constexpr int kDutch = 8;

std::string Source(const std::string& code) {
    return std::string(VORLIN_SOURCE_DIR) + "/spell/data/" + code + "/compounds.txt";
}

struct Case {
    const char* token;
    int result;
    const char* pending;  // null: not checked
};

void CheckCases(Checker& k, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Verdict v = k.VerifyAfter({c.token});
        EXPECT_EQ(v.result, c.result) << c.token;
        if (c.pending != nullptr) {
            EXPECT_EQ(v.pending, c.pending) << c.token;
        }
    }
}

const char kGerman[] =
    "Haus begin=0\nTür end\nArbeit begin=1\nAmt end\nArbeitsamt\nSchiff begin=0\n"
    "Fahrt end\nNATO end\n";

TEST(GermanCompounds, JointsLinksAndConsonants) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", kGerman, {"--compounds", Source("ge")}), 0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"Haustür", 4, nullptr},
                      {"haustür", 2, ""},  // a compound is a noun: lower case is no compound
                      {"HAUSTÜR", 4, nullptr},
                      {"Arbeitsamt", 4, nullptr},
                      {"Arbeitsamtamt", 2, nullptr},
                      {"Arbeitamt", 2, "Arbeitsamt"},  // the joint's element put in
                      {"Schifffahrt", 4, nullptr},     // three consonants where they meet
                      {"Schiffahrt", 2, ""},
                      {"HausNATO", 2, "Haus-NATO"},  // a part in capitals after a hyphen
                      {"Türhaus", 2, nullptr},       // Tür begins no compound
                      {"NATO-Tür", 4, nullptr},      // an abbreviation, a hyphen, a compound end
                      {"Haus-", 4, nullptr},         // a beginning before a hyphen
                      {"Tür-", 2, nullptr},          // a word that begins no compound
                  });
}

TEST(GermanCompounds, WrittenWithAHyphen) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", kGerman, {"--compounds", Source("ge")}), 0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"Haus-tür", 2, "Haustür"},  // a compound is written together
                      {"Haus-Tür", 2, "Haustür"},
                      {"HAUS-TÜR", 2, "HAUSTÜR"},
                      {"Schiff-fahrt", 2, "Schifffahrt"},
                      {"Arbeit-amt", 2, "Arbeitsamt"},
                      {"NATO-tür", 2, "NATO-Tür"},   // the merged capitals
                      {"NATO-Haustür", 4, nullptr},  // a compound after the abbreviation
                      {"NATO-Arbeitamt", 4, "NATO-Arbeitsamt"},
                      {"Haus-NATO", 4, nullptr},  // the hyphen before a part in capitals
                      {"haus-NATO", 2, "Haus-NATO"},
                      {"Haus-Nato", 2, "Haus-NATO"},
                      {"Haus-türx", 2, ""},
                  });
}

// A beginning that takes no linking element (nolink) joins a rest only with its class's joint
// text, before a part in capitals too; the only beginning, or one a hyphen follows, decides the
// word.
TEST(GermanCompounds, ABeginningWithoutLinksKeepsItsJointText) {
    testfiles::TempDir dir;
    ASSERT_EQ(
        Compile(dir, 6, "ge", "Land begin=3,nolink\nAmt end\nSPD end\nRegierung end\nLandesamt\n",
                {"--compounds", Source("ge")}),
        0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"Landesamt", 4, nullptr},
                      {"Landesregierung", 4, nullptr},
                      {"LandesSPD", 2, "Landes-SPD"},
                      {"Landes-SPD", 4, nullptr},
                      {"LandSPD", 2, ""},  // no Land-SPD without the joint text
                      {"Landregierung", 2, ""},
                      {"Landamt", 2, "Landesamt"},  // the list's word without its joint text
                      {"Land-amt", 2, "Landesamt"},
                  });
}

// An apostrophe after the word (the genitive of names in s, x, z): the word is looked up with
// it, then without it (a compound too); the apostrophe is then the text's, not the word's.
TEST(GermanCompounds, TrailingApostrophe) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", std::string(kGerman) + "Hans\nMax\nd'\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    struct Apostrophe {
        const char* token;
        int result;
        int count;
    };
    for (const Apostrophe& a : std::vector<Apostrophe>{{"Hans'", 4, 4},
                                                       {"Max'", 4, 3},
                                                       {"Haustür'", 4, 7},
                                                       {"d'", 4, 2},  // the entry has it
                                                       {"Hansx'", 2, 6}}) {
        const Verdict v = k.VerifyAfter({a.token});
        EXPECT_EQ(v.result, a.result) << a.token;
        EXPECT_EQ(v.count, a.count) << a.token;
    }
}

// Words that stand only inside words (the mark "part"): after a number they are right, alone
// they are flagged, with a hyphen they are offered joined to the number.
TEST(GermanCompounds, NumberBeforeAWordPart) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", std::string(kGerman) + "jährig part\nfach part\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"10jährig", 4, nullptr},
                      {"3fach", 4, nullptr},
                      {"10JÄHRIG", 4, nullptr},
                      {"jährig", 2, ""},
                      {"10-jährig", 2, "10jährig"},
                      {"10haus", 2, nullptr},  // a word of its own is no such part
                  });
}

// Words now written as two (the mark "apart" with the blank's place): both words are offered.
TEST(GermanCompounds, WordsWrittenApart) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", std::string(kGerman) + "soviel apart,split=2\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"soviel", 2, "so viel"},
                      {"Soviel", 2, "So viel"},
                      {"SOVIEL", 2, "SO VIEL"},
                      {"so", 2, nullptr},  // the parts are no entries here
                  });
}

TEST(GermanCompounds, SharpSInCapitals) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge",
                      "Straße begin=0,end\nStraßen begin=0\nBahn end\nHaus begin=0\nSpaß end\n"
                      "Fuß begin=0\nSohle end\nNATO\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"STRASSE", 4, nullptr},
                      {"Straße", 4, nullptr},
                      {"Strasse", 2, nullptr},
                      {"STRASSEBAHN", 4, nullptr},
                      {"HAUSSPASS", 4, nullptr},
                      {"FUSSSOHLE", 2, "FUSS-SOHLE"},  // three s at the joint: a hyphen
                      {"FUSS-SOHLE", 4, nullptr},
                      {"Fußsohle", 4, nullptr},
                      {"STRASSEN-BAHN", 2, "STRASSENBAHN"},  // the ß form written joined
                      {"NATO-STRASSE", 4, nullptr},
                  });
}

// German compounds are nouns: a word in lower case is not analysed as one, whatever its parts;
// a number before a word part and a beginning before a hyphen still are.
TEST(GermanCompounds, LowerCaseWordsAreNoCompounds) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge",
                      std::string(kGerman) + "Kinder begin=0\nleicht end\nkinderleicht\n"
                                             "gehen end\njährig part\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"kinderleicht", 4, nullptr},  // a word of the list
                      {"hausgehen", 2, ""},
                      {"arbeitamt", 2, ""},
                      {"Hausgehen", 4, nullptr},  // capitalised: analysed
                      {"10jährig", 4, nullptr},
                      {"haus-", 4, nullptr},  // a beginning before a hyphen
                  });
}

TEST(GermanCompounds, DerivedFromTheListsOwnCompounds) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge",
                      "Haus\nTür\nHaustür\nArbeit\nAmt\nArbeitsamt\nTag\nLicht\nTageslicht\n",
                      {"--compounds", Source("ge"), "--derive-compounds"}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"Hausamt", 4, nullptr},
                      {"Arbeitstür", 4, nullptr},
                      {"Tageshaus", 2, nullptr},  // Haus ends no compound of the list
                      {"Tagesamt", 4, nullptr},
                      {"Türamt", 2, nullptr},
                  });
}

TEST(GermanCompounds, MasksOfLongCompoundsCrossBothWords) {
    testfiles::TempDir dir;
    const std::string first = "Donaudampfschifffahrtsgesellschaft";  // 34 letters
    ASSERT_EQ(Compile(dir, 6, "ge", first + " begin=0\nNATO end\n", {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {{(first + "NATO").c_str(), 2, (first + "-NATO").c_str()}});
}

// The entry flag table holds the beginnings that begin the most compounds and fills half its
// slots at most, so that a text it does not hold is seldom taken for a beginning.
TEST(GermanCompounds, EntryFlagTableFillsHalfItsSlotsAtMost) {
    testfiles::TempDir dir;
    std::string list =
        "Haus\nTür\nHaustür\nDach\nHausdach\nWand\nHauswand\nAmt\nStadt\n"
        "Stadtamt\n";
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < 6000; ++i) {
        const std::string b =
            std::string("Q") + letters[i % 26] + letters[i / 26 % 26] + letters[i / 676 % 26];
        list += b + "\n" + b + "tür\n";
    }
    ASSERT_EQ(Compile(dir, 6, "ge", list, {"--compounds", Source("ge"), "--derive-compounds"}), 0);
    spell::dict::DictionaryInfo info;
    uint8_t engine = 0;
    uint16_t flags = 0;
    ASSERT_EQ(
        spell::dict::OpenDictionaryFile(dir.File("corvanege1.dic").c_str(), &engine, &info, &flags),
        0);
    const auto& table = info.tables[spell::dict::kEntryFlags];
    ASSERT_EQ(table.size(), spell::dict::kEntryFlagSlots);
    size_t filled = 0;
    for (size_t i = 0; i < table.size(); ++i)
        filled += table.data()[i] != 0 ? 1 : 0;
    spell::dict::CloseDictionaryFile(&info);
    EXPECT_GT(filled, 4000u);
    EXPECT_LE(filled, spell::dict::kEntryFlagSlots / 2);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckCases(k, {{"Hausamt", 4, nullptr}});  // Haus begins three compounds: it is in
}

TEST(GermanCompounds, FifteenCandidatesAtMost) {
    testfiles::TempDir dir;
    std::string words;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 2; n <= 22; ++n)
        words += letters.substr(0, n) + " begin=0\n";
    ASSERT_EQ(Compile(dir, 11, "du", words, {"--compounds", Source("du")}), 0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    k.Verify(letters);
    spell::Engine* e = k.c.engine();
    ASSERT_NE(e, nullptr);
    const spell::verify::Run r{k.c.operator->(), e, e->info.classes, e->info.engine_code};
    ASSERT_EQ(r.length(), 26);
    spell::verify::CompoundCandidate found[spell::verify::kMaxCompoundCandidates];
    EXPECT_EQ(spell::verify::FindCompoundPrefixes(r, found), 15);
    EXPECT_EQ(found[0].length, 2);
}

TEST(DutchCompounds, VowelsAtTheJoint) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du",
                      "zee begin=0\negel end\ndata begin=0\nanalyse end\nhuis begin=0\ndeur end\n",
                      {"--compounds", Source("du")}),
              0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"huisdeur", 4, nullptr},
                      {"zeeegel", 2, "zeeëgel"},
                      {"dataanalyse", 2, "data-analyse"},
                      {"data-analyse", 4, nullptr},
                  });
}

TEST(DutchCompounds, DiaeresisWrittenAtTheJoint) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du",
                      "zee begin=0\negel end\nradio begin=0\noproep end\nhuis begin=0\n"
                      "deur end\n",
                      {"--compounds", Source("du")}),
              0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"zee-ëgel", 2, "zee-egel"},         // no diaeresis after a hyphen
                      {"radioöproep", 2, "radio-oproep"},  // o and o meet across a hyphen
                      {"huisëgel", 2, ""},                 // no vowel before the joint
                      {"zeeëdeur", 2, ""},                 // the rest is no word without it
                      {"húisdeur", 2, "huisdeur"},         // no accent in a compound's part
                  });
    // e and e: right as written; hyphenated at the joint the word loses its diaeresis.
    const Verdict v = k.VerifyAfter({"zeeëgel"});
    EXPECT_EQ(v.result, 4);
    EXPECT_TRUE(v.word_flags & 0x40);
    EXPECT_EQ(std::string(k.c->alternative_word), "zeeegel");
    EXPECT_EQ(k.c->slots[0], 0x80000000u >> 2);
    EXPECT_EQ(k.c->slots[1], 0u);
}

// A compound written with a hyphen at its joint is offered joined, with the linking element the
// joined word lacks; a hyphen stands in a long compound, beside a part marked "hyphen", and
// before a part in capitals.
TEST(DutchCompounds, HyphenAtTheJoint) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du",
                      "paard begin=2\nbloem end\npaardenbloem\ndorp begin=0\nplein end\n"
                      "dorpsplein\nkoning begin=1\nhuis begin=0,end\nkoningshuis\ndeur end\n"
                      "stad begin=1,nolink\nmuur end\noud begin=0,hyphen\nminister end\n"
                      "eigenaar end\nziekenhuis begin=0\nportier end\nafdeling end\n"
                      "kleuren begin=0\ntv end,hyphen\nvrede begin=1\nEU end\n",
                      {"--compounds", Source("du")}),
              0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    CheckCases(k, {
                      {"paarde-bloem", 2, "paardenbloem"},  // after the class's joint text
                      {"paardebloem", 2, "paardenbloem"},
                      {"dorp-plein", 2, "dorpsplein"},    // a beginning without joint text
                      {"koning-huis", 2, "koningshuis"},  // the joint text left out
                      {"huis-deur", 2, "huisdeur"},       // no linking element: joined
                      {"stad-muur", 2, "stadsmuur"},      // joined, with the joint text
                      {"stadmuur", 2, "stadsmuur"},
                      {"oud-minister", 4, nullptr},  // a part that keeps its hyphen
                      {"oud-eigenaar", 4, nullptr},
                      {"oud-ëigenaar", 2, "oud-eigenaar"},
                      {"huis-ëigenaar", 2, "huiseigenaar"},
                      {"kleuren-tv", 4, nullptr},
                      {"ziekenhuis-portier", 2, "ziekenhuisportier"},  // 18 characters
                      {"ziekenhuis-afdeling", 4, nullptr},             // 19
                      {"vredeEU", 2, "vrede-EU"},  // a part in capitals after a hyphen
                      {"stadEU", 2, ""},           // stad takes its s: no stad-EU
                      {"stadsEU", 2, "stads-EU"},
                  });
    // The hyphen put in before the capitals is the joint: no other spelling at the vowels.
    EXPECT_EQ(k.VerifyAfter({"vredeEU"}).word_flags & 0x40, 0);
}

}  // namespace
}  // namespace spelltest

namespace spelltest {
namespace {

// The header's 16-bit size of a table, big-endian at its offset.
void SetSize(std::string* file, size_t at, uint16_t size) {
    (*file)[at] = static_cast<char>(size >> 8);
    (*file)[at + 1] = static_cast<char>(size & 0xFF);
}

TEST(CompoundTables, ClassesOutsideTheTablesHaveNoJointsNorLinks) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", kGerman, {"--compounds", Source("ge")}), 0);
    const std::string path = dir.File("corvanege1.dic");
    std::string file = testfiles::ReadFile(path);
    ASSERT_GT(file.size(), 1024u);
    // One class of joint text, no link bytes and one linking element: Arbeit's class 1 and its
    // link group lie outside them (the tables that follow are read from other places then).
    SetSize(&file, 498, 4);
    SetSize(&file, 508, 0);
    SetSize(&file, 506, 4);
    testfiles::WriteFile(path, file);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    for (const char* token : {"Arbeitsamt", "Arbeitamt", "Haustür", "Schiffahrt", "Haus-"}) {
        const Verdict v = k.VerifyAfter({token});
        EXPECT_TRUE(v.result == 2 || v.result == 4) << token;
        EXPECT_LE(v.pending.size(), 64u * 2) << token;
    }
    EXPECT_EQ(k.VerifyAfter({"Arbeitamt"}).pending, "");  // no linking element to offer
}

TEST(CompoundTables, FormsPastSixtyFourCharactersAreNotTried) {
    testfiles::TempDir dir;
    const std::string first(59, 'x');
    ASSERT_EQ(Compile(dir, 6, "ge",
                      "Schiff begin=0,kind=1\nFahrt end\n" + first + "f begin=0,kind=1\nNATO end\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    // Words of 64 letters: the tripled consonant would make 65, the hyphen before NATO too.
    const Verdict tripled = k.VerifyAfter({first + "fahrt"});
    EXPECT_EQ(tripled.result, 2);
    EXPECT_EQ(tripled.pending, "");
    const Verdict hyphen = k.VerifyAfter({first + "fNATO"});
    EXPECT_EQ(hyphen.result, 2);
    EXPECT_EQ(hyphen.pending, "");
}

}  // namespace
}  // namespace spelltest

namespace spelltest {
namespace {

constexpr int kNorwegianLanguage = 9;
constexpr int kSwedishLanguage = 10;
constexpr int kDanishLanguage = 11;

struct Nordic {
    int engine;
    const char* code;
    int language;
    const char* words;
    std::vector<Case> cases;
};

// Real compounds of the three languages with their linking elements (Swedish -s-, Danish and
// Norwegian -e- and -s-), the hyphen that only stands between two vowels, and three equal
// consonants written with a hyphen.
TEST(NordicCompounds, LinkingElementsHyphensAndConsonants) {
    const std::vector<Nordic> languages = {
        {7,
         "sw",
         kSwedishLanguage,
         "hus begin=0\nvagn end\nkärlek begin=1\nbrev end\nkärleksbrev\ntid begin=1\n"
         "punkt end\nradio begin=0\napparat end\nbuss begin=0,kind=2\n"
         "station end\nfärg begin=0\nTV end\n",
         {
             {"husvagn", 4, nullptr},
             {"kärleksbrev", 4, nullptr},
             {"tidspunkt", 4, nullptr},
             {"kärlekbrev", 2, "kärleksbrev"},  // the joint's element put in
             {"radioapparat", 4, nullptr},
             {"radio-apparat", 4, nullptr},  // a hyphen between two vowels
             {"vagnhus", 2, nullptr},        // vagn begins no compound
             {"bussstation", 2, "buss-station"},
             {"buss-station", 4, nullptr},
             {"färgTV", 2, "färg-TV"},  // a part in capitals after a hyphen
             {"färg-TV", 4, nullptr},
         }},
        {10,
         "da",
         kDanishLanguage,
         "barn begin=2\nvogn end\nbarnevogn\nungdom begin=1\nhus begin=0,end\nungdomshus\n"
         "dør end\nradio begin=0\navis end\n",
         {
             {"barnevogn", 4, nullptr},
             {"ungdomshus", 4, nullptr},
             {"husdør", 4, nullptr},
             {"ungdomhus", 2, "ungdomshus"},
             {"barnvogn", 2, "barnevogn"},
             {"radio-avis", 4, nullptr},
             {"dørhus", 2, nullptr},
         }},
        {13,
         "no",
         kNorwegianLanguage,
         "barn begin=2\nhage end\nbarnehage\narbeid begin=1\nplass end\narbeidsplass\n"
         "hus begin=0\ndør end\nbuss begin=0,kind=2\nstasjon end\nfarge begin=0\nTV end\n",
         {
             {"barnehage", 4, nullptr},
             {"arbeidsplass", 4, nullptr},
             {"husdør", 4, nullptr},
             {"arbeidplass", 2, "arbeidsplass"},
             {"barnhage", 2, "barnehage"},
             {"bussstasjon", 2, "buss-stasjon"},
             {"buss-stasjon", 4, nullptr},
             {"dørhus", 2, nullptr},
             {"fargeTV", 2, "farge-TV"},
         }},
    };
    for (const Nordic& l : languages) {
        SCOPED_TRACE(l.code);
        testfiles::TempDir dir;
        ASSERT_EQ(Compile(dir, l.engine, l.code, l.words, {"--compounds", Source(l.code)}), 0);
        Checker k(dir.path(), l.language);
        ASSERT_TRUE(k.open());
        CheckCases(k, l.cases);
    }
}

}  // namespace
}  // namespace spelltest

namespace spelltest {
namespace {

// What a verify leaves for the caller's hyphenation.
struct Hyphenated {
    const char* token;
    int result;
    const char* pending;
    const char* alternative;  // null: none (WordFlags without 0x40)
    uint32_t split;           // the alternative's split positions (first word)
    bool misplaced;           // ResultFlags 0x8: a soft hyphen missing or misplaced
};

// Whether hunspell and its dictionary `dictionary` are installed.
bool HunspellInstalled(const std::string& dictionary) {
    return testfiles::Exists("/usr/share/hunspell/" + dictionary + ".dic") &&
           hosttest::RunProgram("/bin/sh", {"-c", "command -v hunspell >/dev/null"}).status == 0;
}

// hunspell -d dictionary -l takes the cases that answer 4 and flags the others.
void ExpectHunspellAgrees(const testfiles::TempDir& dir, const std::string& dictionary,
                          const std::vector<Hyphenated>& cases) {
    std::string words;
    for (const Hyphenated& h : cases)
        words += std::string(h.token) + "\n";
    const std::string file = dir.File("words.txt");
    testfiles::WriteFile(file, words);
    const hosttest::Outcome flagged = hosttest::RunProgram(
        "/bin/sh", {"-c", "hunspell -d " + dictionary + " -l < '" + file + "'"});
    ASSERT_EQ(flagged.status, 0) << flagged.err;
    const std::vector<std::string> lines = hosttest::Lines(flagged.out);
    for (const Hyphenated& h : cases) {
        const bool theirs = std::find(lines.begin(), lines.end(), h.token) == lines.end();
        EXPECT_EQ(theirs, h.result == 4) << h.token;
    }
}

void CheckHyphenated(Checker& k, const std::vector<Hyphenated>& cases) {
    for (const Hyphenated& h : cases) {
        const Verdict v = k.VerifyAfter({h.token});
        EXPECT_EQ(v.result, h.result) << h.token;
        EXPECT_EQ(v.pending, h.pending) << h.token;
        if (h.alternative == nullptr) {
            EXPECT_EQ(v.word_flags & 0x40, 0) << h.token;
        } else {
            EXPECT_NE(v.word_flags & 0x40, 0) << h.token;
            EXPECT_EQ(std::string(k.c->alternative_word), k.Page(h.alternative)) << h.token;
            EXPECT_EQ(k.c->slots[0], h.split) << h.token;
        }
        EXPECT_EQ((v.result_flags & 0x8) != 0, h.misplaced) << h.token;
    }
}

// The old German spelling changes at a line end: Zucker as Zuk-ker, Schiffahrt as
// Schiff-fahrt, in words and in compounds; the hyphenated forms (soft hyphen code 3) lead back
// to the word written whole.
TEST(Hyphenation, GermanSpellingChangesAtALineEnd) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge",
                      "Zucker begin=0,respelt\nZukker begin=0,split=3\nDose end\n"
                      "Schiffahrt respelt\nSchifffahrt split=6\nHaus begin=0\nTür end\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    const uint32_t at2 = 0x80000000u >> 2;
    const uint32_t at5 = 0x80000000u >> 5;
    CheckHyphenated(k, {
                           {"Zucker", 4, "", "Zukker", at2, false},
                           {"Zuk\x03ker", 2, "Zucker", "Zucker", 0, false},
                           {"Zukker", 2, "Zucker", "Zucker", 0, true},  // no soft hyphen
                           {"Zu\x03kker", 2, "Zucker", "Zucker", 0, true},
                           {"Schiffahrt", 4, "", "Schifffahrt", at5, false},
                           {"Schiff\x03"
                            "fahrt",
                            2, "Schiffahrt", "Schiffahrt", 0, false},
                           {"Zuk\x03kerdose", 2, "Zuckerdose", nullptr, 0, false},
                           {"Zukkerdose", 2, "Zuckerdose", nullptr, 0, true},
                           {"Zuckerdose", 4, "", nullptr, 0, false},
                           {"Haustür", 4, "", nullptr, 0, false},
                       });
    // The caller that checks soft hyphens itself keeps the hyphenated form.
    k.c->soft_hyphen_check = 1;
    CheckHyphenated(k, {
                           {"Zuk\x03kerdose", 4, "", nullptr, 0, false},
                           {"Zu\x03kkerdose", 4, "", nullptr, 0, true},
                       });
}

// Compounds whose parts are hyphenated forms while the compound is corrected or respelt:
// Backofen hyphenated Bak-kofen, Stoff + Flecken (Stoff-flek-ken) written with two f, Woll +
// Locke (Woll-lok-ke) written with two l.
TEST(Hyphenation, GermanHyphenatedPartsOfCorrectedCompounds) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge",
                      "Zucker begin=0,respelt\nZukker begin=0,end,split=3\nDose end\n"
                      "Haus begin=0\nTür end\nBack begin=0\nBakk begin=0,split=3\nOfen end\n"
                      "Stoff begin=0,kind=1\nFlecken end,respelt\nFlekken end,split=4\n"
                      "Woll begin=0,kind=1\nLocke end,respelt\nLokke end,split=3\n",
                      {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    CheckHyphenated(k, {
                           {"Bak\x03kofen", 2, "Backofen", nullptr, 0, false},
                           {"Bakkofen", 2, "Backofen", nullptr, 0, true},
                           {"Haus-zukker", 2, "Hauszucker", nullptr, 0, true},
                           {"Zukker-dose", 2, "Zuckerdose", nullptr, 0, true},
                           // Before l the three f are written, the part whole again.
                           {"Stofflek\x03ken", 2, "Stoffflecken", nullptr, 0, false},
                           // Before a vowel two l: the three of the hyphenated spelling are
                           // the other spelling, with its locke.
                           {"Wollok\x03ke", 2, "Wollocke", "Wolllocke", 0x80000000u >> 3, false},
                           // Three l: the other spelling has two, its locke one place before.
                           {"Wolllok\x03ke", 2, "Wolllocke", "Wollocke", 0, false},
                       });
    // The caller that checks soft hyphens itself: a part hyphenated at its ck is the whole
    // word's with c; the other spellings go.
    k.c->soft_hyphen_check = 1;
    CheckHyphenated(k, {
                           {"Bak\x03kofen", 2, "Backofen", nullptr, 0, false},
                           {"Ba\x03kkofen", 2, "Backofen", nullptr, 0, true},
                           {"Stoffflek\x03ken", 4, "", nullptr, 0, false},
                       });
}

// Three equal consonants where the parts meet, in real compounds. The old spelling shares the
// consonant (the beginnings' kind=1): two are written before a vowel, and three only where the
// word is hyphenated between the parts, which is its other spelling (Schiffahrt, Schiff-fahrt);
// before l or r all three stand. The new spelling shares nothing (kind 0): the parts are written
// whole, as hunspell's de_DE has them.
const char kThreeConsonants[] =
    "Schiff begin=0%\nFahrt end\nBallett begin=0%\nTänzer end\nBrenn begin=0%\nNessel end\n"
    "Stoff begin=0%\nFetzen end\nFett begin=0%\nTropfen end\nSauerstoff begin=0%\n"
    "Flasche end\nKontroll begin=0%\nLampe end\n";

std::string ThreeConsonantsList(const std::string& kind) {
    std::string list = kThreeConsonants;
    for (size_t at = list.find('%'); at != std::string::npos; at = list.find('%', at))
        list.replace(at, 1, kind);
    return list;
}

TEST(GermanCompounds, ThreeEqualConsonantsInTheOldSpelling) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", ThreeConsonantsList(",kind=1"), {"--compounds", Source("ge")}),
              0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    const uint32_t at = 0x80000000u;
    CheckHyphenated(k, {
                           {"Schiffahrt", 4, "", "Schifffahrt", at >> 5, false},
                           {"Ballettänzer", 4, "", "Balletttänzer", at >> 6, false},
                           {"Brennessel", 4, "", "Brennnessel", at >> 4, false},
                           {"Stoffetzen", 4, "", "Stofffetzen", at >> 4, false},
                           {"Kontrollampe", 4, "", "Kontrolllampe", at >> 7, false},
                           // Three written: the word with two is the replacement; three are
                           // right only where a soft hyphen divides the parts.
                           {"Schifffahrt", 2, "Schiffahrt", "Schiffahrt", 0, true},
                           {"Balletttänzer", 2, "Ballettänzer", "Ballettänzer", 0, true},
                           {"Brennnessel", 2, "Brennessel", "Brennessel", 0, true},
                           {"Stofffetzen", 2, "Stoffetzen", "Stoffetzen", 0, true},
                           {"Schiff\x03"
                            "fahrt",
                            2, "Schiffahrt", "Schiffahrt", 0, false},
                           {"SCHIFFFAHRT", 2, "SCHIFFAHRT", "SCHIFFAHRT", 0, true},
                           {"Schiff-fahrt", 2, "Schiffahrt", nullptr, 0, false},
                           {"Schiff-ahrt", 2, "Schiffahrt", "Schifffahrt", at >> 5, false},
                           {"Fett-ropfen", 2, "Fetttropfen", nullptr, 0, false},
                           // Before l or r all three are written.
                           {"Fetttropfen", 4, "", nullptr, 0, false},
                           {"Sauerstoffflasche", 4, "", nullptr, 0, false},
                           {"Fettropfen", 2, "Fetttropfen", nullptr, 0, false},
                           {"Sauerstofflasche", 2, "Sauerstoffflasche", nullptr, 0, false},
                       });
    const Verdict reduced = k.VerifyAfter({"Schifffahrt"});
    EXPECT_EQ(reduced.word_flags & 0x46, 0x42);  // the other spelling, ready as the replacement
    const Verdict tripled = k.VerifyAfter({"Schiffahrt"});
    EXPECT_EQ(tripled.word_flags & 0x46, 0x44);  // the other spelling, where it is hyphenated
}

TEST(GermanCompounds, ThreeEqualConsonantsInTheNewSpelling) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 6, "ge", ThreeConsonantsList(""), {"--compounds", Source("ge")}), 0);
    Checker k(dir.path(), kGermany);
    ASSERT_TRUE(k.open());
    const std::vector<Hyphenated> cases = {
        {"Schifffahrt", 4, "", nullptr, 0, false},   {"Balletttänzer", 4, "", nullptr, 0, false},
        {"Brennnessel", 4, "", nullptr, 0, false},   {"Stofffetzen", 4, "", nullptr, 0, false},
        {"Kontrolllampe", 4, "", nullptr, 0, false}, {"Fetttropfen", 4, "", nullptr, 0, false},
        {"Schiffahrt", 2, "", nullptr, 0, false},    {"Ballettänzer", 2, "", nullptr, 0, false},
        {"Brennessel", 2, "", nullptr, 0, false},    {"Stoffetzen", 2, "", nullptr, 0, false},
        {"Kontrollampe", 2, "", nullptr, 0, false},  {"Fettropfen", 2, "", nullptr, 0, false},
    };
    CheckHyphenated(k, cases);
    CheckHyphenated(k, {{"Schiff-fahrt", 2, "Schifffahrt", nullptr, 0, false}});
    // hunspell's de_DE, of the new spelling, takes and flags the same words.
    if (!HunspellInstalled("de_DE")) GTEST_SKIP() << "hunspell or hunspell-de-de is not installed";
    ExpectHunspellAgrees(dir, "de_DE", cases);
}

// Dutch vowels that clash at the joint: the word's other spelling has a hyphen (data-analyse)
// or a diaeresis (zeeëgel) there, and the word as written is right only divided there by the
// caller's soft hyphen (data-analyse and zee-egel at a line end).
TEST(Hyphenation, DutchVowelsClashingAtTheJoint) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du",
                      "zee begin=0\negel end\ndata begin=0\nanalyse end\nauto begin=0\n"
                      "ongeluk end\nhuis begin=0\ndeur end\n",
                      {"--compounds", Source("du")}),
              0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    const std::vector<Hyphenated> cases = {
        {"dataanalyse", 2, "data-analyse", "data-analyse", 0, true},
        {"autoongeluk", 2, "auto-ongeluk", "auto-ongeluk", 0, true},
        {"data-analyse", 4, "", nullptr, 0, false},
        {"auto-ongeluk", 4, "", nullptr, 0, false},
        {"huisdeur", 4, "", nullptr, 0, false},
    };
    CheckHyphenated(k, cases);
    CheckHyphenated(k, {
                           {"data\x03"
                            "analyse",
                            2, "data-analyse", "data-analyse", 0, false},
                           {"zeeegel", 2, "zeeëgel", "zeeëgel", 0, true},
                           {"zee\x03"
                            "egel",
                            2, "zeeëgel", "zeeëgel", 0, false},
                       });
    // hunspell's nl takes and flags the same words (it writes zee-egel, so that pair is left out).
    if (!HunspellInstalled("nl")) GTEST_SKIP() << "hunspell or hunspell-nl is not installed";
    ExpectHunspellAgrees(dir, "nl", cases);
}

TEST(Hyphenation, DutchDiaeresisAtALineEnd) {
    testfiles::TempDir dir;
    ASSERT_EQ(Compile(dir, 11, "du", "naäpen respelt\nnaapen split=2\nhuis begin=0\ndeur end\n",
                      {"--compounds", Source("du")}),
              0);
    Checker k(dir.path(), kDutch);
    ASSERT_TRUE(k.open());
    CheckHyphenated(k, {
                           {"naäpen", 4, "", "naapen", 0x80000000u >> 1, false},
                           {"na\x03"
                            "apen",
                            2, "naäpen", "naäpen", 0, false},
                           {"naapen", 2, "naäpen", "naäpen", 0, true},
                           {"huisdeur", 4, "", nullptr, 0, false},
                       });
}

}  // namespace
}  // namespace spelltest
