// Auto-reset named events, and the locks that die with their process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/named_event.h"
#include "platform/object_namespace.h"
#include "platform/process_lock.h"
#include "platform/random.h"

namespace {

using plat::NamedEvent;
using WaitResult = NamedEvent::WaitResult;

// A name no other run has: the process number alone could be a dead run's, whose named object
// a crash left behind.
std::string Fresh(const char* what) {
    uint32_t random = 0;
    plat::RandomBytes(&random, sizeof random);
    // Eight hex digits and the closing null fit in 16. With process 1234 and a random value of
    // 0xAB, Fresh("Auto") gives "evk1234000000ab:Auto".
    char text[16];
    std::snprintf(text, sizeof text, "%08x", random);
    return "evk" + std::to_string(::getpid()) + text + ":" + what;
}

TEST(AutoResetEvent, EachSetReleasesOneWaitAndTheOpenerSeesTheKind) {
    auto event = NamedEvent::Create(Fresh("Auto"), NamedEvent::Kind::AutoReset);
    ASSERT_NE(event, nullptr);
    // This is a second handle on the same event. The checks below set through one handle and wait
    // through the other, in both directions.
    auto opened = NamedEvent::Open(event->name());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->kind(), NamedEvent::Kind::AutoReset);
    opened->Set();
    EXPECT_EQ(event->Wait(0), WaitResult::Signaled);
    EXPECT_EQ(event->Wait(20), WaitResult::TimedOut);  // the wait took it
    EXPECT_EQ(opened->Wait(0), WaitResult::TimedOut);
    // Two Sets before any wait are one signal.
    event->Set();
    event->Set();
    EXPECT_EQ(opened->Wait(0), WaitResult::Signaled);
    EXPECT_EQ(opened->Wait(0), WaitResult::TimedOut);

    // Four waiters, four Sets: each waiter is released by exactly one.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    waiters.reserve(4);
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // Only a signalled wait is counted; a waiter that times out leaves the count short.
            if (opened->Wait(30000) == WaitResult::Signaled) ++released;
        });
    for (int i = 0; i < 4; ++i) {
        // The next Set has to wait until this one has been taken. Two Sets with no wait between
        // them are one signal, so four in a row could release fewer than four waiters.
        event->Set();
        // Despite its name this is the count expected after the Set: 1 in the first round, 4 in
        // the last.
        const int before = i + 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (released < before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(released.load(), before);
    }
    for (std::thread& t : waiters)
        t.join();

    // Without a kind, Create makes a manual-reset event, whose signal outlasts the waits that see
    // it.
    auto manual = NamedEvent::Create(Fresh("Manual"));
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->kind(), NamedEvent::Kind::ManualReset);
    manual->Set();
    EXPECT_EQ(manual->Wait(0), WaitResult::Signaled);
    EXPECT_EQ(manual->Wait(0), WaitResult::Signaled);
}

// The variable is read afresh at each call, since one process gets different answers here. An
// empty value counts as no namespace and leaves no stray colon in front. The test ends with the
// variable unset.
TEST(ObjectNamespace, FixedNamesTakeTheNamespacePrefix) {
    ::setenv("VLCORE_NS", "ns1", 1);
    EXPECT_EQ(plat::NamespacedName("VorlinSapMutex"), "ns1:VorlinSapMutex");
    ::setenv("VLCORE_NS", "", 1);
    EXPECT_EQ(plat::NamespacedName("VorlinSapMutex"), "VorlinSapMutex");
    ::unsetenv("VLCORE_NS");
    EXPECT_EQ(plat::NamespacedName("VorlinSapMutex"), "VorlinSapMutex");
}

TEST(ProcessLock, HeldOnceFreedByItsHolderOrItsHoldersDeath) {
    using Failure = plat::ProcessLock::Failure;
    const std::string name = Fresh("Lock");
    Failure why = Failure::None;
    auto first = plat::ProcessLock::TryAcquire(name, &why);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plat::ProcessLock::TryAcquire(name, &why), nullptr);
    EXPECT_EQ(why, Failure::Held);
    first.reset();
    // The lock returned here is a temporary that goes at the end of the statement, so the name is
    // free again for the child below.
    EXPECT_NE(plat::ProcessLock::TryAcquire(name), nullptr);
    EXPECT_EQ(plat::ProcessLock::TryAcquire("", &why), nullptr);
    EXPECT_EQ(why, Failure::Unusable);
    // A name of 91 characters is refused as Unusable, as the empty one is. Held is kept for a good
    // name that someone else has.
    EXPECT_EQ(plat::ProcessLock::TryAcquire(std::string(91, 'x'), &why), nullptr);
    EXPECT_EQ(why, Failure::Unusable);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The parent holds no lock at the fork, so the child has to take its own.
    pid_t child = ::fork();
    if (child == 0) {
        auto held = plat::ProcessLock::TryAcquire(name);
        // The child reports a failure too, so the parent's read gets an answer either way.
        char ok = held != nullptr ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // This read blocks until the child has tried for the lock; without it the parent could try
    // first and win.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(plat::ProcessLock::TryAcquire(name, &why), nullptr);
    EXPECT_EQ(why, Failure::Held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL lets the child run no destructor, so it is the end of the process that frees the
    // lock. The waitpid before this makes sure that the process has ended.
    EXPECT_NE(plat::ProcessLock::TryAcquire(name), nullptr);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
