// The core in a process: memory handles, programs started beside the caller, stop requests,
// the shared fake clock, temporary files and the user ID.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::Bin;
using coretest::CoreEnv;
using coretest::Helper;

// Exercises what the core offers a single process: memory handles and ID tables, starting and
// following programs, stop signals, the clock, temporary files and the user ID. Most of it is
// checked by calling the core and reading back memory, file modes or file contents. Where the
// point is what another process does or sees, a helper program is run or a child is forked, and
// waits for an outcome are loops with a deadline. Tests that need files or a clock build a CoreEnv
// first, and what it holds goes when its scope ends.
TEST(CoreTask, MemoryHandlesGrowUpToTheirLimit) {
    CoreHandle h = 0;
    ASSERT_EQ(CoreHandleAlloc(0x4000, 40, &h), 0);
    auto* p = static_cast<uint8_t*>(CoreHandleLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CoreMemCompareFill(p, 40, 0), 0);
    // This byte marks the content, to show below that growing the block keeps it.
    p[0] = 7;
    // The pointer is given up before the block grows and fetched again afterwards, since a grown
    // block may lie elsewhere.
    CoreHandleUnlock(h);
    EXPECT_EQ(CoreHandleType(h), 0x4000);
    EXPECT_EQ(CoreHandleRealloc(h, 65535), 0);
    p = static_cast<uint8_t*>(CoreHandleLock(h));
    EXPECT_EQ(p[0], 7);
    // The added part is zero up to its last byte.
    EXPECT_EQ(p[65534], 0);
    CoreHandleUnlock(h);
    // 65535 bytes is the most a handle can hold; a refused growth leaves the block at its old
    // size.
    EXPECT_EQ(CoreHandleRealloc(h, 65536), CORE_ERR_CANNOT_GROW);  // the block cannot grow
    EXPECT_EQ(CoreHandleSize(h), 65535u);
    EXPECT_EQ(CoreHandleFree(h), 0);
    // A freed handle is recognised as such: locking it gives null and freeing it again gives a
    // status.
    EXPECT_EQ(CoreHandleLock(h), nullptr);
    EXPECT_EQ(CoreHandleFree(h), CORE_ERR_BAD_HANDLE);
    // Handles of one kind never name objects of another.
    CoreHandle id_table = 0;
    ASSERT_EQ(CoreIdTableCreate(4, &id_table), 0);
    EXPECT_EQ(CoreHandleLock(id_table), nullptr);
    EXPECT_EQ(CoreIdTableInsert(id_table, 5, nullptr), 0);
    EXPECT_EQ(CoreIdTableInsert(id_table, 2, nullptr), 0);
    // Set to 1 beforehand, so that the 0 for an ID already in the table must come from the call.
    // The duplicate itself is not an error.
    int inserted = 1;
    EXPECT_EQ(CoreIdTableInsert(id_table, 5, &inserted), 0);
    EXPECT_EQ(inserted, 0);
    CoreNoteId id = 0;
    // A 1 starts the walk from the beginning and a 0 goes on from the last ID. The IDs come in
    // rising order, 2 then 5, although 5 was inserted first.
    EXPECT_TRUE(CoreIdTableNext(id_table, 1, &id));
    EXPECT_EQ(id, 2u);
    EXPECT_TRUE(CoreIdTableNext(id_table, 0, &id));
    EXPECT_EQ(id, 5u);
    EXPECT_FALSE(CoreIdTableNext(id_table, 0, &id));
    CoreIdTableFree(id_table);
    void* plain = CoreAlloc(10);
    ASSERT_NE(plain, nullptr);
    plain = CoreRealloc(plain, 100000);
    // The plain memory is zero from the old end on: 10 + 99990 covers all 100000 bytes.
    EXPECT_EQ(CoreMemCompareFill(static_cast<uint8_t*>(plain) + 10, 99990, 0), 0);
    CoreFree(plain);
}

