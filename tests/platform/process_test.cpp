// Programs started by a component: started with nothing inherited, watched, ended, reaped.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/random.h"
#include "platform/temp_dir.h"
#include "platform/thread.h"
#include "test_files.h"

namespace {

using plat::ChildProcess;

// Starts small real programs and checks their exit status, forced end and reaping, then covers
// program file names, the temporary directory, random bytes and thread stack sizes. The process
// tests probe a pid with signal 0, which delivers nothing but still succeeds for a zombie. A
// failed probe after the end therefore shows that the child was reaped, not merely that it stopped
// running.
bool Exists(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

TEST(ChildProcess, EndsAndIsReaped) {
    auto child = ChildProcess::Start("/bin/sh", {"/bin/sh", "-c", "exit 3"});
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->WaitExit(10000));
    EXPECT_FALSE(child->Alive());
    EXPECT_EQ(child->exit_status(), 3);
    EXPECT_FALSE(Exists(child->pid()));  // no zombie left
}

TEST(ChildProcess, AProgramThatCannotStartIsReported) {
    // The failure comes back to the caller as null, not as a child that exits with an error
    // status.
    EXPECT_EQ(ChildProcess::Start("/nonexistent/program", {"/nonexistent/program"}), nullptr);
    EXPECT_EQ(ChildProcess::Start("", {""}), nullptr);
}

TEST(ChildProcess, AProgramThatStaysIsEndedAndReaped) {
    auto child = ChildProcess::Start("/bin/sleep", {"/bin/sleep", "30"});
    ASSERT_NE(child, nullptr);
    const pid_t pid = child->pid();
    EXPECT_TRUE(child->Alive());
    EXPECT_FALSE(child->WaitExit(20));
    child->Terminate();
    EXPECT_FALSE(child->Alive());
    EXPECT_FALSE(Exists(pid));
    // Its destructor does the same for one nobody ended.
    auto left = ChildProcess::Start("/bin/sleep", {"/bin/sleep", "30"});
    ASSERT_NE(left, nullptr);
    // The pid is copied first, because the reset destroys the object that holds it.
    const pid_t left_pid = left->pid();
    left.reset();
    EXPECT_FALSE(Exists(left_pid));
}

TEST(ChildProcess, NoHandleIsInheritedAndTheGroupIsItsOwn) {
    // A descriptor the host left inheritable does not reach the program.
    int fd = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which a program may have open anyway, so the check
    // below means something only from 3 up.
    ASSERT_GE(fd, 3);
    // The shell tests that the number is absent from its own open descriptors, then that field 5
    // of its stat entry, the process group, equals its own pid, which makes it the group's leader.
    // Both must hold for exit status 0.
    const std::string check = "test ! -e /proc/self/fd/" + std::to_string(fd) +
                              " && test \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\"";
    auto child = ChildProcess::Start("/bin/sh", {"/bin/sh", "-c", check});
    ::close(fd);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->WaitExit(10000));
    EXPECT_EQ(child->exit_status(), 0);
}

TEST(ProgramNames, ProductNamesMapToThisPlatform) {
    struct Case {
        const char* product;
        const char* file;
    } cases[] = {
        {"ZAVIV32U.EXE", "ZAVIV32U"},
        {"zaviv32u.exe", "zaviv32u"},
        {"/opt/vorlin/ZAVIV32U.EXE", "/opt/vorlin/ZAVIV32U"},
        {"ZAVIV32U", "ZAVIV32U"},
        {"dir.exe/prog", "dir.exe/prog"},
    };
    // Only an ending at the very end goes, in either case, and the other letters keep theirs; a
    // directory called dir.exe stays whole.
    for (auto& c : cases)
        EXPECT_EQ(plat::ProgramFileName(c.product), c.file) << c.product;
}

TEST(TempDirectory, FollowsTmpdirWhenItIsADirectory) {
    const char* old = std::getenv("TMPDIR");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    std::string saved = old != nullptr ? old : "";
    testfiles::TempDir dir;
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(plat::TempDirectory(), dir.path() + "/");
    ::setenv("TMPDIR", (dir.path() + "/").c_str(), 1);
    EXPECT_EQ(plat::TempDirectory(), dir.path() + "/");
    ::setenv("TMPDIR", "/nonexistent/dir", 1);
    EXPECT_EQ(plat::TempDirectory(), "/tmp/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(plat::TempDirectory(), "/tmp/");
    if (old != nullptr) ::setenv("TMPDIR", saved.c_str(), 1);
}

TEST(RandomBytes, TwoDrawsDiffer) {
    unsigned char a[16] = {};
    unsigned char b[16] = {};
    ASSERT_TRUE(plat::RandomBytes(a, sizeof a));
    ASSERT_TRUE(plat::RandomBytes(b, sizeof b));
    // Both buffers start as zeros, so draws that reported success without writing would compare
    // equal and fail here.
    EXPECT_NE(std::string(reinterpret_cast<char*>(a), 16),
              std::string(reinterpret_cast<char*>(b), 16));
}

TEST(Thread, RunsOnAStackOfTheSizeAsked) {
    size_t seen = 0;
    auto thread = plat::Thread::Start(size_t{8} << 20, [&] {
        pthread_attr_t attr;
        // Returning early leaves seen at 0, so the size check after the join fails.
        if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return;
        ::pthread_attr_getstacksize(&attr, &seen);
        ::pthread_attr_destroy(&attr);
    });
    ASSERT_NE(thread, nullptr);
    thread->Join();
    // At least 8 * 1048576 = 8388608 bytes; the system may give more than was asked.
    EXPECT_GE(seen, size_t{8} << 20);
}

}  // namespace
