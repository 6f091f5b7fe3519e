// Runs handed to the separate converter program ZAVIV32U: a loaded filter's second and
// concurrent runs, whole and streamed, and what happens when the program is missing or dies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host_process.h"
#include "leftovers.h"
#include "test_files.h"

namespace {

using hosttest::Lines;
using hosttest::Outcome;
using hosttest::SharedObjects;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

Outcome Host(const TempDir& dir, const std::vector<std::string>& args) {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
}

// Each line is 19 bytes plus the digits of its number, \xC3\xA0 being one two-byte UTF-8
// character. The default 1200 lines make 26490 bytes, over six times the 4096-byte data area;
// Text(150) makes 3190 and stays below it.
std::string Text(int lines = 1200) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "Line " + std::to_string(i) + " \xC3\xA0 la carte.\n";
    return s;
}

// Keeps the result lines in printed order, so index 0 is the in-process run and index 1 the first
// run handed to the program. Output without a result gives an empty vector, which fails the
// comparison with Repeated.
std::vector<std::string> ResultLines(const Outcome& o) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(o.out)) {
        if (line.find("result=") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// Parentheses, not braces, pick the constructor that makes n copies. Comparing whole vectors
// checks the number of runs as well as each code.
std::vector<std::string> Repeated(const std::string& line, int n) {
    return std::vector<std::string>(static_cast<size_t>(n), line);
}

// The temporary directory of the programs this test starts.
class TempDirOfPrograms {
  public:
    TempDirOfPrograms() {
        const char* old = std::getenv("TMPDIR");
        // Unset and set to an empty string are different states, and had_ keeps them apart for the
        // destructor. The value is copied into saved_ because the pointer from getenv may no
        // longer be valid after setenv.
        had_ = old != nullptr;
        if (had_) saved_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // The body runs before dir_ is destroyed, so TMPDIR stops naming the directory before that
    // member goes away, and later tests see the environment they had.
    ~TempDirOfPrograms() {
        if (had_)
            ::setenv("TMPDIR", saved_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    bool had_ = false;
    std::string saved_;
};

TEST(SeparateProgram, TheSecondRunGoesThroughTheProgramWithTheSameResult) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "x.txt", "once.int"}).status, 0);
    Outcome o = Host(dir, {"--repeat", "3", "from", "PVX97F", "x.txt", "again.int"});
    EXPECT_EQ(ResultLines(o), Repeated("result=0", 3)) << o.err;
    EXPECT_EQ(ReadFile(dir.File("again.int")), ReadFile(dir.File("once.int")));
    // "To" runs of the later runtime take the claim too.
    Outcome t = Host(dir, {"--repeat", "2", "to", "PVX98T", "x.txt", "copy.bin", "-o", "/DT"});
    EXPECT_EQ(ResultLines(t), Repeated("result=0", 2)) << t.err;
    EXPECT_EQ(ReadFile(dir.File("copy.bin")), Text());
}

TEST(SeparateProgram, AChainOfSeparateProgramsIsCutAfterAFewLevels) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), Text(10));
    // As if four programs already stood between this process and the host.
    Outcome o = hosttest::RunProgram("/usr/bin/env",
                                     {"VORLIN_SEPARATE_DEPTH=4", hosttest::Pvxhost(), "--repeat",
                                      "2", "from", "PVX97F", "a.txt", "a.int"},
                                     dir.path());
    // The first run is made in process and does not depend on the depth, so it still gives 0. Only
    // the second needs a further program, and at depth 4 that is refused with 16.
    EXPECT_EQ(ResultLines(o), (std::vector<std::string>{"result=0", "result=16"}));
    // Depth 3 still lets a program start, so the two calls together pin the limit between 3 and 4.
    Outcome shallow = hosttest::RunProgram("/usr/bin/env",
                                           {"VORLIN_SEPARATE_DEPTH=3", hosttest::Pvxhost(),
                                            "--repeat", "2", "from", "PVX97F", "a.txt", "a.int"},
                                           dir.path());
    EXPECT_EQ(ResultLines(shallow), (std::vector<std::string>{"result=0", "result=0"}));
}

