// Progress reports: the step, the reports every second percent, "/N", and the host's stop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_filter.h"

namespace {

using testfilter::RunFilter;
using testfilter::RunSpec;
using testfilter::TempDir;
using testfilter::WriteFile;

// Record is handed over as a plain function and captures nothing, so what it gathers and what it
// answers live in these two globals. They outlast a run, so each run in this file resets both
// first.
std::vector<int> g_reports;
int g_stop_at = -1;

// Stores the percent before comparing it, so a refused report is still in the list: with a stop at
// 50 the list ends in 50. A stop of -1 matches none of the percents 0 to 100, and the run goes on.
int32_t Record(int32_t percent) {
    g_reports.push_back(percent);
    return percent == g_stop_at ? -1 : 0;
}

struct Outcome {
    int result;
    std::vector<int> reports;
};

// Runs body in a "to" run with a progress callback; the options are parsed first.
Outcome WithProgress(std::vector<std::string> options, std::function<void()> body,
                     int stop_at = -1) {
    g_reports.clear();
    g_stop_at = stop_at;
    RunSpec spec;
    spec.first = "/nonexistent/vorlin-test/p.int";
    spec.second = "/nonexistent/vorlin-test/p.out";
    spec.options = std::move(options);
    spec.progress = &Record;
    int result = RunFilter(spec, [&](int argc, char** argv) {
        // Skips the two leading arguments and parses the rest before the body, so that "/N" is
        // already in force when ProgressInit runs.
        pvx::ParseOptions(argc - 2, argv + 2);
        body();
        return 0;
    });
    return {result, g_reports};
}

// Both ends are included when from and to are both even or both odd: Evens(0, 4) gives 0, 2, 4.
std::vector<int> Evens(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i += 2)
        v.push_back(i);
    return v;
}

TEST(Progress, Reports) {
    using pvx::ProgressAddBytes;
    using pvx::ProgressDone;
    using pvx::ProgressInit;
    struct Case {
        const char* name;
        std::function<void()> body;
        std::vector<int> reports;
        int percent;  // counted at the end
    } cases[] = {
        {"done right after init: every even value, 98 before the end",
         [] {
             ProgressInit(100000, 0, 1);
             ProgressDone();
         },
         Evens(0, 100), 100},
        {"a total below 100 has a step of 1",
         [] {
             // 7 / 100 rounds down to 0, so the step is raised to 1 and five bytes make five
             // percent; 5 is odd, which leaves 4 as the last report.
             ProgressInit(7, 0, 1);
             ProgressAddBytes(5);
         },
         Evens(0, 4), 5},
        {"ten steps at once: ten percent, five reports",
         [] {
             ProgressInit(1000, 0, 2);
             // The step is 10. The counter goes to 3 and then to 103, so one call takes ten steps,
             // and each even percent passed on the way is still reported.
             ProgressAddBytes(3);
             ProgressAddBytes(100);
         },
         Evens(0, 10), 10},
        {"a step is reached across calls",
         [] {
             ProgressInit(1000, 0, 1);
             for (int i = 0; i < 19; ++i)
                 ProgressAddBytes(1);
             ProgressAddBytes(1);
         },
         Evens(0, 2), 2},
        {"a negative count larger than the counter leaves it",
         [] {
             ProgressInit(1000, 0, 1);  // step 10
             ProgressAddBytes(5);
             // 7 exceeds the 5 counted, so the call changes nothing; a counter lowered to 0 or -2
             // would leave the next 5 bytes short of the step.
             ProgressAddBytes(-7);
             ProgressAddBytes(5);  // 10: one step
         },
         {0},
         1},
        {"a negative count lowers the counter",
         [] {
             ProgressInit(1000, 0, 1);
             ProgressAddBytes(5);
             ProgressAddBytes(-3);  // 2
             ProgressAddBytes(7);   // 9: no step
         },
         {0},
         0},
        {"no more than 98 is reported before the end",
         [] {
             ProgressInit(100, 0, 1);
             // The percent reaches 100 but the reports wait at 98, because 100 is kept for
             // ProgressDone.
             ProgressAddBytes(250);
         },
         Evens(0, 98), 100},
        {"ticks report at even percents",
         [] {
             ProgressInit(1000, 0, 1);
             for (int i = 0; i < 5; ++i)
                 pvx::ProgressTick();
         },
         Evens(0, 4), 5},
        {"the count stops at 100 and the reports after the end",
         [] {
             ProgressInit(100, 0, 1);
             ProgressAddBytes(250);
             // The first call reports 100; the calls after it must neither repeat that report nor
             // raise the percent.
             ProgressDone();
             ProgressDone();
             ProgressAddBytes(10);
             pvx::ProgressStep();
         },
         Evens(0, 100), 100},
        {"nothing before ProgressInit",
         [] {
             ProgressAddBytes(1000);
             pvx::ProgressTick();
         },
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a body that does not get to its end fails the percent check.
        int percent = -1;
        Outcome o = WithProgress({}, [&] {
            c.body();
            percent = pvx::ProgressPercentGet();
        });
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.reports, c.reports);
        EXPECT_EQ(percent, c.percent);
    }
}

