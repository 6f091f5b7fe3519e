// However a conversion ends, the user's existing target keeps its bytes and nothing new is
// left beside it, in $TMPDIR or in /dev/shm: a full file system, a file-size limit, a stop
// early or late in the run, SIGKILL, a read-only directory, a missing source. Each ending is
// tried through pvxhost (a "to" run of a 50 MB document's intermediate) and through vlconvert
// (both halves), with a message that names the cause.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "leftovers.h"
#include "test_files.h"

namespace {

using hosttest::Outcome;
using hosttest::Started;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

const std::string kOldTarget = "The user's old target, 30 b.\n";

std::string Vlconvert() {
    return hosttest::BinDir() + "/vlconvert";
}

// About 50 MB of RTF, and its intermediate, made once for every test here.
class Documents {
  public:
    static Documents& Get() {
        static Documents documents;
        return documents;
    }
    std::string rtf() const { return dir_.File("big.rtf"); }
    std::string intermediate() const { return dir_.File("big.int"); }
    bool ok() const { return ok_; }

  private:
    Documents() {
        const std::string para = "Some text of a long document, with {\\b bold} words.\\par\n";
        std::string doc = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 ";
        doc.reserve(51u << 20);
        while (doc.size() < (50u << 20))
            doc += para;
        WriteFile(rtf(), doc + "}");
        Outcome o =
            hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", rtf(), intermediate()});
        ok_ = o.status == 0;
    }
    TempDir dir_;
    bool ok_ = false;
};

// A small file system of our own (tests as root only): full after 256 KiB, or read-only.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& dir) : dir_(dir) {
        mounted_ = ::geteuid() == 0 &&
                   ::mount("vorlin-test", dir.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool MakeReadOnly() {
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::string dir_;
    bool mounted_ = false;
};

enum class Host { Pvxhost, Vlconvert };

struct Ending {
    const char* name;
    int pvxhost_result;  // -1: ended by a signal
    int vlconvert_status;
    const char* vlconvert_says;  // a part of its one line
};

class RunEndings : public testing::TestWithParam<Host> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Documents::Get().ok()) << "the 50 MB document does not convert";
        target_dir_ = work_.File("out");
        ASSERT_EQ(::mkdir(target_dir_.c_str(), 0755), 0);
        shared_before_ = hosttest::SharedObjects();
    }

    std::string Target() const { return target_dir_ + "/out.rtf"; }

    // The command that converts into the target, and its environment.
    Started Start(const std::string& source, const std::string& prefix = "") {
        std::vector<std::string> env{"TMPDIR=" + tmp_.path()};
        std::string program;
        std::vector<std::string> args;
        if (GetParam() == Host::Pvxhost) {
            program = hosttest::Pvxhost();
            args = {"--progress", "to", "PVX19T", source, Target(), "-o", "/DT"};
        } else {
            program = Vlconvert();
            args = {source, Target()};
        }
        if (!prefix.empty()) {  // a shell sets a limit, then becomes the program
            args.insert(args.begin(), {"-c", prefix + " && exec \"$0\" \"$@\"", program});
            program = "/bin/sh";
        }
        return hosttest::StartProgram(program, args, work_.path(), env);
    }
    std::string Source() const {
        return GetParam() == Host::Pvxhost ? Documents::Get().intermediate()
                                           : Documents::Get().rtf();
    }

    // The run's result as pvxhost prints it, or vlconvert's exit status.
    void ExpectEnding(const Outcome& o, const Ending& e) {
        SCOPED_TRACE(e.name);
        if (GetParam() == Host::Pvxhost) {
            if (e.pvxhost_result < 0) {
                EXPECT_NE(o.signal, 0) << o.out;
            } else {
                EXPECT_EQ(o.status, e.pvxhost_result) << o.err;
                EXPECT_NE(o.out.find("result=" + std::to_string(e.pvxhost_result) + "\n"),
                          std::string::npos);
            }
        } else if (e.vlconvert_status < 0) {
            EXPECT_NE(o.signal, 0) << o.err;
        } else {
            EXPECT_EQ(o.status, e.vlconvert_status) << o.err;
            EXPECT_NE(o.err.find(e.vlconvert_says), std::string::npos) << o.err;
            EXPECT_EQ(hosttest::Lines(o.err).size(), 1u) << o.err;
            // The target existed before the run; a failure that reached it says it is unchanged.
            if (o.err.find("out.rtf") != std::string::npos) {
                EXPECT_NE(o.err.find("out.rtf is unchanged\n"), std::string::npos) << o.err;
            }
        }
        ExpectNothingChanged();
    }

    void ExpectNothingChanged() {
        const std::string now = ReadFile(Target());
        EXPECT_TRUE(now == kOldTarget) << "the target now holds " << now.size() << " bytes";
        // vlconvert's janitor removes its private directory a moment after it has gone.
        for (int wait = 0; wait < 100 && !tmp_.List().empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(tmp_.List(), std::vector<std::string>{});
        std::vector<std::string> left;
        for (const std::string& name : ListDirectory(target_dir_)) {
            if (name != "out.rtf") left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_EQ(hosttest::SharedObjectsLeftSince(shared_before_), std::set<std::string>{});
    }

    static std::vector<std::string> ListDirectory(const std::string& dir);

    TempDir work_;
    TempDir tmp_;
    std::string target_dir_;
    std::set<std::string> shared_before_;
};

std::vector<std::string> RunEndings::ListDirectory(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

// Waits until the run is under way: pvxhost has reported at least percent, or vlconvert has
// run for the time given since it made its private directory in tmp (after setting up its
// stop signals, which a slow start on a busy machine could otherwise miss).
void WaitUntil(const Started& started, Host host, int percent, int ms, const TempDir& tmp) {
    if (host == Host::Vlconvert) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tmp.List().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    for (int i = 0; i < 6000; ++i) {
        std::ifstream out(started.out_name);
        int last = -1;
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("progress=", 0) == 0) last = std::stoi(line.substr(9));
        }
        if (last >= percent) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_P(RunEndings, AFullFileSystem) {
    SmallFileSystem fs(target_dir_);
    if (!fs.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    WriteFile(Target(), kOldTarget);
    Started s = Start(Source());
    ExpectEnding(hosttest::Finish(s), {"full", 10, 10, "the disk is full writing "});
}

TEST_P(RunEndings, AFileSizeLimit) {
    WriteFile(Target(), kOldTarget);
    Started s = Start(Source(), "ulimit -f 2048");  // 1 MiB
    // vlconvert meets the limit already writing its intermediate.
    ExpectEnding(hosttest::Finish(s),
                 {"ulimit", 4, 4, "failed: a file reached the size limit of the process"});
}

TEST_P(RunEndings, AStopEarlyAndLate) {
    for (auto [percent, ms] : {std::pair{6, 300}, std::pair{60, 1500}}) {
        WriteFile(Target(), kOldTarget);
        Started s = Start(Source());
        WaitUntil(s, GetParam(), percent, ms, tmp_);
        ::kill(s.pid, SIGINT);
        ExpectEnding(hosttest::Finish(s), {"SIGINT", 13, 13, "stopped (result 13)"});
    }
}

TEST_P(RunEndings, Killed) {
    WriteFile(Target(), kOldTarget);
    Started s = Start(Source());
    WaitUntil(s, GetParam(), 30, 700, tmp_);
    ::kill(s.pid, SIGKILL);
    ExpectEnding(hosttest::Finish(s), {"SIGKILL", -1, -1, ""});
}

TEST_P(RunEndings, AReadOnlyDirectory) {
    SmallFileSystem fs(target_dir_);
    WriteFile(Target(), kOldTarget);
    if (fs.mounted()) {
        ASSERT_TRUE(fs.MakeReadOnly());
    } else if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(target_dir_.c_str(), 0555), 0);
    } else {
        GTEST_SKIP() << "root writes into any directory that is not mounted read-only";
    }
    Started s = Start(Source());
    ExpectEnding(hosttest::Finish(s), {"read-only", 1, 1, "cannot create the target "});
    ::chmod(target_dir_.c_str(), 0755);
}

TEST_P(RunEndings, AMissingSource) {
    WriteFile(Target(), kOldTarget);
    Started s = Start(work_.File("missing.rtf"));
    // pvxhost's "to" run cannot open its intermediate: 3.
    ExpectEnding(hosttest::Finish(s), {"missing", 3, 1, "cannot open the source "});
}

INSTANTIATE_TEST_SUITE_P(Hosts, RunEndings, testing::Values(Host::Pvxhost, Host::Vlconvert),
                         [](const testing::TestParamInfo<Host>& info) {
                             return info.param == Host::Pvxhost ? "pvxhost" : "vlconvert";
                         });

// Two conversions of different documents into one target at the same moment: the target is
// always one of the two complete outputs, never a mix.
TEST(RunEndingsTogether, SimultaneousConversionsToOneTargetNeverMix) {
    TempDir work;
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        std::string doc = "{\\rtf1\\ansi ";
        while (doc.size() < (1u << 20))
            doc += (i == 0 ? "First document, its own words.\\par\n"
                           : "The second one {\\i differs} in every line.\\par\n");
        const std::string source = work.File("doc" + std::to_string(i) + ".rtf");
        WriteFile(source, doc + "}");
        Outcome o = hosttest::RunProgram(Vlconvert(), {source, work.File("alone.rtf")});
        ASSERT_EQ(o.status, 0) << o.err;
        outputs[i] = ReadFile(work.File("alone.rtf"));
    }
    ASSERT_NE(outputs[0], outputs[1]);
    for (int pair = 0; pair < 20; ++pair) {
        Started a = hosttest::StartProgram(Vlconvert(), {"doc0.rtf", "same.rtf"}, work.path());
        Started b = hosttest::StartProgram(Vlconvert(), {"doc1.rtf", "same.rtf"}, work.path());
        Outcome oa = hosttest::Finish(a), ob = hosttest::Finish(b);
        EXPECT_EQ(oa.status, 0) << oa.err;
        EXPECT_EQ(ob.status, 0) << ob.err;
        const std::string got = ReadFile(work.File("same.rtf"));
        EXPECT_TRUE(got == outputs[0] || got == outputs[1]) << "pair " << pair;
    }
}

}  // namespace
