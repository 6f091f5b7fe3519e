// Named events: turns between threads and between processes, exclusive names for this user
// only, and waits that always end.
#include "platform/named_event.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "platform/process.h"
#include "separate_names.h"

namespace {

using plat::NamedEvent;
using WaitResult = plat::NamedEvent::WaitResult;

// Exercises named events through create, open, set, reset and wait, first within one process, then
// between two threads and between a parent and a forked child. Each test builds its names from a
// fresh unique string, so parallel or repeated runs do not meet in the same names. Where a second
// process takes part, the parent creates the event before forking, because opening succeeds only
// for a name that already exists.
std::string FreshName(const char* suffix) {
    return pvx::detail::UniqueHexName() + suffix;
}

TEST(NamedEvent, ManualResetStaysSetUntilReset) {
    auto event = NamedEvent::Create(FreshName(":TestEvent"));
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->IsSet());  // created not signalled
    EXPECT_EQ(event->Wait(20), WaitResult::TimedOut);
    event->Set();
    EXPECT_EQ(event->Wait(0), WaitResult::Signaled);
    EXPECT_EQ(event->Wait(plat::NamedEvent::kInfinite), WaitResult::Signaled);  // still set
    event->Reset();
    EXPECT_EQ(event->Wait(0), WaitResult::TimedOut);
}

TEST(NamedEvent, NamesAreExclusivePrivateAndCheckedBeforeUse) {
    const std::string name = FreshName(":TestEvent");
    auto event = NamedEvent::Create(name);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(NamedEvent::Create(name), nullptr);  // taken
    struct stat st {};
    // The name appears as a file in the shared memory directory behind a fixed prefix, so an
    // ordinary stat can show who may open it: mode 0600 is the owner alone.
    ASSERT_EQ(::stat(("/dev/shm/vorlin-" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* bad : {"", "a/b", "with space", "../up"})
        EXPECT_EQ(NamedEvent::Create(bad), nullptr) << bad;
    EXPECT_EQ(NamedEvent::Open(FreshName(":NobodyMadeThis")), nullptr);

    auto opened = NamedEvent::Open(name);
    ASSERT_NE(opened, nullptr);
    opened->Set();
    EXPECT_TRUE(event->IsSet());
    // Without its name the event lives on for those who have it.
    event->RemoveName();
    EXPECT_EQ(NamedEvent::Open(name), nullptr);
    // A reset through one handle shows through the other, so both still share one state although
    // the name is gone.
    event->Reset();
    EXPECT_FALSE(opened->IsSet());
    event.reset();
    opened.reset();
    EXPECT_NE(::stat(("/dev/shm/vorlin-" + name).c_str(), &st), 0);
}

TEST(NamedEvent, TheCreatorRemovesTheNameWhenItCloses) {
    const std::string name = FreshName(":TestEvent");
    // The temporary pointer is reset at once, which destroys the only handle, so the open below
    // has nothing to find.
    NamedEvent::Create(name).reset();
    EXPECT_EQ(NamedEvent::Open(name), nullptr);
}

TEST(NamedEvent, TwoThreadsTakeStrictTurns) {
    auto ping = NamedEvent::Create(FreshName(":Ping"));
    auto pong = NamedEvent::Create(FreshName(":Pong"));
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(pong, nullptr);
    int shared = 0;  // touched by one side at a time, never under a lock of its own
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) {
            ping->Wait(NamedEvent::kInfinite);
            // Reset before answering: once pong is set the main thread may set ping for the next
            // round, and a later reset would wipe out that turn.
            ping->Reset();
            ++shared;
            pong->Set();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // Pong is still set from the round before, so without this the wait below would return at
        // once. It must precede setting ping, or it could erase the reply.
        pong->Reset();
        ping->Set();
        ASSERT_EQ(pong->Wait(10000), WaitResult::Signaled);
        ASSERT_EQ(shared, i + 1);
    }
    other.join();
}

TEST(NamedEvent, AnotherProcessOpensItByName) {
    const std::string request = FreshName(":Request");
    const std::string reply = FreshName(":Reply");
    auto to_child = NamedEvent::Create(request);
    auto from_child = NamedEvent::Create(reply);
    ASSERT_NE(to_child, nullptr);
    ASSERT_NE(from_child, nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto in = NamedEvent::Open(request);
        auto out = NamedEvent::Open(reply);
        // Separate exit codes tell a failed open (2) from a wait that was not signalled (3).
        // Leaving by _exit keeps the child out of the rest of the test.
        if (in == nullptr || out == nullptr) ::_exit(2);
        if (in->Wait(10000) != WaitResult::Signaled) ::_exit(3);
        out->Set();
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    // The child may not be waiting yet, or may not even have opened the event; the event stays
    // set, so the signal is not lost.
    to_child->Set();
    EXPECT_EQ(from_child->Wait(10000), WaitResult::Signaled);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedEvent, AWaiterThatDiesLeavesTheEventUsable) {
    const std::string name = FreshName(":Orphan");
    auto event = NamedEvent::Create(name);
    ASSERT_NE(event, nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto e = NamedEvent::Open(name);
        if (e != nullptr) e->Wait(NamedEvent::kInfinite);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    plat::SleepMilliseconds(50);  // let it wait
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The killed waiter never left its wait in an orderly way; setting, waiting and resetting must
    // still work for the survivor.
    event->Set();
    EXPECT_EQ(event->Wait(1000), WaitResult::Signaled);
    event->Reset();
    EXPECT_EQ(event->Wait(10), WaitResult::TimedOut);
}

}  // namespace