TEST(Progress, NoReportsWithN) {
    int percent = -1;
    // "/N" turns off the counting as well as the callback: 500 of 1000 bytes and ProgressDone
    // still leave the percent at 0.
    Outcome o = WithProgress({"/N"}, [&] {
        pvx::ProgressInit(1000, 0, 1);
        pvx::ProgressAddBytes(500);
        pvx::ProgressDone();
        percent = pvx::ProgressPercentGet();
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.reports.empty());
    EXPECT_EQ(percent, 0);
}

TEST(Progress, TheHostsStopEndsTheRunWith13) {
    struct Case {
        int stop_at;
        std::vector<int> reports;
    } cases[] = {
        {0, {0}},
        {50, Evens(0, 50)},
        {100, Evens(0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop_at);
        bool went_on = false;
        Outcome o = WithProgress(
            {},
            [&] {
                pvx::ProgressInit(1000, 0, 1);
                // 99 steps of 10 bytes report up to 98, so the stop at 100 can come only from
                // ProgressDone; the stops at 0 and 50 come earlier.
                for (int i = 0; i < 99; ++i)
                    pvx::ProgressAddBytes(10);
                pvx::ProgressDone();
                // Reached only if a refused report returns to its caller, whereas the run must end
                // inside the progress call.
                went_on = true;
            },
            c.stop_at);
        EXPECT_EQ(o.result, 13);
        EXPECT_EQ(o.reports, c.reports);
        EXPECT_FALSE(went_on);
    }
}

TEST(Progress, TheInputStreamCountsItsBytes) {
    TempDir dir;
    WriteFile(dir.File("in.int"), std::string(10000, 'x'));
    g_reports.clear();
    g_stop_at = -1;
    RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.txt");
    spec.options = {"/DT"};
    spec.progress = &Record;
    std::vector<int> halfway;
    int result = RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        pvx::FileHandle in = pvx::FileOpenMode(dir.File("in.int").c_str(), 1);
        pvx::ProgressInit(10000, 0, 2);
        pvx::StreamOpen(in, pvx::kNoFile, 512);
        for (int i = 0; i < 5000; ++i)
            pvx::InByte();
        // A copy taken in the middle of the run: 5000 of 10000 bytes is 50 percent, reached
        // through InByte with no ProgressAddBytes in the body.
        halfway = g_reports;
        while (pvx::InByte() != -1) {
        }
        pvx::StreamClose();
        pvx::ProgressDone();
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(halfway, Evens(0, 50));
    EXPECT_EQ(g_reports, Evens(0, 100));
}

TEST(Progress, TheTotalIsARunningSumThatWraps) {
    WithProgress({}, [] {
        EXPECT_EQ(pvx::ProgressTotalGet(), 0);
        pvx::ProgressTotalAdd(5);
        pvx::ProgressTotalAdd(-2);
        EXPECT_EQ(pvx::ProgressTotalGet(), 3);
        pvx::ProgressTotalAdd(INT32_MAX);
        // 3 + 2147483647 is 2147483650, two past the first value that no longer fits, and wraps to
        // INT32_MIN + 2.
        EXPECT_EQ(pvx::ProgressTotalGet(), INT32_MIN + 2);
    });
    // A new run starts its total at zero again.
    WithProgress({}, [] { EXPECT_EQ(pvx::ProgressTotalGet(), 0); });
}

}  // namespace
