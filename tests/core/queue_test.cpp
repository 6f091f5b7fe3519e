// Message queues: their statuses, scans, limits and quit requests, and many processes at
// once through one queue.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::Bin;
using coretest::CoreEnv;
using coretest::Helper;

// Drives the core's message queues through their C calls and through other processes, and checks
// the statuses, order and contents that come back. Each test sets up a CoreEnv first, has the
// queue made, by CoreQueueCreate or by the console program, and only then opens it by name,
// because opening a name that was not created fails. The handle lives in a small wrapper that
// closes it at the end of its scope, before the environment declared ahead of it goes. Helper
// processes are started to post, take or hold the lock, and their output and exit status are
// compared with what this process sees in the same queue.
struct Queue {
    CoreHandle handle = 0;
    // A constructor cannot use ASSERT, so an open that fails is recorded and the test runs on with
    // whatever handle is left.
    explicit Queue(const char* name) { EXPECT_EQ(CoreQueueOpen(name, 0, &handle), 0); }
    ~Queue() { CoreQueueClose(handle, 0); }
    CoreStatus Put(const std::string& m, uint16_t put_class = 0) {
        // The length is passed in 16 bits, so 65535 bytes is the longest message this can put;
        // 65536 would wrap to 0.
        return CoreQueuePut(handle, put_class, m.data(), static_cast<uint16_t>(m.size()), 0);
    }
    // An empty string is returned for a failed get as well as for an empty message; pass a status
    // to tell them apart.
    std::string Get(CoreStatus* status = nullptr) {
        char buffer[64];
        uint16_t length = 0;
        CoreStatus s = CoreQueueGet(handle, buffer, sizeof buffer, 0, 0, &length);
        if (status != nullptr) *status = s;
        // The reported length is the message's own and can exceed the buffer, so it is capped: a
        // message of 100 bytes comes back as its first 64.
        return s == 0 ? std::string(buffer, std::min<size_t>(length, sizeof buffer)) : "";
    }
};

TEST(CoreQueues, StatusesOfCreateGetAndPut) {
    CoreEnv env;
    CoreHandle none = 0;
    EXPECT_EQ(CoreQueueOpen("SKExecInputQ", 0, &none), CORE_ERR_NO_SUCH_QUEUE);
    // The limit of 3 is what makes the fourth put below fail.
    ASSERT_EQ(CoreQueueCreate("SKExecInputQ", 3, 0), 0);
    EXPECT_EQ(CoreQueueCreate("SKExecInputQ", 0, 0), CORE_ERR_QUEUE_EXISTS);
    Queue q("SKExecInputQ");
    CoreStatus s = 0;
    q.Get(&s);
    EXPECT_EQ(s, CORE_ERR_QUEUE_EMPTY);
    EXPECT_EQ(q.Put("one"), 0);
    EXPECT_EQ(q.Put("two", 1), 0);
    EXPECT_EQ(q.Put("three"), 0);
    EXPECT_EQ(q.Put("four"), CORE_ERR_QUEUE_FULL);  // a status of its own, nothing lost
    EXPECT_EQ(CoreQueueCount(q.handle), 3u);
    EXPECT_EQ(q.Get(), "one");
    // A get reports the message's own length, also when the buffer is smaller.
    char small[2];
    uint16_t length = 0;
    // The cut message leaves the queue whole: the next get returns "three", not the "o" that did
    // not fit.
    EXPECT_EQ(CoreQueueGet(q.handle, small, sizeof small, 0, 0, &length), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(small, 2), "tw");
    EXPECT_EQ(q.Get(), "three");
    // A big message that does not fit the ring is refused.
    std::string huge(65535, 'h');
    // The queue is empty again here, so these three, each of the greatest length 16 bits can give,
    // bring the count back to its limit of 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q.Put(huge), 0);
    EXPECT_EQ(q.Put(huge), CORE_ERR_QUEUE_FULL);
}

