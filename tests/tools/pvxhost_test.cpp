// Whole conversion runs through pvxhost and the test pair: results, and what a run leaves
// behind in the directory it worked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_process.h"
#include "test_files.h"

namespace {

using hosttest::Lines;
using hosttest::Outcome;
using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

const std::string kText = "First line.\nSecond line, a little longer.\n\nFourth.\n";

Outcome Host(const TempDir& dir, const std::vector<std::string>& args) {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
}

// A text long enough that the runs below spill byte queues and fill several buffers.
std::string LongText() {
    std::string s;
    for (int i = 0; i < 2000; ++i)
        s += "Line " + std::to_string(i) + " of the long text.\n";
    return s;
}

TEST(Pvxhost, TextRoundTripsThroughTheTestPair) {
    for (bool ifs : {false, true}) {
        TempDir dir;
        WriteFile(dir.File("a.txt"), LongText());
        std::vector<std::string> from = {"from", "PVX97F", "a.txt", "a.int"};
        std::vector<std::string> to = {"to", "PVX97T", "a.int", "b.txt"};
        if (ifs) {
            from.insert(from.begin(), "--ifs");
            to.insert(to.begin(), "--ifs");
        }
        Outcome f = Host(dir, from);
        EXPECT_EQ(f.status, 0) << f.out << f.err;
        EXPECT_EQ(Lines(f.out).back(), "result=0");
        EXPECT_TRUE(Exists(dir.File("a.int")));
        Outcome t = Host(dir, to);
        EXPECT_EQ(t.status, 0) << t.out << t.err;
        EXPECT_EQ(ReadFile(dir.File("b.txt")), LongText()) << "ifs " << ifs;
        // The "to" filter consumed its intermediate; nothing else is left.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt", "b.txt"})) << "ifs " << ifs;
    }
}

TEST(Pvxhost, AFailedFromRunLeavesNoIntermediateAndNoTemporary) {
    struct Case {
        std::vector<std::string> options;
        int result;
    } cases[] = {
        {{"-Zabort=4", "-Zat=100"}, 4},
        {{"-Zabort=9", "-Zat=30000", "-Zspill=256"}, 9},  // spill files exist when it ends
        {{"-Zexit=9", "-Zat=5"}, 9},
        {{"-Zexit=16", "-Zat=30000", "-Zspill=256"}, 16},
        {{"-Zreturn=2", "-Zspill=256"}, 2},
        {{"-Zabort=12", "-Zat=10"}, 12},  // a warning: the run goes on and reports it
    };
    for (auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("a.txt"), LongText());
        std::vector<std::string> args = {"from", "PVX97F", "a.txt", "a.int"};
        for (const std::string& o : c.options) {
            args.push_back("-o");
            args.push_back(o);
        }
        Outcome o = Host(dir, args);
        EXPECT_EQ(o.status, c.result) << c.options[0];
        EXPECT_EQ(Lines(o.out).back(), "result=" + std::to_string(c.result));
        std::vector<std::string> expected = {"a.txt"};
        if (c.result == 12) expected.insert(expected.begin(), "a.int");
        EXPECT_EQ(dir.List(), expected) << c.options[0];
    }
}

TEST(Pvxhost, AFailedToRunLeavesNoPartialTarget) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), LongText());
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "a.int"}).status, 0);
    Outcome t = Host(dir, {"to", "PVX97T", "a.int", "b.txt", "-o", "-Zabort=4", "-o", "-Zat=5000",
                           "-o", "-Zspill=128"});
    EXPECT_EQ(t.status, 4);
    EXPECT_FALSE(Exists(dir.File("b.txt")));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt"}));
}

TEST(Pvxhost, AFailureBeforeAnythingIsWrittenDeletesNothing) {
    TempDir dir;
    WriteFile(dir.File("old.int"), "an intermediate from before");
    WriteFile(dir.File("old.txt"), "a target from before");
    // No source: the run ends before it creates its intermediate.
    Outcome f = Host(dir, {"from", "PVX97F", "missing.txt", "old.int"});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(ReadFile(dir.File("old.int")), "an intermediate from before");
    // No intermediate: the "to" run ends before it creates its target.
    Outcome t = Host(dir, {"to", "PVX97T", "missing.int", "old.txt"});
    EXPECT_EQ(t.status, 3);
    EXPECT_EQ(ReadFile(dir.File("old.txt")), "a target from before");
}

TEST(Pvxhost, RepeatedRunsInOneProcess) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), kText);
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "once.int"}).status, 0);
    // The first "from" run takes the in-process claim for good; the next goes to the separate
    // converter program and gives the same intermediate.
    Outcome f = Host(dir, {"--repeat", "2", "from", "PVX97F", "a.txt", "a.int"});
    EXPECT_EQ(Lines(f.out), (std::vector<std::string>{"result=0", "result=0"}));
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(ReadFile(dir.File("a.int")), ReadFile(dir.File("once.int")));
    // "To" filters run every conversion in process.
    Outcome t = Host(dir, {"--repeat", "2", "to", "PVX97T", "a.int", "b.txt", "-o", "/DT"});
    EXPECT_EQ(Lines(t.out), (std::vector<std::string>{"result=0", "result=0"}));
    EXPECT_EQ(ReadFile(dir.File("b.txt")), kText);
    EXPECT_TRUE(Exists(dir.File("a.int")));  // kept by "/DT"
}

TEST(Pvxhost, RecordsTheToFilterDoesNotHandleGoToTheExceptionList) {
    TempDir dir;
    const std::string esc_gs = "\x1b\x1d";
    // Filter 97, "ab", BoldOn, "c", a DocumentSummary (in the ignore set), BoldOff.
    const std::string stream = esc_gs + "DID97\x1f\x1e" + "ab" + esc_gs + "BBT\x1e" + "c" + esc_gs +
                               "SSI12\x1f\x1e" + esc_gs + "EBT\x1e";
    const std::string block = std::string("PALVEX Exception List \0\r\nFor file ==> \0", 39) +
                              "b.txt\r\n\r\n<BBT>\r\n<EBT>\r\n";
    for (int run = 1; run <= 2; ++run) {
        WriteFile(dir.File("x.int"), stream);
        Outcome t = Host(dir, {"to", "PVX97T", "x.int", "b.txt", "-o", "/PE=ex.lst"});
        EXPECT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(ReadFile(dir.File("b.txt")), "abc");
        std::string expected;
        for (int i = 0; i < run; ++i)
            expected += block;
        EXPECT_EQ(ReadFile(dir.File("ex.lst")), expected) << "run " << run;
    }
    // Marked in the text instead, and no list written.
    WriteFile(dir.File("x.int"), stream);
    Outcome marked = Host(dir, {"to", "PVX97T", "x.int", "m.txt", "-o", "/PC"});
    EXPECT_EQ(marked.status, 0);
    EXPECT_EQ(ReadFile(dir.File("m.txt")), "ab<BBT> c<EBT> ");
    EXPECT_FALSE(Exists(dir.File("except.lst")));
}

TEST(Pvxhost, UsageAndLoadErrors) {
    TempDir dir;
    EXPECT_EQ(Host(dir, {}).status, 64);
    EXPECT_EQ(Host(dir, {"from", "PVX97F", "a.txt"}).status, 64);
    Outcome missing = Host(dir, {"from", "NOSUCH", "a.txt", "a.int"});
    EXPECT_EQ(missing.status, 69);
    EXPECT_NE(missing.err.find("NOSUCH"), std::string::npos);
}

}  // namespace
