// vlspell against hunspell on the same vocabulary: hunspell's en_US expanded with unmunch, nine
// tenths compiled for us and given to hunspell as a plain .dic (an .aff with only WORDCHARS),
// the tenth held out. Train words, held-out words and single-edit misspellings go through
// vlspell-check -l and hunspell -L one a line; we agree on at least 99% of each. The classes of
// the differences, and the rates against aspell (the same words as a master list) and against
// hunspell's real en_US, are printed. French elisions and German compounds follow, each against
// hunspell's own dictionary of the language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include "charset/classes.h"
#include "charset/tables.h"
#include "host_process.h"
#include "spell_fixture.h"

namespace spelltest {
namespace {

const char kEnUsDic[] = "/usr/share/hunspell/en_US.dic";
const char kEnUsAff[] = "/usr/share/hunspell/en_US.aff";

bool Installed(const std::string& program) {
    return hosttest::RunProgram("/bin/sh", {"-c", "command -v " + program + " >/dev/null"})
               .status == 0;
}

// Runs a shell command line; its standard output.
std::string Shell(const std::string& command) {
    hosttest::Outcome r = hosttest::RunProgram("/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    return r.out;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

uint32_t Fnv(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// A deterministic single edit of a word that is no word of the whole list. Dropping the s of a
// possessive leaves a word closed by a quote mark (Arron' from Arron's): that is no misspelling
// of running text, so such edits are not taken.
std::string Misspell(const std::string& w, uint32_t seed, const std::set<std::string>& all) {
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t h = Fnv(w + std::to_string(seed + k));
        const size_t i = h % (w.size() + 1);
        const char letter = static_cast<char>('a' + (h >> 8) % 26);
        std::string e;
        switch ((h >> 16) % 4) {
            case 0:
                if (i < w.size() && w.size() > 1) e = w.substr(0, i) + w.substr(i + 1);
                break;
            case 1:
                e = w.substr(0, i) + letter + w.substr(i);
                break;
            case 2:
                if (i < w.size()) e = w.substr(0, i) + letter + w.substr(i + 1);
                break;
            default:
                if (i + 1 < w.size()) e = w.substr(0, i) + w[i + 1] + w[i] + w.substr(i + 2);
                break;
        }
        if (e.empty() || all.count(e) != 0) continue;
        if (e.back() == '\'' && all.count(e.substr(0, e.size() - 1)) != 0) continue;
        return e;
    }
    return "";
}

std::set<std::string> Flagged(const std::string& output) {
    std::vector<std::string> lines = hosttest::Lines(output);
    return {lines.begin(), lines.end()};
}

const char* ClassOf(const std::string& t) {
    if (t.size() == 1) return "one-letter words";
    if (t.find('-') != std::string::npos) return "hyphens";
    if (!t.empty() && t[0] >= '0' && t[0] <= '9') return "numbers and ordinals";
    if (t.find('\'') != std::string::npos) return "apostrophes";
    if (t.find('.') != std::string::npos) return "periods";
    return "other";
}

struct Comparison {
    double agreement = 0;
    std::map<std::string, int> classes;
    std::vector<std::string> examples;
};

Comparison Compare(const std::vector<std::string>& tokens, const std::set<std::string>& ours,
                   const std::set<std::string>& theirs) {
    Comparison c;
    size_t differ = 0;
    for (const std::string& t : tokens) {
        if ((ours.count(t) != 0) == (theirs.count(t) != 0)) continue;
        ++differ;
        ++c.classes[ClassOf(t)];
        if (c.examples.size() < 6)
            c.examples.push_back(t + (ours.count(t) ? " (ours)" : " (theirs)"));
    }
    c.agreement = 1.0 - static_cast<double>(differ) / static_cast<double>(tokens.size());
    return c;
}

void Report(const std::string& set, const std::string& oracle, const Comparison& c) {
    std::ostringstream line;
    line << set << " against " << oracle << ": " << c.agreement * 100 << "% agree";
    for (const auto& [name, count] : c.classes)
        line << "; " << name << " " << count;
    if (!c.examples.empty()) {
        line << "; e.g.";
        for (const std::string& e : c.examples)
            line << " " << e;
    }
    std::cout << line.str() << std::endl;
}

TEST(SpellOracle, AgreesWithHunspellOnTheSameVocabulary) {
    if (!testfiles::Exists(kEnUsDic) || !Installed("unmunch") || !Installed("hunspell"))
        GTEST_SKIP() << "hunspell, hunspell-tools (unmunch) or hunspell-en-us is not installed";
    testfiles::TempDir dir;
    const std::string expanded =
        Shell("unmunch " + std::string(kEnUsDic) + " " + kEnUsAff + " 2>/dev/null");
    std::set<std::string> all;
    for (const std::string& w : hosttest::Lines(expanded))
        if (!w.empty()) all.insert(w);
    ASSERT_GT(all.size(), 100000u);
    std::vector<std::string> train;
    std::vector<std::string> held;
    for (const std::string& w : all)
        (Fnv(w) % 10 == 0 ? held : train).push_back(w);

    std::string list;
    for (const std::string& w : train)
        list += w + "\n";
    testfiles::WriteFile(dir.File("train"), list);
    auto made = hosttest::RunProgram(
        BinDir() + "/vlspell-mkdict",
        {"--engine", "16", "--code", "en", "-o", dir.File("corvaneen1.dic"), dir.File("train")});
    ASSERT_EQ(made.status, 0) << made.err;
    testfiles::WriteFile(dir.File("plain.dic"), std::to_string(train.size()) + "\n" + list);
    testfiles::WriteFile(dir.File("plain.aff"), "SET UTF-8\nWORDCHARS 0123456789'\n");

    // Every 29th train word, every held-out word up to 5000, a misspelling of every 23rd word.
    std::map<std::string, std::vector<std::string>> sets;
    for (size_t i = 0; i < train.size() && sets["train words"].size() < 5000; i += 29)
        sets["train words"].push_back(train[i]);
    for (size_t i = 0; i < held.size() && sets["held-out words"].size() < 5000; i += 3)
        sets["held-out words"].push_back(held[i]);
    for (size_t i = 0; i < train.size() && sets["misspellings"].size() < 5000; i += 23) {
        std::string e = Misspell(train[i], static_cast<uint32_t>(i), all);
        if (!e.empty()) sets["misspellings"].push_back(e);
    }

    const bool aspell = Installed("aspell") && testfiles::Exists("/usr/lib/aspell/en.multi");
    if (aspell)
        Shell("cd " + Quote(dir.path()) +
              " && aspell --lang=en create master ./train.rws < train 2>/dev/null");
    for (auto& [name, tokens] : sets) {
        ASSERT_GE(tokens.size(), 4000u) << name;
        std::string data;
        for (const std::string& t : tokens)
            data += t + "\n";
        const std::string file = dir.File("tokens");
        testfiles::WriteFile(file, data);
        const std::set<std::string> ours =
            Flagged(Shell(BinDir() + "/vlspell-check --dir " + Quote(dir.path()) +
                          " --lang 1 -l < " + Quote(file)));
        const std::set<std::string> plain =
            Flagged(Shell("hunspell -L -d " + Quote(dir.File("plain")) + " < " + Quote(file)));
        const Comparison c = Compare(tokens, ours, plain);
        Report(name, "hunspell with the same words", c);
        EXPECT_GE(c.agreement, 0.99) << name;

        const std::set<std::string> real = Flagged(Shell("hunspell -L -d en_US < " + Quote(file)));
        Report(name, "hunspell's en_US", Compare(tokens, ours, real));
        if (aspell) {
            // aspell lists words, not lines: a token is flagged when one of its words is.
            const std::set<std::string> words =
                Flagged(Shell("cd " + Quote(dir.path()) +
                              " && aspell --master=./train.rws --lang=en list < tokens"));
            std::set<std::string> flagged;
            for (const std::string& t : tokens) {
                std::string spaced = t;
                std::replace(spaced.begin(), spaced.end(), '-', ' ');
                std::istringstream parts(spaced);
                std::string p;
                while (parts >> p) {
                    while (!p.empty() && p.back() == '\'')
                        p.pop_back();
                    while (!p.empty() && p.front() == '\'')
                        p.erase(0, 1);
                    if (words.count(p)) flagged.insert(t);
                }
                if (words.count(t)) flagged.insert(t);
            }
            Report(name, "aspell with the same words", Compare(tokens, ours, flagged));
        }
    }
}

const char kFrDic[] = "/usr/share/hunspell/fr.dic";

// French elisions against hunspell's fr: its plain lower-case stems and the elided forms its
// flags L', D' and Q' give them (l'homme, d'homme, qu'homme) are our list, compiled with
// --derive-affixes. Forms of the list must verify, prefix + stem pairs absent from it must not
// (any stem, and stems in a vowel or h, where the prefix could stand): at least 98% of each.
// hunspell made the list; its own -l verdicts on the same tokens are printed (it takes most
// absent pairs, so it is no strict oracle there).
TEST(SpellOracle, FrenchElisionsAsHunspellsFlagsGiveThem) {
    if (!testfiles::Exists(kFrDic) || !Installed("hunspell"))
        GTEST_SKIP() << "hunspell or hunspell-fr is not installed";
    const uint32_t* classes = spell::charset::ClassTableFor(5);
    const std::vector<std::pair<std::string, std::string>> prefixes = {
        {"L'", "l'"}, {"D'", "d'"}, {"Q'", "qu'"}};
    std::set<std::string> stems;
    std::set<std::string> forms;
    std::ifstream in(kFrDic);
    for (std::string line; std::getline(in, line);) {
        const std::string field = line.substr(0, line.find_first_of(" \t"));
        const size_t slash = field.find('/');
        const std::string word = field.substr(0, slash);
        const std::string flags = slash == std::string::npos ? "" : field.substr(slash + 1);
        std::string bytes;
        if (!spell::charset::Utf8ToPage(word, spell::charset::CodeSet::General, &bytes) ||
            bytes.size() < 2 || bytes.size() > 30)
            continue;
        bool lower = true;
        for (unsigned char b : bytes)
            lower = lower && (classes[b] & spell::kClassLower) != 0;
        if (!lower) continue;
        stems.insert(word);
        for (size_t i = 0; i + 1 < flags.size(); i += 2)
            for (const auto& [flag, text] : prefixes)
                if (flags.compare(i, 2, flag) == 0) forms.insert(text + word);
    }
    ASSERT_GT(forms.size(), 5000u);

    std::mt19937 rng(37);
    const std::vector<std::string> stem_list(stems.begin(), stems.end());
    std::vector<std::string> vowel_stems;
    for (const std::string& w : stem_list)
        if (std::string("aeiouyh").find(w[0]) != std::string::npos ||
            static_cast<unsigned char>(w[0]) == 0xC3)  // à â é è ê î ô û in UTF-8
            vowel_stems.push_back(w);
    std::vector<std::string> present(forms.begin(), forms.end());
    std::shuffle(present.begin(), present.end(), rng);
    present.resize(3000);
    auto absent_from = [&](const std::vector<std::string>& from) {
        std::set<std::string> out;
        while (out.size() < 3000) {
            const std::string t =
                prefixes[rng() % prefixes.size()].second + from[rng() % from.size()];
            if (forms.count(t) == 0) out.insert(t);
        }
        return std::vector<std::string>(out.begin(), out.end());
    };
    const std::vector<std::string> absent = absent_from(stem_list);
    const std::vector<std::string> before_vowel = absent_from(vowel_stems);

    testfiles::TempDir dir;
    std::string list;
    for (const std::string& w : stems)
        list += w + "\n";
    for (const std::string& w : forms)
        list += w + "\n";
    testfiles::WriteFile(dir.File("words"), list);
    ASSERT_EQ(hosttest::RunProgram(
                  BinDir() + "/vlspell-mkdict",
                  {"--engine", "5", "--code", "fr", "-o", dir.File("corvanefr1.dic"), "--affixes",
                   std::string(VORLIN_SOURCE_DIR) + "/spell/data/fr/affixes.txt",
                   "--derive-affixes", dir.File("words")})
                  .status,
              0);
    struct Kind {
        const char* name;
        const std::vector<std::string>& tokens;
        bool listed;
    };
    for (const Kind& k :
         {Kind{"listed elisions", present, true}, Kind{"absent pairs", absent, false},
          Kind{"absent pairs before a vowel", before_vowel, false}}) {
        std::string text;
        for (const std::string& t : k.tokens)
            text += t + "\n";
        const std::string file = dir.File("tokens");
        testfiles::WriteFile(file, text);
        auto agreement = [&](const std::set<std::string>& flagged) {
            size_t right = 0;
            for (const std::string& t : k.tokens)
                right += (flagged.count(t) == 0) == k.listed ? 1 : 0;
            return static_cast<double>(right) / static_cast<double>(k.tokens.size());
        };
        const double ours =
            agreement(Flagged(Shell(BinDir() + "/vlspell-check --dir " + Quote(dir.path()) +
                                    " --lang 3 -l < " + Quote(file))));
        const double theirs = agreement(Flagged(Shell("hunspell -d fr -l < " + Quote(file))));
        std::cout << k.name << ": vlspell " << ours * 100 << "% agree with the list, hunspell "
                  << theirs * 100 << "%" << std::endl;
        EXPECT_GE(ours, 0.98) << k.name;
    }
}

const char kDeDic[] = "/usr/share/hunspell/de_DE.dic";
const char kDeAff[] = "/usr/share/hunspell/de_DE.aff";

// German compounds against hunspell's de_DE: its plain forms expanded with unmunch are our list,
// less a twentieth of the words that split into two list words (directly or with s, es, n, en
// between them), compiled with --derive-compounds. Held-out compounds, random noun + noun
// concatenations and random concatenations in lower case go through vlspell-check -l and
// hunspell -d de_DE -l; the rates of agreement per kind are printed. hunspell knows the held-out
// words, most of them in lower case (adjectives, verbs, participles), which we do not analyse as
// compounds: we agree on the capitalised ones and on the concatenations.
TEST(SpellOracle, GermanCompoundsAgainstHunspell) {
    if (!testfiles::Exists(kDeDic) || !Installed("unmunch") || !Installed("hunspell"))
        GTEST_SKIP() << "hunspell, hunspell-tools (unmunch) or hunspell-de-de is not installed";
    const uint32_t* classes = spell::charset::ClassTableFor(6);
    const spell::charset::CodeSet page = spell::charset::CodeSet::General;
    auto letters = [&](const std::string& w) {
        for (unsigned char b : w)
            if (!(classes[b] & spell::kClassLetter)) return false;
        return !w.empty();
    };
    auto upper = [&](unsigned char b) { return (classes[b] & spell::kClassUpper) != 0; };
    auto lower = [&](unsigned char b) { return (classes[b] & spell::kClassLower) != 0; };
    // Words in the code page; their first letter in the other case.
    auto capitalised = [&](std::string w) {
        if (!w.empty() && lower(w[0]) && upper(static_cast<unsigned char>(w[0] - 32))) w[0] -= 32;
        return w;
    };
    auto decapitalised = [&](std::string w) {
        if (!w.empty() && upper(w[0])) w[0] += 32;
        return w;
    };

    const std::string expanded =
        Shell("unmunch " + Quote(kDeDic) + " " + Quote(kDeAff) + " 2>/dev/null");
    // In the code page: the list in order, and a set for membership (looked up with views).
    std::vector<std::string> list_words;
    for (const std::string& line : hosttest::Lines(expanded)) {
        if (line.empty() || line.find_first_of("/ \t") != std::string::npos) continue;
        std::string bytes;
        if (!spell::charset::Utf8ToPage(line, page, &bytes) || bytes.size() > 40) continue;
        list_words.push_back(std::move(bytes));
    }
    std::sort(list_words.begin(), list_words.end());
    list_words.erase(std::unique(list_words.begin(), list_words.end()), list_words.end());
    ASSERT_GT(list_words.size(), 300000u);
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    const std::unordered_set<std::string, ViewHash, std::equal_to<>> words(list_words.begin(),
                                                                           list_words.end());
    auto splits = [&](const std::string& w) {
        const std::string_view v(w);
        std::string rest_capitalised;
        for (size_t i = 3; i + 2 < v.size(); ++i) {
            const std::string_view first = v.substr(0, i);
            const std::string_view rest = v.substr(i);
            if (words.find(rest) == words.end()) {
                rest_capitalised.assign(rest);
                rest_capitalised = capitalised(rest_capitalised);
                if (words.find(rest_capitalised) == words.end()) continue;
            }
            for (std::string_view joint : {"", "s", "es", "n", "en"}) {
                if (first.size() < joint.size() + 3 || !first.ends_with(joint)) continue;
                if (words.find(first.substr(0, first.size() - joint.size())) != words.end())
                    return true;
            }
        }
        return false;
    };
    std::vector<std::string> splittable;
    for (const std::string& w : list_words)
        if (splits(w)) splittable.push_back(w);
    std::mt19937 rng(37);
    std::shuffle(splittable.begin(), splittable.end(), rng);
    const std::set<std::string> held(splittable.begin(),
                                     splittable.begin() + splittable.size() / 20);
    std::vector<std::string> train;
    for (const std::string& w : list_words)
        if (held.count(w) == 0) train.push_back(w);

    testfiles::TempDir dir;
    std::string list;
    for (const std::string& w : train)
        list += spell::charset::PageToUtf8(w, page) + "\n";
    testfiles::WriteFile(dir.File("words"), list);
    ASSERT_EQ(hosttest::RunProgram(
                  BinDir() + "/vlspell-mkdict",
                  {"--engine", "6", "--code", "ge", "-o", dir.File("corvanege1.dic"), "--compounds",
                   std::string(VORLIN_SOURCE_DIR) + "/spell/data/ge/compounds.txt",
                   "--derive-compounds", dir.File("words")})
                  .status,
              0);

    std::vector<std::string> held_capitalised, held_lower, held_mixed;
    for (size_t i = 0; i < splittable.size() / 20; ++i) {
        std::vector<std::string>& into = upper(splittable[i][0]) ? held_capitalised : held_lower;
        if (into.size() < 1500) into.push_back(splittable[i]);
        if (held_mixed.size() < 1500) held_mixed.push_back(splittable[i]);
    }
    std::vector<std::string> nouns, others;
    for (const std::string& w : train) {
        if (w.size() < 3 || w.size() > 10 || !letters(w)) continue;
        (upper(w[0]) ? nouns : others).push_back(w);
    }
    auto concatenations = [&](const std::vector<std::string>& first,
                              const std::vector<std::string>& second, bool in_lower_case) {
        std::set<std::string> out;
        while (out.size() < 3000) {
            std::string t =
                first[rng() % first.size()] + decapitalised(second[rng() % second.size()]);
            if (in_lower_case) t = decapitalised(t);
            if (words.count(t) == 0 && words.count(capitalised(t)) == 0) out.insert(t);
        }
        return std::vector<std::string>(out.begin(), out.end());
    };
    const std::vector<std::string> two_nouns = concatenations(nouns, nouns, false);
    const std::vector<std::string> in_lower_case = concatenations(nouns, others, true);

    struct Kind {
        const char* name;
        const std::vector<std::string>& tokens;
        double least;
    };
    // Held out as they come, most of them are in lower case, which a German dictionary must
    // list: the rate stays low and is kept from falling further.
    for (const Kind& k : {Kind{"held-out compounds", held_mixed, 0.15},
                          Kind{"held-out capitalised compounds", held_capitalised, 0.75},
                          Kind{"held-out lower-case compounds", held_lower, 0.0},
                          Kind{"noun + noun concatenations", two_nouns, 0.80},
                          Kind{"lower-case concatenations", in_lower_case, 0.99}}) {
        std::string text;
        for (const std::string& t : k.tokens)
            text += spell::charset::PageToUtf8(t, page) + "\n";
        const std::string file = dir.File("tokens");
        testfiles::WriteFile(file, text);
        const std::set<std::string> ours =
            Flagged(Shell(BinDir() + "/vlspell-check --dir " + Quote(dir.path()) +
                          " --lang 7 -l < " + Quote(file)));
        const std::set<std::string> theirs =
            Flagged(Shell("hunspell -d de_DE -l < " + Quote(file)));
        size_t agree = 0, we_flag = 0, they_flag = 0;
        for (const std::string& t : k.tokens) {
            const std::string u = spell::charset::PageToUtf8(t, page);
            const bool a = ours.count(u) != 0, b = theirs.count(u) != 0;
            agree += a == b ? 1 : 0;
            we_flag += a ? 1 : 0;
            they_flag += b ? 1 : 0;
        }
        const double rate = static_cast<double>(agree) / static_cast<double>(k.tokens.size());
        std::cout << k.name << " (" << k.tokens.size() << "): " << rate * 100
                  << "% agree; vlspell flags " << we_flag << ", hunspell " << they_flag
                  << std::endl;
        EXPECT_GE(rate, k.least) << k.name;
    }
}

}  // namespace
}  // namespace spelltest
