// Shared blocks, locks, semaphores and events of the namespace, with real second processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::CoreEnv;
using coretest::Helper;

// Waits for a started program's first line of output.
bool WaitForLine(const hosttest::Started& s, const std::string& line, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (testfiles::ReadFile(s.out_name).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(CoreShared, BlocksAreMadeOnceAndAttachedAfter) {
    CoreEnv env;
    void* a = nullptr;
    ASSERT_EQ(CoreSharedCreate(nullptr, 13070, 2005, &a), CORE_SHARED_CREATED);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CoreMemCompareFill(a, 2005, 0), 0);  // zero-filled
    static_cast<uint8_t*>(a)[0] = 0x5A;
    CoreSharedCreateDone();
    void* again = nullptr;
    EXPECT_EQ(CoreSharedCreate(nullptr, 13070, 2005, &again), 0);
    EXPECT_EQ(again, a);
    EXPECT_EQ(CoreSharedFind(nullptr, 13070), a);
    // Another process attaches it (0) and sees what this one wrote.
    auto out = hosttest::RunProgram(Helper(), {"attach", "13070", "2005"});
    EXPECT_EQ(out.out, "0 90\n");
    // For the current user only.
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/vorlin-vlcore." + env.ns() + ".b.13070").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Asked for more than it holds.
    EXPECT_EQ(CoreSharedCreate(nullptr, 13070, 4000, &again), CORE_ERR_BLOCK_TOO_SMALL);
    EXPECT_EQ(CoreSharedFree(nullptr, 13070), 0);
    EXPECT_EQ(CoreSharedFind(nullptr, 13070), nullptr);  // the last user removed it
    // Named blocks, and blocks of the process from 0x8000 on.
    void* named = nullptr;
    EXPECT_EQ(CoreSharedCreate("XPC_SDS", 0x1405, 9081, &named), CORE_SHARED_CREATED);
    CoreSharedCreateDone();
    EXPECT_EQ(CoreSharedFind("XPC_SDS", 0), named);
    void* own = nullptr;
    EXPECT_EQ(CoreSharedCreate(nullptr, 45835, 400, &own), CORE_SHARED_CREATED);
    EXPECT_EQ(hosttest::RunProgram(Helper(), {"attach", "45835", "400"}).out, "401 0\n");
}

TEST(CoreShared, AttachWaitsForTheCreatorToFinish) {
    CoreEnv env;
    // The creator stays 700 ms after its "created" with the creation not ended, then says
    // "finishing" and ends it. Timed from before it starts, so that a late look at its output
    // cannot shorten the wait measured.
    auto start = std::chrono::steady_clock::now();
    auto creator = hosttest::StartProgram(Helper(), {"create", "13068", "660", "700", "pending"});
    ASSERT_TRUE(WaitForLine(creator, "created"));
    void* p = nullptr;
    EXPECT_EQ(CoreSharedCreate(nullptr, 13068, 660, &p), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    EXPECT_NE(testfiles::ReadFile(creator.out_name).find("finishing"), std::string::npos)
        << "the attach returned before the creator ended the creation";
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0x5A);  // the creator's bytes, whole
    EXPECT_EQ(hosttest::Finish(creator).status, 0);
}

TEST(CoreShared, ABlockWhoseCreatorWasKilledIsMadeAgain) {
    CoreEnv env;
    for (const char* how : {"done", "pending"}) {
        auto creator = hosttest::StartProgram(Helper(), {"create", "13072", "2652", "60000", how});
        ASSERT_TRUE(WaitForLine(creator, "created"));
        ::kill(creator.pid, SIGKILL);
        hosttest::Finish(creator);
        void* p = nullptr;
        EXPECT_EQ(CoreSharedCreate(nullptr, 13072, 2652, &p), CORE_SHARED_CREATED) << how;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0);  // a new, zero-filled block
        CoreSharedCreateDone();
        CoreSharedFree(nullptr, 13072);
    }
}