TEST(CoreQueues, ScansTakeRemoveOrLeave) {
    CoreEnv env;
    ASSERT_EQ(CoreQueueCreate("SKDocUpdateQueue", 0, 0), 0);
    Queue q("SKDocUpdateQueue");
    // db1 stands first, in the middle and last, so the removal is tried at both ends as well as
    // between messages that stay.
    for (const char* m : {"db1.vdb", "db2.vdb", "db1.vdb", "db3.vdb", "db1.vdb"})
        ASSERT_EQ(q.Put(m), 0);
    struct Context {
        std::string path;
        int seen = 0;
    } c{"db1.vdb"};
    // Every message for db1 is removed; the others stay in order.
    auto remove_same = [](const void* m, uint16_t length, uint16_t, void* context) -> CoreStatus {
        // The callback captures nothing, so its state has to come through the context pointer
        // given to the scan.
        auto* c = static_cast<Context*>(context);
        ++c->seen;
        return std::string(static_cast<const char*>(m), length) == c->path ? CORE_SCAN_REMOVE : 0;
    };
    char buffer[64];
    // A scan that takes no message ends with the empty status, even though two messages are still
    // queued.
    EXPECT_EQ(CoreQueueScan(q.handle, buffer, sizeof buffer, 0, remove_same, &c, nullptr),
              CORE_ERR_QUEUE_EMPTY);  // nothing taken
    // Removing a message during the walk neither skips nor repeats a neighbour: five messages,
    // five calls.
    EXPECT_EQ(c.seen, 5);
    EXPECT_EQ(CoreQueueCount(q.handle), 2u);
    auto take_db3 = [](const void* m, uint16_t length, uint16_t put_class, void*) -> CoreStatus {
        return std::string(static_cast<const char*>(m), length) == "db3.vdb" && put_class == 0
                   ? CORE_SCAN_TAKE
                   : 0;
    };
    uint16_t length = 0;
    // db2 is ahead of db3 and gets 0 from the callback, so it is passed over and is still there
    // for the next get.
    EXPECT_EQ(CoreQueueScan(q.handle, buffer, sizeof buffer, 0, take_db3, nullptr, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "db3.vdb");
    EXPECT_EQ(q.Get(), "db2.vdb");
    EXPECT_EQ(CoreQueueCount(q.handle), 0u);
}

TEST(CoreQueues, QuitPendingAndTheConsoleTool) {
    CoreEnv env;
    // The queue is made by a process that has ended by the time it is opened here, so it must
    // outlive its creator.
    ASSERT_EQ(hosttest::RunProgram(Bin("vlconsole"), {"create", "MQ$SKDR"}).status, 0);
    Queue q("MQ$SKDR");
    EXPECT_FALSE(CoreQueueQuitPending(q.handle));
    EXPECT_EQ(hosttest::RunProgram(Bin("vlconsole"), {"post", "MQ$SKDR", "status"}).status, 0);
    // The ten hex digits stand for five bytes, which is the length 5 in the dump below.
    EXPECT_EQ(hosttest::RunProgram(Bin("vlconsole"), {"post-raw", "MQ$SKDR", "01000000ff"}).status,
              0);
    // A dump only looks: "status" can still be fetched after it.
    auto dumped = hosttest::RunProgram(Bin("vlconsole"), {"dump", "MQ$SKDR"});
    EXPECT_EQ(dumped.out,
              "class 0 length 6: status\nclass 0 length 5: \\x01\\x00\\x00\\x00\\xFF\n");
    EXPECT_EQ(q.Get(), "status");
    EXPECT_EQ(hosttest::RunProgram(Bin("vlconsole"), {"quit", "MQ$SKDR"}).status, 0);
    // The quit request is seen while the raw message is still queued, and it does not discard that
    // message: the take below gets it.
    EXPECT_TRUE(CoreQueueQuitPending(q.handle));
    EXPECT_TRUE(CoreTaskIdle());  // the task must end
    auto taken = hosttest::RunProgram(Bin("vlconsole"), {"take", "MQ$SKDR"});
    EXPECT_EQ(taken.out, "\\x01\\x00\\x00\\x00\\xFF\n");
    EXPECT_EQ(hosttest::RunProgram(Bin("vlconsole"), {"take", "NoSuchQueue"}).status, 1);
}

TEST(CoreQueues, FourPostersAndFourTakersShareFourHundredMessages) {
    CoreEnv env;
    ASSERT_EQ(CoreQueueCreate("SKExecOutputQ", 0, 0), 0);
    std::vector<hosttest::Started> takers, posters;
    for (int i = 0; i < 4; ++i)
        takers.push_back(hosttest::StartProgram(Helper(), {"take", "SKExecOutputQ"}));
    for (int i = 0; i < 4; ++i)
        posters.push_back(hosttest::StartProgram(
            Helper(), {"post", "SKExecOutputQ", "p" + std::to_string(i), "100"}));
    // The posters must have ended before the END messages go in; otherwise an END could come ahead
    // of later posts and a taker could stop with messages still to come.
    for (auto& p : posters)
        EXPECT_EQ(hosttest::Finish(p).status, 0);
    Queue q("SKExecOutputQ");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(q.Put("END"), 0);
    // A multiset keeps duplicates, so a message handed to two takers shows. The total of 400 and a
    // count of 1 for each name from p0-0 to p3-99 together rule out lost, doubled and foreign
    // messages.
    std::multiset<std::string> all;
    for (auto& t : takers) {
        auto out = hosttest::Finish(t);
        EXPECT_EQ(out.status, 0);
        for (const std::string& line : hosttest::Lines(out.out))
            all.insert(line);
    }
    EXPECT_EQ(all.size(), 400u);
    for (int p = 0; p < 4; ++p)
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ(all.count("p" + std::to_string(p) + "-" + std::to_string(n)), 1u);
}

TEST(CoreQueues, AHolderKilledWithTheLockDoesNotBlockTheNextPut) {
    CoreEnv env;
    ASSERT_EQ(CoreQueueCreate("SKAgentDocQueue", 0, 0), 0);
    auto holder = hosttest::StartProgram(Bin("vlconsole"), {"hold", "SKAgentDocQueue", "600"});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Killing the holder before it reports "holding" could end it without the lock, and the put
    // below would then prove nothing.
    while (testfiles::ReadFile(holder.out_name).find("holding") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(testfiles::ReadFile(holder.out_name).find("holding"), std::string::npos);
    ::kill(holder.pid, SIGKILL);
    hosttest::Finish(holder);
    Queue q("SKAgentDocQueue");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(q.Put("after"), 0);
    // A put stuck behind the dead process's lock would pass this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(q.Get(), "after");
}

TEST(CoreQueues, TheTaskIdleWakesForAConsoleMessage) {
    CoreEnv env;
    ASSERT_EQ(CoreQueueCreate("MQ$SKDR", 0, 0), 0);
    Queue q("MQ$SKDR");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CoreTaskIdle());  // nothing arrives: about a second
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // Put by another thread of this process: a program started for it could take most of
    // the second to start on a busy machine, and the wait would end by its time instead.
    std::thread poster([&q] {
        // The delay gives the main thread time to enter its idle wait, so the message arrives
        // during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(q.Put("debug rs"), 0);
    });
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CoreTaskIdle());
    // Coming back before 900 ms shows that the message ended the wait; the result is still false,
    // since a message is not a quit request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // The thread uses q by reference and must end before q does.
    poster.join();
    EXPECT_EQ(q.Get(), "debug rs");
}

}  // namespace
