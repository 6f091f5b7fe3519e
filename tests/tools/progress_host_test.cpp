// Progress as a host sees it: the reports of whole runs through pvxhost, and the host's stop,
// which must leave nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "test_files.h"

namespace {

using hosttest::Lines;
using hosttest::Outcome;
using testfiles::TempDir;
using testfiles::WriteFile;

// Each test makes a fresh directory, runs pvxhost there as a separate process and judges it by its
// exit status, its output lines or the files left. BigText supplies a source of about 600 KB, Host
// runs the program in that directory, WithFlag selects the --ifs variant and Reports turns the
// output into percentages. A "to" run needs the intermediate that an earlier "from" run made in
// the same directory.
std::string BigText() {
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += "Line " + std::to_string(i) + " of a big text file.\n";
    return s;
}

Outcome Host(const TempDir& dir, const std::vector<std::string>& args) {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
}

// The values of the "progress=N" lines, in order.
std::vector<int> Reports(const Outcome& o) {
    std::vector<int> reports;
    for (const std::string& line : Lines(o.out)) {
        // The prefix is nine characters long, so "progress=42" yields 42; lines such as "result=0"
        // are passed over.
        if (line.rfind("progress=", 0) == 0) reports.push_back(std::stoi(line.substr(9)));
    }
    return reports;
}

std::vector<std::string> WithFlag(std::vector<std::string> args, bool ifs) {
    // The flag goes in front of the direction word. args is a copy, so the caller's list stays as
    // it was.
    if (ifs) args.insert(args.begin(), "--ifs");
    return args;
}

TEST(ProgressHost, ReportsRiseStrictlyToAHundred) {
    for (bool ifs : {false, true}) {
        SCOPED_TRACE(ifs ? "ifs" : "files");
        TempDir dir;
        WriteFile(dir.File("big.txt"), BigText());
        Outcome f = Host(dir, WithFlag({"from", "PVX97F", "big.txt", "o.int", "--progress"}, ifs));
        EXPECT_EQ(f.status, 0) << f.err;
        EXPECT_EQ(Lines(f.out).back(), "result=0");
        std::vector<int> reports = Reports(f);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), 100);
        for (size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GT(reports[i], reports[i - 1]) << "report " << i;
        }
        EXPECT_EQ(reports.size(), 51u);  // every second percent
        // This run reads the o.int written above, so it depends on the "from" run having
        // succeeded.
        Outcome t = Host(dir, WithFlag({"to", "PVX97T", "o.int", "back.txt", "--progress"}, ifs));
        EXPECT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(Reports(t).size(), 51u);
        EXPECT_EQ(Reports(t).back(), 100);
    }
}

TEST(ProgressHost, NoReportsWithN) {
    TempDir dir;
    WriteFile(dir.File("big.txt"), BigText());
    Outcome f = Host(dir, {"--progress", "from", "PVX97F", "big.txt", "o.int", "-o", "/N"});
    EXPECT_EQ(f.status, 0);
    EXPECT_TRUE(Reports(f).empty());
}

TEST(ProgressHost, StoppingEndsTheRunWith13AndLeavesNothing) {
    struct Case {
        const char* direction;
        // The percentage handed to --stop-at. It must be one that is reported, hence an even
        // number, because the test expects it as the last report.
        int stop_at;
        std::vector<std::string> options;
        bool ifs;
    } cases[] = {
        {"from", 0, {}, false},
        {"from", 0, {}, true},
        {"from", 40, {"-Zspill=256"}, false},  // spill files exist when it stops
        {"from", 100, {"-Zspill=256"}, true},
        {"to", 0, {}, false},
        {"to", 60, {"-Zspill=256"}, false},
        {"to", 60, {"-Zspill=256"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " stop at " + std::to_string(c.stop_at) +
                     (c.ifs ? " ifs" : ""));
        TempDir dir;
        WriteFile(dir.File("big.txt"), BigText());
        // A stopped "to" run must lose o.int as well, so the source text is the one file expected
        // in both directions.
        std::vector<std::string> expected = {"big.txt"};
        std::vector<std::string> args;
        if (std::string(c.direction) == "from") {
            args = {"from", "PVX97F", "big.txt", "o.int"};
        } else {
            // The intermediate is made without --stop-at and without the case's options, so only
            // the run under test is stopped.
            ASSERT_EQ(Host(dir, {"from", "PVX97F", "big.txt", "o.int"}).status, 0);
            args = {"to", "PVX97T", "o.int", "back.txt"};
        }
        args.insert(args.end(), {"--progress", "--stop-at", std::to_string(c.stop_at)});
        for (const std::string& o : c.options)
            args.insert(args.end(), {"-o", o});
        Outcome o = Host(dir, WithFlag(args, c.ifs));
        EXPECT_EQ(o.status, 13) << o.err;
        EXPECT_EQ(Lines(o.out).back(), "result=13");
        // No report may follow the one that stopped the run. With 100 the stop comes at the final
        // report, and the result is still 13 with the output removed.
        EXPECT_EQ(Reports(o).back(), c.stop_at);
        // No intermediate, no target, no temporary.
        EXPECT_EQ(dir.List(), expected);
    }
}

TEST(ProgressHost, StopAtNeedsAPercentage) {
    TempDir dir;
    // Not a number, above 100, and no value at all: each is a usage error with status 64.
    EXPECT_EQ(Host(dir, {"--stop-at", "x", "from", "PVX97F", "a", "b"}).status, 64);
    EXPECT_EQ(Host(dir, {"--stop-at", "101", "from", "PVX97F", "a", "b"}).status, 64);
    EXPECT_EQ(Host(dir, {"from", "PVX97F", "a", "b", "--stop-at"}).status, 64);
}

}  // namespace