TEST(CoreShared, ALockWhoseHolderDiedIsTakenOver) {
    CoreEnv env;
    void* block = nullptr;
    ASSERT_EQ(CoreSharedCreate(nullptr, 13070, 2005, &block), CORE_SHARED_CREATED);
    ASSERT_EQ(CoreSharedLockCreate(13071, block), 0);
    CoreSharedCreateDone();
    auto holder = hosttest::StartProgram(Helper(), {"lock", "13070"});
    ASSERT_TRUE(WaitForLine(holder, "locked"));
    ::kill(holder.pid, SIGKILL);
    hosttest::Finish(holder);
    EXPECT_EQ(CoreSharedLock(block), 0);
    EXPECT_EQ(CoreSharedReadLock(block), 0);  // nests in the thread
    EXPECT_EQ(CoreSharedReadUnlock(block), 0);
    EXPECT_EQ(CoreSharedUnlock(block), 0);
    // Locks work at any address of a block, aligned or not.
    uint8_t* odd = static_cast<uint8_t*>(block) + 1885 + 3;
    ASSERT_EQ(CoreSharedLockCreate(7, odd), 0);
    EXPECT_EQ(CoreSharedLock(odd), 0);
    EXPECT_EQ(CoreSharedUnlock(odd), 0);
    EXPECT_EQ(CoreSharedLock(static_cast<uint8_t*>(block) + 600), CORE_ERR_LOCK);  // no lock there
}

TEST(CoreShared, SemaphoresHaveOneHolder) {
    CoreEnv env;
    alignas(8) uint8_t sem[CORE_SEM_SIZE] = {};
    ASSERT_EQ(CoreSemCreate(1, sem + 2), 0);
    ASSERT_EQ(CoreSemAcquire(sem + 2), 0);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        CoreSemAcquire(sem + 2);
        taken = true;
        CoreSemRelease(sem + 2);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken);
    EXPECT_EQ(CoreSemRelease(sem + 2), 0);
    other.join();
    EXPECT_TRUE(taken);
}

TEST(CoreShared, EventsWakeAnotherProcessAndTimeOutWith413) {
    CoreEnv env;
    uint8_t* table = nullptr;
    ASSERT_EQ(CoreSharedCreate(nullptr, 13068, 660, reinterpret_cast<void**>(&table)),
              CORE_SHARED_CREATED);
    CoreSharedCreateDone();
    uint8_t* event = table + 66 + 4;  // slot 2: after its created flag, not 4-aligned
    ASSERT_EQ(CoreEventCreate(13068, event, 0), 0);
    EXPECT_EQ(hosttest::RunProgram(Helper(), {"signal", "13068", "70"}).status, 0);
    EXPECT_EQ(CoreEventWait(event, 5000), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CoreEventWait(event, 5000), CORE_ERR_WAIT_TIMEOUT);  // the wait cleared it
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(4900));
    EXPECT_LT(took, std::chrono::milliseconds(7000));
    // The close must find the wait under way (a wait that comes after the close finds no
    // event at all): the closer waits until this thread sleeps in it.
    const pid_t waiter = static_cast<pid_t>(::gettid());
    std::atomic<bool> waiting{false};
    std::thread closer([&] {
        const std::string stat = "task/" + std::to_string(waiter) + "/stat";
        auto asleep = [&] {
            const std::string text = testfiles::ProcFile(::getpid(), stat.c_str());
            const size_t close = text.rfind(')');
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
        };
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (!(waiting && asleep()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CoreEventClose(event);
    });
    waiting = true;
    EXPECT_EQ(CoreEventWait(event, 5000), CORE_ERR_WAIT_ENDED);
    closer.join();
}

TEST(CoreShared, CleanTouchesOnlyItsNamespace) {
    CoreEnv other;  // a namespace of its own, with a block
    void* p = nullptr;
    ASSERT_EQ(CoreSharedCreate(nullptr, 13069, 100, &p), CORE_SHARED_CREATED);
    CoreSharedCreateDone();
    ASSERT_EQ(CoreQueueCreate("MQ$SKDR", 0, 0), 0);
    const std::string& kept = other.ns();
    // A namespace whose name begins like this one's.
    const std::string similar = kept + "x";
    ::setenv("VLCORE_NS", similar.c_str(), 1);
    auto made = hosttest::RunProgram(coretest::Bin("vlconsole"), {"create", "SKExecInputQ"});
    ASSERT_EQ(made.status, 0) << made.err;
    auto cleaned = hosttest::RunProgram(coretest::Bin("vlshm"), {"clean", similar});
    EXPECT_EQ(cleaned.status, 0);
    EXPECT_NE(cleaned.out.find("removed"), std::string::npos);
    ::setenv("VLCORE_NS", kept.c_str(), 1);
    auto listed = hosttest::RunProgram(coretest::Bin("vlshm"), {"list", kept});
    EXPECT_NE(listed.out.find("block    13069"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("queue    MQ$SKDR"), std::string::npos) << listed.out;
    EXPECT_EQ(hosttest::RunProgram(coretest::Bin("vlshm"), {"list", similar}).out, "");
    EXPECT_EQ(CoreSharedFind(nullptr, 13069), p);
}

}  // namespace
