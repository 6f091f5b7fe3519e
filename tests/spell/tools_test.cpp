// The compiler and vlspell-check as a user runs them: Debian's word list compiled less a
// held-out tenth, the library's answers through vlspell.so, Finnish with and without the
// morphology library beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "host_process.h"
#include "spell_fixture.h"

namespace spelltest {
namespace {

using hosttest::Lines;
using hosttest::RunProgram;

std::string Mkdict() {
    return BinDir() + "/vlspell-mkdict";
}
std::string Check() {
    return BinDir() + "/vlspell-check";
}

// Drops order and repeats, so a listing can be compared with its input whatever order the
// dictionary gives its words in.
std::set<std::string> LineSet(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    return {lines.begin(), lines.end()};
}

TEST(SpellTools, WamericanLessAHeldOutTenth) {
    const std::string list = WordList();
    if (list.empty())
        GTEST_SKIP() << "wamerican is not installed (/usr/share/dict/american-english)";
    testfiles::TempDir dir;
    std::istringstream all(testfiles::ReadFile(list));
    std::string train, held, line;
    size_t n = 0;
    while (std::getline(all, line))
        (++n % 10 == 0 ? held : train) += line + "\n";
    testfiles::WriteFile(dir.File("train"), train);
    testfiles::WriteFile(dir.File("held"), held);
    // The --dir runs at the end get only a directory and a language number, so the dictionary must
    // carry the file name the library looks for.
    const std::string dict = dir.File("corvaneen1.dic");

    auto made =
        RunProgram(Mkdict(), {"--engine", "16", "--code", "en", "-o", dict, dir.File("train")});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> summary = Lines(made.out);
    ASSERT_FALSE(summary.empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(summary.back().rfind("words ", 0), 0u) << summary.back();
    EXPECT_NE(summary.back().find(" skipped 0 blocks "), std::string::npos) << summary.back();

    auto listed = RunProgram(Mkdict(), {"--list", dict});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(LineSet(listed.out), LineSet(train));

    auto found = RunProgram(Mkdict(), {"--check", dict, dir.File("train")});
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> found_lines = Lines(found.out);
    // A word that is not found gets a line of its own before the total, so a single line means
    // nothing was missed.
    ASSERT_EQ(found_lines.size(), 1u) << found_lines.front();
    const size_t trained = LineSet(train).size();
    // The total counts lines of the input, not distinct words, hence Lines here and not LineSet.
    EXPECT_EQ(found_lines.back(), "found " + std::to_string(Lines(train).size()) + " of " +
                                      std::to_string(Lines(train).size()));
    // The other expectations are relative to the list itself and would hold for a tiny one too;
    // this one makes sure the run covered a large vocabulary.
    EXPECT_GT(trained, 90000u);

    auto missed = RunProgram(Mkdict(), {"--check", dict, dir.File("held")});
    // Missing words are an answer and not a failure: the status stays 0 even when none is found.
    ASSERT_EQ(missed.status, 0);
    std::vector<std::string> missed_lines = Lines(missed.out);
    EXPECT_EQ(missed_lines.back(), "found 0 of " + std::to_string(Lines(held).size()));
    // One line for each missed word, plus the total.
    EXPECT_EQ(missed_lines.size(), Lines(held).size() + 1);

    // The library: its languages, and a context opened on the file.
    auto query = RunProgram(Check(), {"--dir", dir.path(), "--query"});
    EXPECT_EQ(query.out, "1 2 27\n");
    auto info = RunProgram(Check(), {"--dir", dir.path(), "--lang", "1", "--info"});
    EXPECT_EQ(info.out, "init 1 openflags 0x0080 languageflags 0x0000 variants 0x00E0\n");
}

TEST(SpellTools, UserWordsInAndOutInUtf8) {
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("words"), "zebra\nApfel\n\n");
    // These words do not matter to the result; the dictionary is there so that a context can be
    // opened for language 25.
    ASSERT_EQ(RunProgram(Mkdict(), {"--engine", "1", "--code", "cz", "-o",
                                    dir.File("corvanecz1.dic"), dir.File("words")})
                  .status,
              0);
    // Five lines of which four are taken: Ωmega is the one absent from the read-back, and "čaj,"
    // comes back without its comma.
    testfiles::WriteFile(dir.File("user"), "žluťoučký\nŠkoda\nčaj,\nkůň\nΩmega\n");
    auto r = RunProgram(Check(), {"--dir", dir.path(), "--lang", "25", "--user-add-file",
                                  dir.File("user"), "--read-user"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Sorted by the engine's bytes (with bit 0x20 set): č lies above the plain letters.
    EXPECT_EQ(r.out, "added 4 of 5\nkůň\nŠkoda\nžluťoučký\nčaj\n");
}

// vlspell-check -l lists flagged tokens as hunspell -l does; --verify shows what OurVerify said;
// the compiler's marks reach the dictionary, Russian ё included.
TEST(SpellTools, VerifyingThroughTheLibrary) {
    testfiles::TempDir dir;
    // A mark follows its word after a space. The text below relies on them: "that that" passes
    // because of repeat, and "well-known" is not an entry but both of its halves are.
    testfiles::WriteFile(dir.File("words"),
                         "the short\nthat repeat\nParis\nwell\nknown\nemail\napple an\n");
    ASSERT_EQ(RunProgram(Mkdict(), {"--engine", "16", "--code", "en", "-o",
                                    dir.File("corvaneen1.dic"), dir.File("words")})
                  .status,
              0);
    testfiles::WriteFile(dir.File("text"),
                         "The (paris) that that well-known e-mail, appel\n\tthe the  xyzzy.\n");
    // With -l the tool reads its text from standard input, so a shell supplies the redirection.
    auto listed = RunProgram(
        "/bin/sh", {"-c", Check() + " --dir " + dir.path() + " --lang 1 -l < " + dir.File("text")});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Flagged tokens keep their punctuation, as in "(paris)" and "xyzzy.". Neither "e-mail" nor
    // the doubled "the" is listed, although --verify below answers 4 and 5 for them.
    EXPECT_EQ(listed.out, "(paris)\nappel\nxyzzy.\n");

    // The tokens are verified one after another in one context, so the order matters: the first
    // "the" gives 4 and the second, as a repeat, 5. Start and count delimit the word inside the
    // token: "(paris)," starts at 1, after the bracket, and runs for 5. They count characters of
    // the engine's page, so "Über" is 4 although it takes 5 bytes in UTF-8.
    auto verified = RunProgram(Check(), {"--dir", dir.path(), "--lang", "1", "--verify", "(paris),",
                                         "e-mail", "the", "the", "Über"});
    EXPECT_EQ(verified.out,
              "(paris), result 2 start 1 count 5\npending Paris\n"
              "e-mail result 4 start 0 count 6\npending email\n"
              "the result 4 start 0 count 3\nthe result 5 start 0 count 3\n"
              "Über result 2 start 0 count 4\n");

    testfiles::WriteFile(dir.File("russian"), "ёлка\nЁж\nдом\n");
    ASSERT_EQ(RunProgram(Mkdict(), {"--engine", "2", "--code", "ru", "-o",
                                    dir.File("corvaneru1.dic"), dir.File("russian")})
                  .status,
              0);
    // Both cases of ё must survive the way into the dictionary and back, and must not turn into е.
    EXPECT_EQ(LineSet(RunProgram(Mkdict(), {"--list", dir.File("corvaneru1.dic")}).out),
              (std::set<std::string>{"ёлка", "Ёж", "дом"}));
    // A word written with е is still answered with 2, but the entry spelled with ё is left pending
    // as the correction.
    EXPECT_EQ(RunProgram(Check(), {"--dir", dir.path(), "--lang", "26", "--verify", "елка"}).out,
              "елка result 2 start 0 count 4\npending ёлка\n");

    // Marks out of their range are refused like unknown ones (a split position is 1 to 30).
    for (const char* line : {"word shrot\n", "word split=0\n", "word split=31\n"}) {
        // 0 and 31 lie just outside the range on either side, and "shrot" is a misspelt "short".
        testfiles::WriteFile(dir.File("marked"), line);
        auto bad =
            RunProgram(Mkdict(), {"--engine", "16", "-o", dir.File("x.dic"), dir.File("marked")});
        EXPECT_EQ(bad.status, 1) << line;
        // The message names the line of the list, here the first.
        EXPECT_NE(bad.err.find(":1: unknown mark"), std::string::npos) << bad.err;
        // A refused list must leave no output file behind.
        EXPECT_FALSE(testfiles::Exists(dir.File("x.dic")));
    }
}

TEST(SpellTools, RefusedListsAndCommandLines) {
    testfiles::TempDir dir;
    // A blank line is no entry, so this list counts as having no word.
    testfiles::WriteFile(dir.File("empty"), "\n");
    auto r = RunProgram(Mkdict(), {"--engine", "16", "-o", dir.File("d.dic"), dir.File("empty")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no word"), std::string::npos);
    EXPECT_FALSE(testfiles::Exists(dir.File("d.dic")));
    // The same empty list gave 1 above. Getting 64 here shows that the engine number is refused as
    // a command-line error before the list's contents matter; --list without a file is answered in
    // the same way.
    EXPECT_EQ(
        RunProgram(Mkdict(), {"--engine", "4", "-o", dir.File("d.dic"), dir.File("empty")}).status,
        64);
    EXPECT_EQ(RunProgram(Mkdict(), {"--list"}).status, 64);
    testfiles::WriteFile(dir.File("junk.dic"), std::string(2000, 'C'));
    auto junk = RunProgram(Mkdict(), {"--list", dir.File("junk.dic")});
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("0x0010"), std::string::npos) << junk.err;
}

// Finnish opens only with the morphology library beside vlspell.so.
TEST(SpellTools, FinnishNeedsTheMorphologyLibrary) {
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("words"), "talo\nkissa\n");
    ASSERT_EQ(RunProgram(Mkdict(), {"--engine", "14", "--code", "fi", "-o",
                                    dir.File("corvanefi1.dic"), dir.File("words")})
                  .status,
              0);
    // The morphology's word list lies beside the dictionary, so this directory has everything
    // Finnish needs. The two cases below each take away one part.
    testfiles::WriteFile(dir.File("ruvodezar1.ir2"), "talo\nkisa kissa\n");
    auto with = RunProgram(Check(), {"--dir", dir.path(), "--lang", "13", "--info"});
    EXPECT_EQ(with.out, "init 1 openflags 0x0080 languageflags 0x0000 variants 0x0080\n")
        << with.err;

    // A copy of the library in a directory of its own has no crvsplf1.so beside it.
    testfiles::TempDir alone;
    // The dictionary directory stays the same and only the library's location changes, so the
    // failed init can come only from what lies beside vlspell.so.
    testfiles::WriteFile(alone.File("vlspell.so"), testfiles::ReadFile(BinDir() + "/vlspell.so"));
    auto without = RunProgram(Check(), {"--library", alone.File("vlspell.so"), "--dir", dir.path(),
                                        "--lang", "13", "--info"});
    EXPECT_EQ(without.out, "init 0 openflags 0x1000 languageflags 0x0000 variants 0x0080\n")
        << without.err;
    // Nor does a dictionary directory without the morphology's word list.
    testfiles::TempDir bare;
    // Here the built library is used again, with its morphology library beside it, and only the
    // word list is left out.
    testfiles::WriteFile(bare.File("corvanefi1.dic"),
                         testfiles::ReadFile(dir.File("corvanefi1.dic")));
    auto no_list = RunProgram(Check(), {"--dir", bare.path(), "--lang", "13", "--info"});
    // The first 25 characters reach just past the open flags: a missing list fails with the same
    // 0x1000 as a missing library, and the remaining fields are not compared.
    EXPECT_EQ(no_list.out.substr(0, 25), "init 0 openflags 0x1000 l");
}

}  // namespace
}  // namespace spelltest