TEST(SeparateProgram, ProgressAndTheHostsStopAreRelayed) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    Outcome o = Host(dir, {"--repeat", "2", "--progress", "from", "PVX97F", "x.txt", "a.int"});
    std::vector<std::string> lines = Lines(o.out);
    auto split = std::find(lines.begin(), lines.end(), "result=0");
    // Without this stop a missing result would make split + 1 step past the end of the vector.
    ASSERT_NE(split, lines.end());
    std::vector<std::string> first(lines.begin(), split);
    // The output is first reports, result=0, second reports, result=0. The range therefore starts
    // after split and leaves out the last line, which is the second run's own result.
    std::vector<std::string> second(split + 1, lines.end() - 1);
    EXPECT_EQ(second, first);  // the same reports, relayed from the program
    EXPECT_EQ(first.back(), "progress=100");
    // A stop answered to a relayed report ends the program's run.
    Outcome stopped =
        Host(dir, {"--repeat", "2", "--stop-at", "40", "from", "PVX97F", "x.txt", "s.int"});
    EXPECT_EQ(ResultLines(stopped), Repeated("result=13", 2));
    EXPECT_FALSE(testfiles::Exists(dir.File("s.int")));
}

TEST(SeparateProgram, TheRunsResultComesBack) {
    struct Case {
        std::vector<std::string> options;
        int result;
    } cases[] = {
        {{"-Zexit=9", "-Zat=100"}, 9},
        {{"-Zabort=4", "-Zat=5000", "-Zspill=256"}, 4},
        {{"-Zabort=12", "-Zat=10"}, 12},
        {{"-Zreturn=15"}, 15},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("x.txt"), Text());
        std::vector<std::string> args = {"--repeat", "2", "from", "PVX97F", "x.txt", "a.int"};
        // Each option needs its own -o in front, so the first case adds -o -Zexit=9 -o -Zat=100 to
        // the arguments.
        for (const std::string& opt : c.options)
            args.insert(args.end(), {"-o", opt});
        Outcome o = Host(dir, args);
        // The same code is expected twice, once from the in-process run and once carried back from
        // the program. A relay that turned a code into some general failure would show in the
        // second entry.
        EXPECT_EQ(ResultLines(o), Repeated("result=" + std::to_string(c.result), 2))
            << c.options[0];
    }
}

TEST(SeparateProgram, BlocksStreamThroughTheProgram) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    WriteFile(dir.File("short.txt"), Text(150));
    // A host block of one byte takes 4096 calls for every turn of the program, each served
    // from the data area (the first, in-process run wakes its converter for every byte: it
    // gets a short text).
    for (int block : {100, 8192, 1}) {
        const std::string source = block == 1 ? "short.txt" : "x.txt";
        // The reference is made again for each block size because the source changes with it: 100
        // and 8192 use x.txt, 1 uses short.txt.
        ASSERT_EQ(Host(dir, {"from", "PVX97F", source, "file.int"}).status, 0);
        Outcome o = Host(dir, {"--repeat", "2", "from-blocks", "PVX97F", source, "b.int", "--block",
                               std::to_string(block)});
        EXPECT_EQ(ResultLines(o), Repeated("result=0", 2)) << o.err;
        EXPECT_EQ(ReadFile(dir.File("b.int")), ReadFile(dir.File("file.int"))) << block;
        // The second run's blocks come from the program's 4096-byte data area: never more
        // than the host's buffer, and nothing of them lost.
        for (const std::string& line : Lines(o.out)) {
            auto at = line.find("largest=");
            if (at != std::string::npos) {
                // The limit is 100 for blocks of 100, 4096 for 8192 and 1 for 1.
                EXPECT_LE(std::stoi(line.substr(at + 8)), std::min(block, 4096)) << line;
            }
        }
    }
    // "To" blocks larger than the data area go over in pieces, and a block of length 0 ends
    // the program's run so that it finishes its document.
    for (int block : {10000, 4096, 333}) {
        Outcome o = Host(dir, {"--repeat", "2", "to-blocks", "PVX98T", "x.txt", "t.bin", "--block",
                               std::to_string(block)});
        EXPECT_EQ(ResultLines(o), Repeated("result=0", 2)) << o.err;
        EXPECT_EQ(ReadFile(dir.File("t.bin")), Text()) << block;
    }
}

TEST(SeparateProgram, AFailedStreamedRunReportsItsCode) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    Outcome from = Host(dir, {"--repeat", "2", "from-blocks", "PVX97F", "x.txt", "f.int", "-o",
                              "-Zabort=9", "-o", "-Zat=2000"});
    EXPECT_EQ(ResultLines(from), Repeated("result=9", 2));
    Outcome to = Host(dir, {"--repeat", "2", "to-blocks", "PVX98T", "x.txt", "t.bin", "--block",
                            "10000", "-o", "-Zabort=4", "-o", "-Zat=5000"});
    EXPECT_EQ(ResultLines(to), Repeated("result=4", 2));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"x.txt"});
}

