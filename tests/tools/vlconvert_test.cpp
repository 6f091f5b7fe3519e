// vlconvert, the converter behind `./vorlin convert`, as a user runs it: the filters found
// beside it, both halves in one process, what it says for each ending, and that no
// intermediate file outlives it, whatever ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "leftovers.h"
#include "test_files.h"

namespace {

using hosttest::Outcome;
using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

std::string Vlconvert() {
    return hosttest::BinDir() + "/vlconvert";
}

constexpr char kPrefix[] = "vorlin convert: ";

std::string Line(const std::string& text) {
    return kPrefix + text + "\n";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// About 50 MB of RTF: long enough that a signal after a fraction of a second finds the
// conversion under way.
std::string LargeRtf() {
    const std::string para = "Some text of a long document, with {\\b bold} words in it.\\par\n";
    std::string doc = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 ";
    doc.reserve(50u << 20);
    while (doc.size() < (50u << 20))
        doc += para;
    return doc + "}";
}

class VlconvertTest : public testing::Test {
  protected:
    void SetUp() override {
        if (::access(Vlconvert().c_str(), X_OK) != 0) {
            FAIL() << "vlconvert must be built in " << hosttest::BinDir();
        }
    }
    // Whatever the run's ending, the program's temporary directory is left as it was.
    void TearDown() override { EXPECT_EQ(tmp.List(), std::vector<std::string>{}); }

    std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env{"TMPDIR=" + tmp.path()};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
    hosttest::Started Start(const std::vector<std::string>& args,
                            const std::vector<std::string>& extra_env = {}) const {
        return hosttest::StartProgram(Vlconvert(), args, work.path(), Env(extra_env));
    }
    Outcome Convert(const std::vector<std::string>& args,
                    const std::vector<std::string>& extra_env = {}) const {
        hosttest::Started started = Start(args, extra_env);
        return hosttest::Finish(started);
    }
    // Starts a conversion of the large document, sends the signals after the delays, and
    // waits for its end. The delays count from when the run is under way: its private
    // directory in $TMPDIR is made after its stop signals are set up, and a signal that came
    // before (a slow start on a busy machine) would end the process by itself.
    Outcome Interrupted(const std::vector<std::string>& args,
                        const std::vector<std::pair<int, int>>& signals_after_ms,
                        const std::vector<std::string>& extra_env = {}) const {
        hosttest::Started started = Start(args, extra_env);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tmp.List().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (auto [sig, ms] : signals_after_ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ::kill(started.pid, sig);
        }
        return hosttest::Finish(started);
    }

    TempDir work;  // the documents
    TempDir tmp;   // the program's $TMPDIR
};

TEST_F(VlconvertTest, HelpListsTheFormatsOfTheFiltersFound) {
    Outcome o = Convert({"--help"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const char* const expected[] = {
        "usage: vorlin convert SOURCE TARGET",
        "  PVX19F  reads   Microsoft RTF  .rtf\n",
        "  PVX19T  writes  Microsoft RTF  .rtf\n",
        "            -f \"Microsoft RTF (WinWord 6)\"\n",
        "            -f \"Microsoft RTF (Codepage 850)\"\n",
        "            -f \"Microsoft RTF (Mac Char Set)\"\n",
        "  PVX97F  reads   Test pair  .txt\n",
        "  PVX97T  writes  Test pair  .txt\n",
        "            -f \"Plain text (test pair)\"\n",
        // Filters whose format side is not built say so; WordPerfect's extensions come from
        // the family, since its string tables name none.
        "  PVX49F  reads   Word  .doc\n",
        "  PVX49T  writes  Word  .doc\n",
        "            -f \"MS Word for Macintosh 6.0\"\n",
        "  PVX48F  reads   WordPerfect  .wpd .wp6 .wp\n",
        "  PVX48T  writes  WordPerfect  .wpd .wp6 .wp\n",
        "  PVX33F  reads   Tarnly Professional 1.x, 2.0, 3.0  .tny\n",
        "  PVX33T  writes  Tarnly Professional 1.x - 3.1  .tny\n",
        "            -f \"Dunmerel\"\n",
        "  PVX21F  reads   Excel  .xls\n",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Contains(o.out, line)) << line << "\n" << o.out;
}

// Each conversion: the documents given, what the target must hold; success prints nothing
// when neither output is a terminal.
TEST_F(VlconvertTest, ConversionsBetweenTextAndRtf) {
    struct Case {
        std::string source_name, source, target_name;
        std::vector<std::string> flags;
        std::string expected_part;  // in the target
    };
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Hello caf\\'e9\\par}";
    const Case cases[] = {
        // Text is UTF-8.
        {"a.txt", "Hello caf\xC3\xA9\nSecond line\n", "b.rtf", {}, "Hello caf\\'e9\\par"},
        {"a.rtf", rtf, "b.txt", {}, "Hello caf\xC3\xA9\n"},
        {"a.rtf", rtf, "b.rtf", {}, "Hello caf\\'e9"},
        {"a.TXT", "plain\n", "b.Txt", {}, "plain\n"},
        // A variant by its display name, in any case; the filters by name, whatever the
        // extensions.
        {"a.txt", "Mac\n", "b.rtf", {"-f", "Microsoft RTF (Mac Char Set)"}, "\\mac"},
        {"a.txt", "PC\n", "b.rtf", {"-f", "microsoft rtf (pc char set)"}, "\\pc"},
        {"a.text", "named\n", "b.out", {"--from", "PVX97F", "--to", "pvx19t.so"}, "named\\par"},
        // A known option draws no warning.
        {"a.txt", "quiet\n", "b.txt", {"-o", "/N", "--quiet"}, "quiet\n"},
    };
    for (const Case& c : cases) {
        WriteFile(work.File(c.source_name), c.source);
        std::vector<std::string> args{c.source_name, c.target_name};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Outcome o = Convert(args);
        EXPECT_EQ(o.status, 0) << c.source_name << " -> " << c.target_name << ": " << o.err;
        EXPECT_EQ(o.err, "") << c.target_name;
        EXPECT_EQ(o.out, "") << c.target_name;
        EXPECT_TRUE(Contains(ReadFile(work.File(c.target_name)), c.expected_part))
            << c.target_name << ": " << ReadFile(work.File(c.target_name));
        EXPECT_EQ(work.List(), (std::vector<std::string>{c.source_name, c.target_name}));
        std::remove(work.File(c.source_name).c_str());
        std::remove(work.File(c.target_name).c_str());
    }
    Outcome v = Convert({"--verbose", "x.txt", "y.txt"});
    EXPECT_EQ(v.status, 1);
    WriteFile(work.File("x.txt"), "x\n");
    v = Convert({"--verbose", "x.txt", "y.txt"});
    EXPECT_EQ(v.out, "converted x.txt -> y.txt\n");
}

// Command lines that cannot be used, and filters that cannot convert: one line, nothing run.
TEST_F(VlconvertTest, RefusalsBeforeAnythingRuns) {
    WriteFile(work.File("a.txt"), "text\n");
    WriteFile(work.File("a.xls"), "not really Excel");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // the beginning of the one line printed
    };
    const Case cases[] = {
        {{"a.txt", "b.abc"}, 64, "no filter writes .abc files (known: "},
        {{"a.abc", "b.rtf"}, 64, "no filter reads .abc files (known: "},
        {{"noext", "b.rtf"}, 64, "no filter reads noext (it has no extension; name a filter"},
        {{"a.txt", "b.rtf", "-f", "nosuch"},
         64,
         "PVX19T writes no variant \"nosuch\" (its variants: \"Microsoft RTF (WinWord 6)\", "
         "\"Microsoft RTF (MacWord 6)\", \"Microsoft RTF (ANSI Char Set)\", \"Microsoft RTF "
         "(Codepage 850)\", \"Microsoft RTF (PC Char Set)\", \"Microsoft RTF (Mac Char Set)\")\n"},
        {{"a.txt", "b.rtf", "--from", "PVX19T"}, 64, "PVX19T writes documents; --from needs"},
        {{"a.txt", "b.rtf", "--to", "PVX77T"}, 64, "no filter PVX77T in "},
        {{"a.txt", "b.rtf", "-o", "/T=elsewhere.int"}, 64, "option /T=elsewhere.int names the"},
        {{"a.txt"}, 64, "a source and a target are needed (see vorlin convert --help)\n"},
        {{"a.txt", "b.rtf", "c.rtf"}, 64, "too many arguments"},
        {{"a.txt", "b.rtf", "-f"}, 64, "-f needs a value"},
        {{"a.txt", "b.rtf", "--bogus"}, 64, "unknown flag --bogus"},
    };
    for (const Case& c : cases) {
        Outcome o = Convert(c.args);
        EXPECT_EQ(o.status, c.status) << c.message << o.err;
        EXPECT_EQ(o.err.rfind(kPrefix + c.message, 0), 0u) << o.err;
        EXPECT_EQ(hosttest::Lines(o.err).size(), 1u) << o.err;
        EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt", "a.xls"})) << c.message;
    }
    Outcome known = Convert({"a.abc", "b.rtf"});
    EXPECT_TRUE(Contains(known.err, ".rtf")) << known.err;
    EXPECT_TRUE(Contains(known.err, ".txt")) << known.err;
    EXPECT_TRUE(Contains(known.err, ".doc")) << known.err;
}

TEST_F(VlconvertTest, AnUnknownOptionWarnsAndTheConversionGoesOn) {
    WriteFile(work.File("a.rtf"), "{\\rtf1\\ansi Hello\\par}");
    Outcome o = Convert({"a.rtf", "b.rtf", "-o", "/Zq"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, Line("warning: option /Zq is not known to PVX19F or PVX19T; it is ignored"));
    EXPECT_TRUE(Contains(ReadFile(work.File("b.rtf")), "Hello"));
}

// A run that loses something ends with its warning: the conversion completes, each reason is
// said in words, and the exit status is the warning's code so that scripts see the loss.
TEST_F(VlconvertTest, WarningsAreSaidAndAreTheExitStatus) {
    struct Case {
        std::string name, source;
        std::vector<std::string> flags;
        int status;
        std::vector<std::string> lines;  // the beginning and the end of each line
    };
    const std::string left_out =
        "characters with no code page in the intermediate format were left out";
    const Case cases[] = {
        // Double-byte text in a Japanese code page, and a character no code page holds.
        {"j.rtf",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\f0 Hi "
         "\\'82\\'a0 there\\par}",
         {},
         12,
         {"warning: reading j.rtf: " + left_out, "(result 12)"}},
        {"u.rtf",
         "{\\rtf1\\ansi Hello \\u30000? x\\par}",
         {},
         12,
         {"warning: reading u.rtf: " + left_out, "(result 12)"}},
        // Both halves warn without a reason of their own.
        {"t.txt",
         "abc",
         {"-o", "-Zreturn=12"},
         12,
         {"warning: option -Zreturn=12 is not known", "",
          "warning: reading t.txt: parts of the document could not be converted (result 12)", "",
          "warning: writing out.txt: parts of the document could not be converted (result 12)",
          ""}},
        // Only the "to" half meets damage: its input (the intermediate) is longer than the
        // source, so only it reaches byte 6.
        {"d.txt",
         "abc",
         {"-o", "-Zabort=5", "-o", "-Zat=6"},
         5,
         {"warning: option -Zabort=5", "", "warning: option -Zat=6", "",
          "warning: writing out.txt: the input is damaged in places (result 5)", ""}},
    };
    for (const Case& c : cases) {
        WriteFile(work.File(c.name), c.source);
        std::vector<std::string> args{c.name, "out.txt"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Outcome o = Convert(args);
        EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
        std::vector<std::string> got = hosttest::Lines(o.err);
        ASSERT_EQ(got.size() * 2, c.lines.size()) << c.name << ": " << o.err;
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string& begin = c.lines[2 * i];
            const std::string& end = c.lines[2 * i + 1];
            EXPECT_EQ(got[i].rfind(kPrefix + begin, 0), 0u) << got[i];
            EXPECT_GE(got[i].size(), end.size());
            EXPECT_EQ(got[i].compare(got[i].size() - end.size(), end.size(), end), 0) << got[i];
        }
        EXPECT_TRUE(Exists(work.File("out.txt"))) << c.name;
        std::remove(work.File("out.txt").c_str());
    }
}

// Where in the source a loss was first met, when the filter knows.
TEST_F(VlconvertTest, AReadingWarningNamesWhereItWasMet) {
    const std::string head = "{\\rtf1\\ansi ";
    WriteFile(work.File("p.rtf"), head + std::string(3000, 'a') + " \\u30000? b\\par}");
    Outcome o = Convert({"p.rtf", "q.rtf"});
    EXPECT_EQ(o.status, 12);
    auto at = o.err.find(", first near byte ");
    ASSERT_NE(at, std::string::npos) << o.err;
    long byte = std::strtol(o.err.c_str() + at + 18, nullptr, 10);
    EXPECT_GE(byte, 3000) << o.err;
    EXPECT_LE(byte, static_cast<long>(ReadFile(work.File("p.rtf")).size())) << o.err;
}

// Each failure is one line naming what failed, the half and its file. The test pair's
// options force the ends: in the "from" half at its start, in the "to" half past the source's
// length (which only the longer intermediate reaches).
TEST_F(VlconvertTest, EachFailureIsOneLineInWords) {
    WriteFile(work.File("x.txt"), "abc");
    const std::string tmpdir = tmp.path();
    struct Case {
        std::vector<std::string> forcing;
        int status;
        std::string message;
    };
    const Case from_cases[] = {
        {{"-Zabort=2"}, 2, "cannot read the source x.txt (result 2)"},
        {{"-Zabort=3"}, 3, "cannot create the intermediate file in " + tmpdir + " (result 3)"},
        {{"-Zabort=4"}, 4, "a write to the intermediate file in " + tmpdir + " failed (result 4)"},
        {{"-Zabort=8"}, 8, "reading x.txt: out of memory, or the run cannot be set up (result 8)"},
        {{"-Zabort=9"}, 9, "x.txt is not a Test pair document (result 9)"},
        {{"-Zabort=10"}, 10, "the disk holding " + tmpdir + " is full (result 10)"},
        {{"-Zabort=13"}, 13, "stopped (result 13)"},
        {{"-Zabort=15"}, 15, "x.txt is password-protected or encrypted (result 15)"},
        {{"-Zabort=16"},
         16,
         "PVX97F met a structure it cannot follow in x.txt, or its separate converter program "
         "is missing (result 16)"},
        {{"-Zabort=7"}, 7, "PVX97F failed reading x.txt (result 7)"},
    };
    const Case to_cases[] = {
        {{"-Zabort=1"}, 1, "cannot create the target y.txt (result 1)"},
        {{"-Zabort=3"}, 3, "cannot read the intermediate file (result 3)"},
        {{"-Zabort=4"}, 4, "a write to y.txt failed (result 4)"},
        {{"-Zabort=8"}, 8, "writing y.txt: out of memory, or the run cannot be set up (result 8)"},
        {{"-Zabort=10"}, 10, "the disk is full writing y.txt (result 10)"},
        {{"-Zabort=16"},
         16,
         "PVX97T met a structure it cannot follow in the intermediate file, or its separate "
         "converter program is missing (result 16)"},
        {{"-Zabort=7"}, 7, "PVX97T failed writing y.txt (result 7)"},
    };
    auto run = [&](const Case& c, bool to_half, bool target_existed) {
        if (target_existed) WriteFile(work.File("y.txt"), "old");
        std::vector<std::string> args{"x.txt", "y.txt", "--quiet"};
        for (const std::string& f : c.forcing) {
            args.push_back("-o");
            args.push_back(f);
        }
        if (to_half) args.insert(args.end(), {"-o", "-Zat=6"});
        Outcome o = Convert(args);
        EXPECT_EQ(o.status, c.status) << c.message << ": " << o.err;
        std::string message = c.message;
        // "Unchanged" is said exactly when the old target is still there, untouched.
        const bool kept = Exists(work.File("y.txt")) && ReadFile(work.File("y.txt")) == "old";
        if (to_half && target_existed && kept) message += "; y.txt is unchanged";
        std::vector<std::string> lines = hosttest::Lines(o.err);
        ASSERT_FALSE(lines.empty()) << c.message;
        EXPECT_EQ(lines.back(), kPrefix + message);
        // Before it, only the warnings about the test pair's options.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(Contains(lines[i], "is not known to PVX97F or PVX97T")) << lines[i];
        if (!target_existed) {
            EXPECT_FALSE(Exists(work.File("y.txt"))) << c.message;
        }
        std::remove(work.File("y.txt").c_str());
    };
    for (const Case& c : from_cases) {
        run(c, false, false);
        // The target is never touched when the "from" half fails.
        run(c, false, true);
        EXPECT_EQ(ReadFile(work.File("y.txt")), "") << "removed by run()";
    }
    for (const Case& c : to_cases) {
        run(c, true, false);
        run(c, true, true);
    }
}

TEST_F(VlconvertTest, FilesThatCannotBeOpenedOrCreated) {
    WriteFile(work.File("x.rtf"), "{\\rtf1\\ansi Hello\\par}");
    Outcome missing = Convert({"missing.rtf", "out.rtf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, Line("cannot open the source missing.rtf (result 1)"));
    Outcome nowhere = Convert({"x.rtf", "no/such/dir/out.rtf"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, Line("cannot create the target no/such/dir/out.rtf (result 1)"));
    // A temporary directory that cannot take the intermediate file.
    Outcome unwritable = Convert({"x.rtf", "out.rtf"}, {"TMPDIR=/proc"});
    EXPECT_EQ(unwritable.status, 3) << unwritable.err;
    EXPECT_EQ(unwritable.err, Line("cannot create the intermediate file in /proc (result 3)"));
    EXPECT_EQ(work.List(), std::vector<std::string>{"x.rtf"});
}

// Past `ulimit -f` a write fails (SIGXFSZ is ignored): the run ends with its write error and
// cleans up, instead of the process dying with a fragment left behind.
TEST_F(VlconvertTest, AFileSizeLimitIsAWriteError) {
    std::string doc = "{\\rtf1\\ansi ";
    while (doc.size() < (1u << 20))
        doc += "A line of text to convert.\\par\n";
    WriteFile(work.File("a.rtf"), doc + "}");
    hosttest::Started started = hosttest::StartProgram(
        "/bin/sh", {"-c", "ulimit -f 256 && exec \"$0\" a.rtf b.rtf", Vlconvert()}, work.path(),
        Env());
    Outcome o = hosttest::Finish(started);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_EQ(o.err,
              Line("a write to the intermediate file in " + tmp.path() +
                   " failed: a file reached the size limit of the process (ulimit -f) (result 4)"));
    EXPECT_EQ(work.List(), std::vector<std::string>{"a.rtf"});
}

// Neither output a terminal: no progress bar, nothing at all on success. On a terminal the
// bar is drawn and taken off again, unless --quiet.
TEST_F(VlconvertTest, TheProgressBarIsForTerminalsOnly) {
    std::string doc = "{\\rtf1\\ansi ";
    while (doc.size() < (2u << 20))
        doc += "A line of text to convert.\\par\n";
    WriteFile(work.File("a.rtf"), doc + "}");
    Outcome plain = Convert({"a.rtf", "b.rtf"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out, "");

    Outcome shown = hosttest::RunOnTerminal(Vlconvert(), {"a.rtf", "c.rtf"}, work.path(), Env());
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_TRUE(Contains(shown.out, "\r[")) << shown.out;
    EXPECT_TRUE(Contains(shown.out, "]  50%")) << shown.out;
    // The bar is cleared before the last line.
    const std::string last = "\rvorlin convert: converted a.rtf -> c.rtf\r\n";
    ASSERT_GE(shown.out.size(), last.size());
    EXPECT_EQ(shown.out.substr(shown.out.size() - last.size()), last) << shown.out;
    EXPECT_EQ(shown.out[shown.out.size() - last.size() - 1], ' ');

    Outcome quiet =
        hosttest::RunOnTerminal(Vlconvert(), {"--quiet", "a.rtf", "d.rtf"}, work.path(), Env());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(ReadFile(work.File("c.rtf")), ReadFile(work.File("d.rtf")));
}

// A stop signal during a long conversion ends it through the runs' own clean-up with 13;
// nothing of it is left in $TMPDIR, beside the documents or in /dev/shm.
TEST_F(VlconvertTest, AStopSignalEndsTheConversionCleanly) {
    WriteFile(work.File("big.rtf"), LargeRtf());
    const std::set<std::string> shared_before = hosttest::SharedObjects();
    struct Case {
        int sig;
        int after_ms;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {SIGINT, 300, {}},
        {SIGTERM, 1500, {}},
        {SIGHUP, 300, {}},
    };
    for (const Case& c : cases) {
        // The whole conversion takes seconds: the signal finds it under way.
        Outcome o = Interrupted({"big.rtf", "out.rtf"}, {{c.sig, c.after_ms}}, c.env);
        EXPECT_EQ(o.status, 13) << c.sig << " " << o.err;
        EXPECT_EQ(o.err, Line("stopped (result 13)"));
        EXPECT_EQ(work.List(), std::vector<std::string>{"big.rtf"}) << c.sig;
        EXPECT_EQ(tmp.List(), std::vector<std::string>{}) << c.sig;
        std::remove(work.File("out.rtf").c_str());
    }
    EXPECT_EQ(hosttest::SharedObjectsLeftSince(shared_before), std::set<std::string>{});
}

// A second stop signal ends the process at once, by that signal; SIGKILL cannot be caught at
// all. Neither leaves the intermediate file behind. With progress reports off ("/N"), the
// first signal cannot stop the run, so the second one always finds it running.
TEST_F(VlconvertTest, NoIntermediateOutlivesAProcessKilled) {
    WriteFile(work.File("big.rtf"), LargeRtf());
    struct Case {
        std::vector<std::pair<int, int>> signals;
        int ended_by;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {{{SIGINT, 300}, {SIGINT, 200}}, SIGINT, {}},
        {{{SIGTERM, 300}, {SIGINT, 200}}, SIGINT, {}},
        {{{SIGKILL, 300}}, SIGKILL, {}},
    };
    for (const Case& c : cases) {
        Outcome o = Interrupted({"big.rtf", "out.rtf", "-o", "/N"}, c.signals, c.env);
        EXPECT_EQ(o.signal, c.ended_by) << o.status << " " << o.err;
        // The janitor removes the private directory a moment after the process has gone.
        for (int wait = 0; wait < 50 && !tmp.List().empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(tmp.List(), std::vector<std::string>{});
        std::remove(work.File("out.rtf").c_str());
    }
}

// The runs' own temporaries (here byte-queue spill files) land beside the intermediate file,
// in the private directory, and go with it.
TEST_F(VlconvertTest, TemporariesOfTheRunsStayPrivateAndGo) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(work.File("a.txt"), text);
    Outcome o = Convert({"a.txt", "b.txt", "-o", "-Zspill=64"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(work.File("b.txt")), text);
    Outcome failed =
        Convert({"a.txt", "c.txt", "-o", "-Zspill=64", "-o", "-Zabort=4", "-o", "-Zat=6000"});
    EXPECT_EQ(failed.status, 4);
    EXPECT_FALSE(Exists(work.File("c.txt")));
}

}  // namespace