TEST(CoreTask, ProgramsStartBesideTheCallerAndAreFollowed) {
    CoreEnv env;
    char program[257];
    ASSERT_EQ(CoreProgramName("_vlshm", 4, program), 0);
    EXPECT_EQ(std::string(program), Bin("vlshm"));
    EXPECT_EQ(CoreProgramName("_no_such_program", 4, program), CORE_ERR_NO_SUCH_PROGRAM);
    // The two spaces after "create" must not make an empty argument. The 300 keeps the helper
    // running for that many milliseconds, so it can be seen alive below.
    ASSERT_EQ(CoreStartProgram(Helper().c_str(), 0, "create  13069 100 300 done", 7), 0);
    uint32_t pid = CoreLastStartedProcess();
    EXPECT_NE(pid, 0u);
    EXPECT_TRUE(CoreProcessAlive(pid));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CoreProcessAlive(pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(CoreProcessAlive(pid));  // ended and reaped, not a zombie
    EXPECT_EQ(CoreStartProgram("no_such_program", 0, "", 7), CORE_ERR_NO_SUCH_PROGRAM);
}

// A process that has ended but is not reaped yet (an orphan whose new parent does not wait
// for it) runs no more.
TEST(CoreTask, AnEndedProcessNotReapedIsNotAlive) {
    // The pipe brings back the grandchild's process ID, which only the child learns from its fork.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child exits at once after this, so the grandchild loses its parent and this process
        // cannot reap it with waitpid.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::pause();
            ::_exit(0);
        }
        (void)!::write(pipe_fds[1], &grandchild, sizeof grandchild);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    pid_t grandchild = 0;
    ASSERT_EQ(::read(pipe_fds[0], &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(CoreProcessAlive(static_cast<uint32_t>(grandchild)));
    ::kill(grandchild, SIGKILL);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The kill takes effect a little later, so the state is polled. Whether the new parent reaps
    // the process or leaves it a zombie, it must count as ended.
    while (CoreProcessAlive(static_cast<uint32_t>(grandchild)) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(CoreProcessAlive(static_cast<uint32_t>(grandchild)));
}

TEST(CoreTask, AStopSignalEndsTheTask) {
    CoreEnv env;
    ASSERT_EQ(CoreTaskInit(0, nullptr), 0);
    uint32_t context = 0;
    CoreTaskContext(&context, nullptr, nullptr);
    EXPECT_EQ(context, static_cast<uint32_t>(::getpid()));
    EXPECT_FALSE(CoreShouldStop());
    ::raise(SIGTERM);
    // SIGTERM would by default end the test program, so the core must be catching it by now. No
    // wait is needed, as raise returns only after the handler has run.
    EXPECT_TRUE(CoreShouldStop());
    EXPECT_TRUE(CoreTaskIdle());
    // The status given comes back unchanged, ready to be the exit status.
    EXPECT_EQ(CoreTaskEnd(5), 5);
}

TEST(CoreTask, OneFakeClockServesTheWholeNamespace) {
    CoreEnv env("fake:2020-01-01T00:00:00x1000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // 300 s of that clock
    // Copies the eight bytes of the time into one integer, so that two readings can be compared as
    // numbers, the later one being the greater.
    auto now = [] {
        TIMEDATE t;
        CoreTimeNow(&t);
        int64_t v = 0;
        std::memcpy(&v, t.bytes, 8);
        return v;
    };
    // The other process reads the clock between our two readings, however long it takes to
    // start and end: a clock started anew there would stand 300 s behind the first.
    const int64_t before = now();
    auto out = hosttest::RunProgram(Helper(), {"now"});
    const int64_t after = now();
    ASSERT_EQ(out.status, 0);
    const long long theirs = std::stoll(out.out);
    EXPECT_GE(theirs, before);
    EXPECT_LE(theirs, after);
    // Without the fake clock the time is the system's.
    ::unsetenv("VLCORE_CLOCK");
    out = hosttest::RunProgram(Helper(), {"now"});
    // Read as hundredths of a second since 1970, the bound is 1,700,000,000 seconds, in November
    // 2023. The fake clock above stands in 2020 and would fail it.
    EXPECT_GT(std::stoll(out.out), 170000000000LL);  // after 2023
}

TEST(CoreTask, TemporaryFilesAreExclusiveAndGoAtTheEnd) {
    // Declared outside the block because the directory is checked after the environment has gone.
    std::string dir;
    {
        CoreEnv env;
        char path[256];
        CoreFile file = 0;
        ASSERT_EQ(CoreTempFileCreate(nullptr, "CD", nullptr, path, sizeof path, &file), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path, &st), 0);
        // Only the owner may read or write the file, and only the owner may enter its directory.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        dir = std::string(path).substr(0, std::string(path).rfind('/'));
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(CoreFileWrite(file, "abc", 3), 0);
        // The write left the position at the end, so reading back needs the seek to the start.
        EXPECT_EQ(CoreFileSeek(file, 0, 0), 0);
        // One byte more than is read, all zero, so that the three bytes read form a terminated
        // string.
        char back[4] = {};
        uint16_t read = 0;
        EXPECT_EQ(CoreFileRead(file, back, 3, &read), 0);
        EXPECT_EQ(read, 3);
        EXPECT_STREQ(back, "abc");
        EXPECT_EQ(CoreFileClose(file), 0);
        EXPECT_EQ(CoreFileOpen(path, CORE_FILE_CREATE, &file), CORE_ERR_ALREADY_EXISTS);
        // A prefix with a path in it could place the file outside the temporary directory, so it
        // is refused.
        EXPECT_EQ(CoreTempFileCreate(nullptr, "../x", nullptr, path, sizeof path, &file),
                  CORE_ERR_BAD_ARGUMENT);
        // This file is still there when the block ends, so the removal is checked on a directory
        // that is not empty.
        ASSERT_EQ(CoreTempFileCreate(nullptr, "~VMC", "tmp", path, sizeof path, &file), 0);
        EXPECT_NE(std::string(path).find("/~VMC"), std::string::npos);
        EXPECT_EQ(std::string(path).substr(std::string(path).size() - 4), ".tmp");
    }
    struct stat st {};
    EXPECT_NE(::stat(dir.c_str(), &st), 0);  // gone with everything left in it
}

TEST(CoreTask, TheUserIdKeepsASaltedPasswordHash) {
    CoreEnv env;
    auto made = hosttest::RunProgram(
        Bin("vldb"), {"id", "--user", "CN=Ann Lee/O=Acme", "--password", "secret", "--mailfile",
                      "mail/ann.vdb", "--mailserver", "Srv1"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string id = testfiles::ReadFile(env.File("user.id"));
    // The file must hold the password only as a hash; "$y$" is the crypt prefix of yescrypt, which
    // carries its salt in the text.
    EXPECT_EQ(id.find("secret"), std::string::npos);
    EXPECT_NE(id.find("PasswordHash=$y$"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(env.File("user.id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CoreHandle context = 0;
    ASSERT_EQ(CoreIdOpen(&context, nullptr, nullptr, nullptr, 8), 0);
    char name[256];
    ASSERT_EQ(CoreIdInfo(CORE_ID_INFO_USER_NAME, context, name, 0), 0);
    EXPECT_STREQ(name, "CN=Ann Lee/O=Acme");
    uint8_t state[CORE_ID_PASSWORD_STATE_SIZE];
    ASSERT_EQ(CoreIdInfo(CORE_ID_INFO_PASSWORD_STATE, context, state, 0), 0);
    // This ID was made with a password, and the byte is nonzero for it.
    EXPECT_NE(state[4], 0);
    CoreIdClose(&context);
    char value[257];
    CoreLocationValue(CORE_LOCATION_MAIL_FILE, value);
    EXPECT_STREQ(value, "mail/ann.vdb");
    CoreLocationValue(CORE_LOCATION_MAIL_SERVER, value);
    EXPECT_STREQ(value, "Srv1");
    // The check asks hook 9 for the password.
    static const char* given = nullptr;
    auto hook = [](CoreStatus* result) {
        *result = CorePasswordSupply(result, given, CoreStrLength(given));
    };
    // The plus turns the lambda into a plain function pointer, which works only without captures;
    // that is why the password is passed through a static variable.
    void* previous = CoreSetHook(CORE_HOOK_PASSWORD, reinterpret_cast<void*>(+hook));
    given = "wrong";
    // With 7 the call checks the password through the hook: the wrong one fails and the right one
    // succeeds.
    EXPECT_NE(CoreSetTaskContext(7, nullptr, nullptr), 0);
    given = "secret";
    EXPECT_EQ(CoreSetTaskContext(7, nullptr, nullptr), 0);
    CoreSetHook(CORE_HOOK_PASSWORD, previous);
    EXPECT_NE(CoreSetTaskContext(7, nullptr, nullptr), 0);  // no hook, no password
    char user[257];
    // With 1 the call only gives the user name, and works although the hook is gone.
    EXPECT_EQ(CoreSetTaskContext(1, user, nullptr), 0);
    EXPECT_STREQ(user, "CN=Ann Lee/O=Acme");
}

}  // namespace