TEST(SeparateProgram, NothingIsLeftBehindWhenARunEndsOrIsStopped) {
    TempDir dir;
    TempDirOfPrograms programs;
    WriteFile(dir.File("x.txt"), Text());
    // Taken before any run, so that shared objects already there from other processes are not
    // counted as left behind.
    const std::set<std::string> before = SharedObjects();
    struct Case {
        std::vector<std::string> args;
        int result;
        // The cases share dir and depend on their order. The first case's a.int stays and is
        // expected in each later list, while b.int, c.bin and d.int of the stopped runs must not
        // appear.
        std::vector<std::string> files;
    } cases[] = {
        {{"--repeat", "2", "from", "PVX97F", "x.txt", "a.int"}, 0, {"a.int", "x.txt"}},
        {{"--repeat", "2", "--stop-after", "3", "--block", "100", "from-blocks", "PVX97F", "x.txt",
          "b.int", "-o", "-Zspill=64"},
         13,
         {"a.int", "x.txt"}},
        {{"--repeat", "2", "--stop-after", "2", "--block", "50", "to-blocks", "PVX98T", "x.txt",
          "c.bin", "-o", "-Zspill=64"},
         13,
         {"a.int", "x.txt"}},
        {{"--repeat", "2", "--stop-after", "0", "from-blocks", "PVX97F", "x.txt", "d.int"},
         13,
         {"a.int", "x.txt"}},
    };
    for (const Case& c : cases) {
        Outcome o = Host(dir, c.args);
        EXPECT_EQ(ResultLines(o), Repeated("result=" + std::to_string(c.result), 2)) << o.err;
        EXPECT_EQ(dir.List(), c.files) << c.args[4];
        EXPECT_EQ(programs.dir().List(), std::vector<std::string>{}) << c.args[4];
        EXPECT_EQ(hosttest::SharedObjectsLeftSince(before), std::set<std::string>{}) << c.args[4];
    }
}

TEST(SeparateProgram, ConcurrentRunsOfOneProcessAllConvert) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "x.txt", "one.int"}).status, 0);
    // One in-process run supplies both the expected intermediate and the input one.int of the
    // PVX97T case.
    const std::string intermediate = ReadFile(dir.File("one.int"));
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string expected;
    } cases[] = {
        {{"from", "PVX97F", "x.txt", "c.int"}, "c.int", intermediate},
        {{"from-blocks", "PVX97F", "x.txt", "d.int", "--block", "100"}, "d.int", intermediate},
        {{"to", "PVX97T", "one.int", "c.txt", "-o", "/DT"}, "c.txt", Text()},
        {{"to-blocks", "PVX98T", "x.txt", "d.bin", "--block", "1000"}, "d.bin", Text()},
        {{"to", "PVX98T", "x.txt", "e.bin", "-o", "/DT"}, "e.bin", Text()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--concurrent", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = Host(dir, args);
        EXPECT_EQ(o.status, 0) << c.args[0] << " " << c.args[1] << o.out << o.err;
        EXPECT_EQ(Lines(o.out).back(), "result=0");
        // Each concurrent run writes its own file, named by the output and the run's number, such
        // as c.int.1 to c.int.4. A damaged result therefore cannot be hidden by another run
        // writing over it.
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(ReadFile(dir.File(c.output + "." + std::to_string(k))), c.expected)
                << c.args[0] << " " << c.args[1] << " run " << k;
        }
    }
}

TEST(SeparateProgram, TheInstanceValueReachesEveryCallbackWhereverTheRunIs) {
    TempDir dir;
    WriteFile(dir.File("x.txt"), Text());
    for (const char* verb : {"to", "to-blocks"}) {
        Outcome o = Host(dir, {"--instance", "--ifs", "--progress", "--repeat", "2", verb, "PVX98T",
                               "x.txt", "i.bin", "-o", "/DT"});
        EXPECT_EQ(o.status, 0) << verb << o.err;
        std::vector<std::string> lines = Lines(o.out);
        EXPECT_EQ(lines[lines.size() - 2], "instance-mismatches=0") << verb;
        EXPECT_EQ(ReadFile(dir.File("i.bin")), Text()) << verb;
    }
    // Whole runs report progress through the instance callback, in process and relayed.
    Outcome p = Host(dir, {"--instance", "--progress", "--repeat", "2", "to", "PVX98T", "x.txt",
                           "p.bin", "-o", "/DT"});
    int reports = 0;
    for (const std::string& line : Lines(p.out))
        reports += line.rfind("progress=", 0) == 0;
    // 51 reports come from the in-process run and 51 from the relayed one, 102 in all, so a report
    // lost or sent twice by the relay changes the sum.
    EXPECT_EQ(reports, 2 * 51);
}

// A directory with copies of pvxhost and a filter, and whatever stands for the program.
class CopiedInstall {
  public:
    // Copies just pvxhost and one filter, so at first no ZAVIV32U stands beside them. Working on
    // copies lets a test put its own file in that place and leaves the build directory unchanged.
    explicit CopiedInstall(const char* filter) {
        Copy(hosttest::Pvxhost(), dir_.File("pvxhost"));
        Copy(hosttest::BinDir() + "/" + filter + ".so", dir_.File(std::string(filter) + ".so"));
    }
    // Replaces any earlier ZAVIV32U. The file is made executable, so a start that fails does so
    // because of what the file holds and not because of its permissions.
    void Program(const std::string& script) {
        WriteFile(dir_.File("ZAVIV32U"), script);
        ::chmod(dir_.File("ZAVIV32U").c_str(), 0755);
    }
    Outcome Run(const TempDir& work, const std::vector<std::string>& args) {
        return hosttest::RunProgram(dir_.File("pvxhost"), args, work.path());
    }

  private:
    static void Copy(const std::string& from, const std::string& to) {
        WriteFile(to, ReadFile(from));
        ::chmod(to.c_str(), 0755);
    }
    TempDir dir_;
};

TEST(SeparateProgram, AMissingOrDeadProgramGivesSixteenQuickly) {
    TempDir work;
    WriteFile(work.File("x.txt"), Text());
    CopiedInstall install("PVX97F");
    // A block start that cannot start the program reports no run, which pvxhost gives as 8;
    // a program that dies reports 16 with the first block.
    struct Case {
        const char* name;
        const char* program;  // null: none at all
        const char* blocks_result;
    } cases[] = {
        {"missing", nullptr, "result=8"},
        {"dies at once", "#!/bin/sh\nexit 0\n", "result=16"},
        {"not a program", "this is not a program\n", "result=8"},
    };
    for (const Case& c : cases) {
        // The missing case must stay first: install is shared by all cases, and nothing removes
        // ZAVIV32U once Program has written it.
        if (c.program != nullptr) install.Program(c.program);
        for (const char* verb : {"from", "from-blocks"}) {
            // The steady clock is not moved by changes of the system time. The five-second limit
            // below covers the whole pvxhost call, both runs included, so a long wait for a dead
            // program fails the test.
            auto started = std::chrono::steady_clock::now();
            Outcome o = install.Run(work, {"--repeat", "2", verb, "PVX97F", "x.txt", "a.int"});
            auto took = std::chrono::steady_clock::now() - started;
            std::vector<std::string> results = ResultLines(o);
            ASSERT_EQ(results.size(), 2u) << c.name << o.out << o.err;
            EXPECT_EQ(results[0], "result=0") << c.name;
            const bool blocks = std::string(verb) == "from-blocks";
            // A whole run gives 16 in all three cases. Only block runs tell a program that could
            // not be started, 8, from one that started and died, 16.
            EXPECT_EQ(results[1], blocks ? c.blocks_result : "result=16") << c.name << " " << verb;
            EXPECT_LT(took, std::chrono::seconds(5)) << c.name << " " << verb;
        }
    }
}

TEST(SeparateProgram, TheRtfReadersSecondRunGoesThroughTheProgram) {
    TempDir dir;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
    for (int i = 0; i < 100; ++i)
        rtf += "Text " + std::to_string(i) + "\\par\n";
    rtf += "}";
    WriteFile(dir.File("d.rtf"), rtf);
    Outcome once = Host(dir, {"from", "PVX19F", "d.rtf", "once.int"});
    // The skip looks only at a plain in-process run, before the program is involved, so a 16 that
    // comes from the separate program is still reported as a failure below.
    if (once.status == 16) GTEST_SKIP() << "PVX19F's reader does not convert yet (16)";
    for (const char* verb : {"from", "from-blocks"}) {
        Outcome o = Host(dir, {"--repeat", "2", verb, "PVX19F", "d.rtf", "twice.int"});
        EXPECT_EQ(ResultLines(o), Repeated("result=0", 2)) << verb << o.err;
        EXPECT_EQ(ReadFile(dir.File("twice.int")), ReadFile(dir.File("once.int"))) << verb;
    }
}

}  // namespace
