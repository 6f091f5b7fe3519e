// The core's network side: connect scripts run through callbacks, shared pools that grow in place,
// the network-buffer pool with its port blocks, network buffers and machine-wide memory handles,
// and the network region, each with a real second process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::CoreEnv;
using coretest::Helper;

// Polls the child's output file every 10 ms until the text turns up or the time is over. The match
// is a plain substring search, so part of a longer line counts too. It depends on the child
// flushing stdout, as the helper does after "entered"; output to a file is otherwise held back in
// the child's buffer.
bool WaitForLine(const hosttest::Started& s, const std::string& line, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (testfiles::ReadFile(s.out_name).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Gives the path under which Linux shows the pool's shared-memory object, so that a test can see
// whether it still exists. The handle is written as eight hex digits, e.g. 0x1A2B ends the name in
// ".pool.00001a2b". The fixed parts take 37 characters, which leaves 26 for the namespace before
// snprintf would cut the handle.
std::string PoolObject(const CoreEnv& env, uint32_t pool) {
    char name[64];
    std::snprintf(name, sizeof name, "/dev/shm/vorlin-vlcore.%s.pool.%08x", env.ns().c_str(), pool);
    return name;
}

TEST(CoreNetwork, PoolHandlesAreNeverZeroOrAllOnesInTheirLowHalf) {
    CoreEnv env;
    uint32_t handle = 0;
    // The growth step is 0, so these 4 MiB must hold everything: 20000 blocks less the 6667 freed
    // on the way leave 13333 live at the end.
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7001, 0x400000, 0, 0, &handle), 0);
    CorePool* pool = nullptr;
    ASSERT_EQ(CorePoolAttach(&pool, handle), 0);
    std::vector<uint32_t> blocks;
    for (uint32_t i = 0; i < 20000; ++i) {
        uint32_t h = 0;
        // Sizes run from 1 to 61 bytes and start over, so freed blocks are asked for again in many
        // different sizes.
        ASSERT_EQ(CorePoolAlloc(pool, 1 + i % 61, &h), 0) << i;
        ASSERT_NE(h & 0xFFFF, 0u);
        ASSERT_NE(h & 0xFFFF, 0xFFFFu);
        auto* p = static_cast<uint8_t*>(CorePoolBlockPtr(pool, h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(CoreMemCompareFill(p, 1 + i % 61, 0), 0);  // zero-filled, also when reused
        // The block is made dirty on purpose. If its space is handed out again without being
        // cleared, the zero check above fails in a later round.
        std::memset(p, 0xEE, 1 + i % 61);
        // Going from pointer back to handle must give the same value that the allocation returned.
        EXPECT_EQ(CorePoolBlockHandle(pool, p), h);
        blocks.push_back(h);
        if (i % 3 == 0) {
            // Frees an older block while new ones keep coming. For i = 0, 3, 6, 9 the index is 0,
            // 1, 3, 4; it rises with every step, so no block is freed twice.
            CorePoolFree(pool, blocks[i / 2]);
            blocks[i / 2] = 0;
        }
    }
    EXPECT_EQ(CorePoolDamaged(pool), 0);
    // Handles that name no live block give nothing.
    for (uint32_t bad : {0u, 1u, 2u, 0xFFFFu, 0x7FFFFFFFu})
        EXPECT_EQ(CorePoolBlockPtr(pool, bad), nullptr) << bad;
    // A free of a handle that names no block must be reported and not silently accepted.
    EXPECT_EQ(CorePoolFree(pool, 12345), CORE_ERR_BAD_HANDLE);
    CorePoolDetach(pool);
}

TEST(CoreNetwork, APoolGrowsInPlaceAndAnotherProcessSeesTheGrowth) {
    CoreEnv env;
    uint32_t handle = 0;
    // The pool starts with 65536 bytes and may grow in steps of the same size, so the 300000 bytes
    // the helper asks for cannot fit without growth.
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7002, 0x10000, 0x10000, 0, &handle), 0);
    CorePool* pool = nullptr;
    ASSERT_EQ(CorePoolAttach(&pool, handle), 0);
    uint32_t first = 0;
    ASSERT_EQ(CorePoolAlloc(pool, 1000, &first), 0);
    auto* before = static_cast<uint8_t*>(CorePoolBlockPtr(pool, first));
    // The helper prints the first byte it finds in this block, so the pattern shows that both
    // processes look at the same memory.
    std::memset(before, 0x5A, 1000);
    // The other process grows the pool by more than four steps.
    const auto r = hosttest::RunProgram(
        Helper(), {"pool", std::to_string(handle), std::to_string(first), "300000"});
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned byte = 0, grown = 0;
    // The helper prints the byte and then its new block's handle. It prints 999 when it cannot
    // find the first block, a value no byte can have.
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%u %u", &byte, &grown), 2) << r.out;
    EXPECT_EQ(byte, 0x5Au);
    // This attachment was made before the growth and is not renewed, yet it must report the new
    // size.
    EXPECT_GE(CorePoolSize(pool), 300000u);
    // Here the block it made is there, and the first one did not move.
    auto* theirs = static_cast<uint8_t*>(CorePoolBlockPtr(pool, grown));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(CoreMemCompareFill(theirs, 300000, 0x77), 0);
    // Comparing the addresses matters because pointers taken before the growth are still in use,
    // as `before` is on the next line.
    EXPECT_EQ(CorePoolBlockPtr(pool, first), before);
    EXPECT_EQ(CoreMemCompareFill(before, 1000, 0x5A), 0);
    // Without growth the pool says no once it is full.
    uint32_t fixed = 0;
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7003, 0x10000, 0, 0, &fixed), 0);
    CorePool* small = nullptr;
    ASSERT_EQ(CorePoolAttach(&small, fixed), 0);
    uint32_t h = 0;
    // The request is 131072 bytes, twice the whole pool, so it must fail whatever the bookkeeping
    // costs.
    EXPECT_EQ(CorePoolAlloc(small, 0x20000, &h), CORE_ERR_NO_MEMORY);
    EXPECT_EQ(h, 0u);
    // Half the pool is still available afterwards, which shows that the refused request took
    // nothing with it.
    EXPECT_EQ(CorePoolAlloc(small, 0x8000, &h), 0);
    CorePoolDetach(small);
    CorePoolDetach(pool);
}

TEST(CoreNetwork, FreedBlocksOfManySizesAreUsedAgain) {
    CoreEnv env;
    uint32_t handle = 0;
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7007, 0x10000, 0, 0, &handle), 0);
    CorePool* pool = nullptr;
    ASSERT_EQ(CorePoolAttach(&pool, handle), 0);
    // Sixty sizes, more than there are size classes, again and again in a pool that cannot
    // grow: every round fits in what the first one left.
    for (int round = 0; round < 20; ++round) {
        std::vector<uint32_t> blocks;
        // The sizes are 200, 208 and so on up to 672, together 26160 bytes a round. Twenty rounds
        // would need over 520000 bytes, eight times the pool, if freed space were not used again.
        for (uint32_t size = 200; size < 200 + 8 * 60; size += 8) {
            uint32_t h = 0;
            // The round adds 0, 1 or 2 bytes, so a request seldom has exactly the size freed in
            // the round before.
            ASSERT_EQ(CorePoolAlloc(pool, size + static_cast<uint32_t>(round % 3), &h), 0)
                << round << " " << size;
            // The pool may round a block up, so only the lower bound is checked.
            ASSERT_GE(CorePoolBlockSize(pool, h), size);
            blocks.push_back(h);
        }
        for (uint32_t h : blocks)
            CorePoolFree(pool, h);
    }
    // After the last round no block is live, so any count above zero would be a block lost in the
    // bookkeeping.
    EXPECT_EQ(CorePoolInUse(pool), 0u);
    EXPECT_EQ(CorePoolDamaged(pool), 0);
    CorePoolDetach(pool);
}

TEST(CoreNetwork, TheLastDetachRemovesThePoolAndAnAbandonedOneIsMadeAnew) {
    CoreEnv env;
    uint32_t handle = 0;
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7004, 0x10000, 0, 0, &handle), 0);
    CorePool* a = nullptr;
    CorePool* b = nullptr;
    // Both attachments belong to this one process, and each counts on its own: the pool needs two
    // detaches before it goes.
    ASSERT_EQ(CorePoolAttach(&a, handle), 0);
    ASSERT_EQ(CorePoolAttach(&b, handle), 0);
    uint32_t again = 0;
    // The same numbers cannot be used for a second pool while someone is attached to the first.
    EXPECT_EQ(CorePoolCreate(0x9401, 0x7004, 0x10000, 0, 0, &again), CORE_ERR_ALREADY_EXISTS);
    CorePoolDetach(a);
    EXPECT_TRUE(testfiles::Exists(PoolObject(env, handle)));
    CorePoolDetach(b);
    EXPECT_FALSE(testfiles::Exists(PoolObject(env, handle)));
    // Created but never attached: nobody holds it, so it is made again.
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7005, 0x10000, 0, 0, &handle), 0);
    EXPECT_EQ(CorePoolCreate(0x9401, 0x7005, 0x10000, 0, 0, &handle), 0);
    // Nobody attached to this pool, so no last detach will clear it away; it has to be removed by
    // hand.
    CorePoolRemove(handle);
}

TEST(CoreNetwork, ListsLinkBlocksInOrder) {
    CoreEnv env;
    uint32_t handle = 0;
    ASSERT_EQ(CorePoolCreate(0x9401, 0x7006, 0x10000, 0, 0, &handle), 0);
    CorePool* pool = nullptr;
    ASSERT_EQ(CorePoolAttach(&pool, handle), 0);
    uint32_t head_block = 0;
    // The list head is itself a block of the pool, and the links are handles and not pointers.
    ASSERT_EQ(CorePoolAlloc(pool, sizeof(CorePoolList), &head_block), 0);
    auto* head = static_cast<CorePoolList*>(CorePoolBlockPtr(pool, head_block));
    CorePoolListInit(pool, head);
    uint32_t b[4];
    for (auto& h : b) {
        ASSERT_EQ(CorePoolAlloc(pool, 40, &h), 0);
        CorePoolListAppend(pool, head, h);
    }
    // One block is taken from the middle and one from the end. That leaves b[0] and b[2], so the
    // link of b[0] must skip b[1], and `last` must step back from b[3] to b[2].
    CorePoolListRemove(pool, head, b[1]);
    CorePoolListRemove(pool, head, b[3]);
    EXPECT_EQ(head->count, 2u);
    EXPECT_EQ(head->first, b[0]);
    EXPECT_EQ(CorePoolListNext(pool, b[0]), b[2]);
    EXPECT_EQ(CorePoolListNext(pool, b[2]), 0u);
    EXPECT_EQ(head->last, b[2]);
    CorePoolDetach(pool);
}

// Ports are found by their text (the latest registration first); another user's wish for the
// device is kept in the block.
TEST(CoreNetwork, PortsAreFoundByNameAndKeepWishes) {
    CoreEnv env;
    uint32_t old_port = 0, port = 0, other = 0, found = 0;
    ASSERT_EQ(CoreRegisterPort("vlxpc.so", "COM3", 0, 0, 3, 664, 182, 2000, 82, &old_port), 0);
    ASSERT_EQ(CoreRegisterPort("vlxpc.so", "COM4", 0, 0, 4, 664, 182, 2000, 82, &other), 0);
    // COM3 is registered a second time with the same values. Both registrations live side by side
    // under their own handles.
    ASSERT_EQ(CoreRegisterPort("vlxpc.so", "COM3", 0, 0, 3, 664, 182, 2000, 82, &port), 0);
    EXPECT_EQ(CoreFindPort("COM3", &found), 0);
    EXPECT_EQ(found, port);
    EXPECT_EQ(CoreFindPort("COM4", &found), 0);
    EXPECT_EQ(found, other);
    EXPECT_EQ(CoreFindPort("COM5", &found), CORE_ERR_NO_SUCH_PORT);
    // `found` still held COM4's handle from the search before, so this shows that a failed search
    // clears it.
    EXPECT_EQ(found, 0u);
    ASSERT_EQ(CoreUnregisterPort(port), 0);
    EXPECT_EQ(CoreFindPort("COM3", &found), 0);
    // Once the newer registration is gone, the older one of the same name is found again.
    EXPECT_EQ(found, old_port);
    EXPECT_EQ(CorePortInUse(other), 0);
    // The wish makes this port count as in use until it is withdrawn; the other port must not be
    // touched by it.
    EXPECT_EQ(CorePortWant(other, 1), 0);
    EXPECT_NE(CorePortInUse(other), 0);
    EXPECT_EQ(CorePortInUse(old_port), 0);
    EXPECT_EQ(CorePortWant(other, 0), 0);
    EXPECT_EQ(CorePortInUse(other), 0);
    uint32_t watch = 0;
    CoreStopwatchStart(&watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The lower bound lies a little under the 30 ms of sleep to allow for coarse clocks, and the
    // upper one is wide so that a busy machine does not fail the test.
    EXPECT_GE(CoreStopwatchRead(&watch), 25u);
    EXPECT_LT(CoreStopwatchStop(&watch), 5000u);
    // Stopping also sets the caller's variable back to zero.
    EXPECT_EQ(watch, 0u);
    CoreUnregisterPort(old_port);
    CoreUnregisterPort(other);
}

TEST(CoreNetwork, PortBlocksBuffersAndSharedHandlesServeEveryProcess) {
    CoreEnv env;
    uint32_t port = 0;
    ASSERT_EQ(CoreRegisterPort("/x/vlxpc.so", "COM7", 1, 2, 7, 664, 182, 2000, 82, &port), 0);
    ASSERT_NE(port & 0xFFFF, 0u);
    const uint8_t* block = CorePortBlock(port);
    ASSERT_NE(block, nullptr);
    uint16_t number = 0;
    // The block is plain bytes, so the field is copied out; a cast to a 16-bit pointer would
    // assume an alignment nothing here promises.
    std::memcpy(&number, block + CORE_PORT_NUMBER, 2);
    EXPECT_EQ(number, 7);
    char name[32];
    EXPECT_EQ(CorePortName(port, name), 0);
    EXPECT_STREQ(name, "COM7");
    uint32_t netbfr = 0;
    ASSERT_EQ(CoreNetbfrAlloc(port, 640, 640, &netbfr), 0);
    uint8_t* payload = CoreNetbfrData(netbfr);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(CoreMemCompareFill(payload, 640, 0), 0);
    // The helper gets only the handle's number and writes "hello" with its terminating zero. The
    // pointer taken above must show the text without being fetched again.
    auto r = hosttest::RunProgram(Helper(), {"netbfr", std::to_string(netbfr), "hello"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_STREQ(reinterpret_cast<char*>(payload), "hello");
    // The data block is the buffer's machine-wide handle, with the driver's header first.
    uint32_t data = 0;
    std::memcpy(&data, CoreNetbfrBlock(netbfr) + 0x2A, 4);
    // 82 is the last value given when the port was registered, and 640 the size asked for, so the
    // data block measures 722 bytes.
    EXPECT_EQ(CoreHandleSize(data), 82u + 640u);

    CoreHandle shared = 0;
    ASSERT_EQ(CoreHandleAllocShared(0xD402, 100, &shared), 0);
    EXPECT_EQ(CoreHandleType(shared), 0xD402);
    r = hosttest::RunProgram(Helper(), {"shared", std::to_string(shared), "from there"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto* text = static_cast<char*>(CoreHandleLock(shared));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "from there");
    CoreHandleUnlock(shared);
    ASSERT_EQ(CoreHandleRealloc(shared, 3000), 0);
    // The block may have moved, so the old pointer is no longer good and the handle must be locked
    // again.
    text = static_cast<char*>(CoreHandleLock(shared));
    EXPECT_STREQ(text, "from there");  // kept across the move
    CoreHandleUnlock(shared);
    // A refused growth must leave the handle valid: the free on the next line still succeeds.
    EXPECT_EQ(CoreHandleRealloc(shared, 70000), CORE_ERR_CANNOT_GROW);
    EXPECT_EQ(CoreHandleFree(shared), 0);
    // After the free the number names nothing: a lock gives null and a second free is an error.
    EXPECT_EQ(CoreHandleLock(shared), nullptr);
    EXPECT_EQ(CoreHandleFree(shared), CORE_ERR_BAD_HANDLE);

    // The buffer is freed while its port is still registered; after that, the port's handle no
    // longer works for a lookup, a second removal or a new buffer.
    EXPECT_EQ(CoreNetbfrFree(netbfr), 0);
    EXPECT_EQ(CoreNetbfrData(netbfr), nullptr);
    EXPECT_EQ(CoreUnregisterPort(port), 0);
    EXPECT_EQ(CorePortBlock(port), nullptr);
    EXPECT_EQ(CoreUnregisterPort(port), CORE_ERR_NO_SUCH_PORT);
    EXPECT_EQ(CoreNetbfrAlloc(port, 10, 10, &netbfr), CORE_ERR_NO_SUCH_PORT);
}

TEST(CoreNetwork, TheRegionNestsAndAHolderThatDiedIsTakenOver) {
    CoreEnv env;
    ASSERT_EQ(CoreNetEnter(), 0);
    ASSERT_EQ(CoreNetEnter(), 0);  // recursive in the thread
    EXPECT_EQ(CoreNetLeave(), 0);
    EXPECT_EQ(CoreNetLeave(), 0);
    auto holder = hosttest::StartProgram(Helper(), {"netenter"});
    // The kill must wait for this line. Sent earlier, it could hit the helper before it entered,
    // and the test would pass without any takeover.
    ASSERT_TRUE(WaitForLine(holder, "entered"));
    ::kill(holder.pid, SIGKILL);
    hosttest::Finish(holder);
    // SIGKILL gives the holder no chance to leave, so entering succeeds only if the core notices
    // that the holder is dead.
    EXPECT_EQ(CoreNetEnter(), 0);
    EXPECT_EQ(CoreNetLeave(), 0);
}

}  // namespace

namespace {

// The far side of a connect script: what it wrote, what it will read, the escapes it ran.
struct Line {
    // `in` is what the core will read, `out` collects what it wrote, and `escapes` holds each
    // function number followed by a space, in the order of the calls.
    std::string in, out, escapes;
    // The answer to escape 13; a test sets it to let a waiting script go on.
    bool carrier = false;
    size_t write_room = 1000;  // bytes a write takes
    // The lambdas capture nothing, so that they convert to plain function pointers, and they find
    // their object through `context`. The Line must therefore stay in place and outlive every run
    // that uses the callbacks.
    CoreScriptCallbacks Callbacks() {
        CoreScriptCallbacks cb{};
        cb.version = 1;
        cb.context = this;
        cb.read = [](void* c, uint8_t* buffer, uint16_t count) -> uint16_t {
            auto* l = static_cast<Line*>(c);
            // Hands over at most what was asked for and removes it from `in`, so an empty line
            // reads as 0 bytes. The result is bounded by a 16-bit count, so the cast loses
            // nothing.
            const size_t n = std::min<size_t>(count, l->in.size());
            std::memcpy(buffer, l->in.data(), n);
            l->in.erase(0, n);
            return static_cast<uint16_t>(n);
        };
        cb.write = [](void* c, const uint8_t* buffer, uint16_t count) -> uint16_t {
            auto* l = static_cast<Line*>(c);
            // May take less than offered, which makes the core keep the rest and offer it again on
            // a later step.
            const size_t n = std::min<size_t>(count, l->write_room);
            l->out.append(reinterpret_cast<const char*>(buffer), n);
            return static_cast<uint16_t>(n);
        };
        cb.escape = [](void* c, uint16_t function) -> uint16_t {
            auto* l = static_cast<Line*>(c);
            l->escapes += std::to_string(function) + " ";
            return function == 13 ? (l->carrier ? 1 : 0) : 1;
        };
        return cb;
    }
};

TEST(CoreScripts, AScriptRunsStepByStepThroughTheCallbacks) {
    CoreEnv env;
    testfiles::WriteFile(env.File("dial.scr"),
                         "# dial the number given\n"
                         "send ATDT$ARGS\\r\n"
                         "\n"
                         "expect CONNECT 5\n"
                         "dtr off\n"
                         "dtr on\n"
                         "break\n"
                         "wait-carrier 5\n"
                         "send hello from $PORT\\n\n"
                         "exit 0\n");
    CoreHandle script = 0;
    ASSERT_EQ(CoreScriptLoad(env.File("dial.scr").c_str(), "5552", &script, 1, "COM3"), 0);
    Line line;
    line.write_room = 3;  // a full line takes the text over several steps
    // The callbacks point at `line` itself, so changes to its fields between the runs take effect
    // at once.
    const CoreScriptCallbacks cb = line.Callbacks();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 0);
        line.write_room = 3;
    }
    // $ARGS became 5552 and \r a carriage return. These 9 bytes need three writes of 3, and the
    // steps left over must not send anything twice.
    EXPECT_EQ(line.out, "ATDT5552\r");
    // The modem's echo comes first and CONNECT is split over two reads, so the script must skip
    // the echo and remember "CONN" until "ECT" follows.
    line.in = "ATDT5552\r\r\nCONN";
    EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 0);
    line.in = "ECT 19200\r\n";
    line.write_room = 1000;
    EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 0);  // in the break
    // One run went through "dtr off" (9), "dtr on" (8) and the start of the break (29), and then
    // stopped there without blocking.
    EXPECT_EQ(line.escapes, "9 8 29 ");
    // Long enough for the break to be over, so that the next run ends it (30) and asks for the
    // carrier (13).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 0);  // waiting for the carrier
    EXPECT_EQ(line.escapes, "9 8 29 30 13 ");
    line.carrier = true;
    // With the carrier there, the same run sends the last line and reaches "exit 0"; 1 means
    // finished, while 0 meant to call again.
    EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 1);
    EXPECT_EQ(line.out, "ATDT5552\rhello from COM3\n");
    EXPECT_EQ(CoreScriptRun(script, 0, 0, &cb), 1);  // finished stays finished
    EXPECT_EQ(CoreScriptFree(script), 0);
}

TEST(CoreScripts, FailuresTimeOutsAndBadScripts) {
    CoreEnv env;
    const struct {
        const char* text;
        CoreStatus load;
    } bad[] = {
        {"dial 5552\n", CORE_ERR_SCRIPT_SYNTAX}, {"expect CONNECT\n", CORE_ERR_SCRIPT_SYNTAX},
        {"expect 5\n", CORE_ERR_SCRIPT_SYNTAX},  {"dtr maybe\n", CORE_ERR_SCRIPT_SYNTAX},
        {"exit -1\n", CORE_ERR_SCRIPT_SYNTAX},   {"wait-carrier\n", CORE_ERR_SCRIPT_SYNTAX}};
    // Each text has an unknown command or a missing or wrong argument. They must be refused while
    // loading, with no handle given out, and not only when the script runs.
    for (const auto& c : bad) {
        testfiles::WriteFile(env.File("bad.scr"), c.text);
        CoreHandle h = 0;
        EXPECT_EQ(CoreScriptLoad(env.File("bad.scr").c_str(), nullptr, &h, 1, nullptr), c.load)
            << c.text;
        EXPECT_EQ(h, 0u);
    }
    CoreHandle h = 0;
    EXPECT_EQ(CoreScriptLoad(env.File("missing.scr").c_str(), nullptr, &h, 1, nullptr),
              CORE_ERR_NO_SUCH_FILE);
    Line line;
    const CoreScriptCallbacks cb = line.Callbacks();
    testfiles::WriteFile(env.File("t.scr"), "expect OK 1\n");
    ASSERT_EQ(CoreScriptLoad(env.File("t.scr").c_str(), nullptr, &h, 1, nullptr), 0);
    EXPECT_EQ(CoreScriptRun(h, 0, 0, &cb), 0);
    // Just over the one second that "expect OK 1" allows. The far side sends nothing, so the next
    // run has to report the timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(CoreScriptRun(h, 0, 0, &cb), CORE_ERR_SCRIPT_TIMEOUT);
    CoreScriptFree(h);
    testfiles::WriteFile(env.File("e.scr"), "exit 3\n");
    ASSERT_EQ(CoreScriptLoad(env.File("e.scr").c_str(), nullptr, &h, 1, nullptr), 0);
    EXPECT_EQ(CoreScriptRun(h, 1, 0, &cb), CORE_ERR_SCRIPT);  // aborted
    // The abort is not passed this time, and the script still reports the failure.
    EXPECT_EQ(CoreScriptRun(h, 0, 0, &cb), CORE_ERR_SCRIPT);
    CoreScriptFree(h);
    EXPECT_EQ(CoreScriptFree(h), CORE_ERR_BAD_HANDLE);
}

}  // namespace

namespace {

// Does nothing when called; the test only compares its address with what CoreProgramText returns.
void Shown(const char*, uint16_t) {}

TEST(CoreNetwork, SessionRecordsOfThePortsAndTheirHandOver) {
    CoreEnv env;
    uint32_t port = 0, other = 0;
    ASSERT_EQ(CoreRegisterPort("vlxpc.so", "COM3", 0, 0, 3, 664, 182, 2000, 82, &port), 0);
    ASSERT_EQ(CoreRegisterPort("vlxpc.so", "COM4", 0, 0, 4, 664, 182, 2000, 82, &other), 0);
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(CoreSessionAlloc(port, 5, &a), 0);
    ASSERT_EQ(CoreSessionAlloc(port, 0xFFFF, &b), 0);
    ASSERT_EQ(CoreSessionAlloc(other, 5, &c), 0);
    uint32_t id[3];
    // The ids are kept from before the hand-over, because the records exchange them later and the
    // checks still need the old values.
    for (int i = 0; i < 3; ++i)
        std::memcpy(&id[i], CoreSessionBlock(i == 0 ? a : i == 1 ? b : c) + CORE_SESSION_ID, 4);
    EXPECT_EQ(id[0] >> 16, 3u);  // the port number, then a number of the port
    EXPECT_EQ(id[2] >> 16, 4u);
    EXPECT_NE(id[0], id[1]);
    uint32_t found = 0;
    ASSERT_EQ(CoreFindSession(id[2], &found), 0);
    EXPECT_EQ(found, c);
    // Zero starts the walk and zero ends it. Only the records of the given port appear, so `c` of
    // the other port is not among them.
    EXPECT_EQ(CoreSessionNext(port, 0), a);
    EXPECT_EQ(CoreSessionNext(port, a), b);
    EXPECT_EQ(CoreSessionNext(port, b), 0u);
    // The hand-over exchanges the ids: the user's id names the incoming record.
    ASSERT_EQ(CoreAttachSession(a, b), 0);
    ASSERT_EQ(CoreFindSession(id[0], &found), 0);
    // The exchange leaves id[0] on `b` and id[1] on `a`. That is why freeing `a` below makes id[1]
    // unknown while id[0] still works.
    EXPECT_EQ(found, b);
    EXPECT_EQ(CoreSessionFree(other, a), CORE_ERR_BAD_HANDLE);  // not that port's record
    EXPECT_EQ(CoreSessionFree(port, a), 0);
    EXPECT_EQ(CoreFindSession(id[1], &found), CORE_ERR_BAD_HANDLE);
    EXPECT_EQ(CoreSessionBlock(a), nullptr);
    EXPECT_EQ(CoreSessionSetType(id[0]), 0);
    // The holder is the process that made the record, and goes with the id on a hand-over;
    // buffers keep the process that allocated them.
    const auto self = static_cast<uint32_t>(::getpid());
    EXPECT_EQ(CoreSessionProcess(b), self);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // A forked child allocates under its own process id in the shared pools. Its local variables
    // are not shared with the parent, so the two handles come back through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        uint32_t made[2] = {};
        CoreSessionAlloc(port, 7, &made[0]);
        CoreNetbfrAlloc(port, 16, 16, &made[1]);
        ::_exit(::write(pipe_fds[1], made, sizeof made) == sizeof made ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    uint32_t made[2] = {};
    // Eight bytes are written to the pipe in one piece, so a single read gets both handles.
    ASSERT_EQ(::read(pipe_fds[0], made, sizeof made), static_cast<ssize_t>(sizeof made));
    ::waitpid(child, nullptr, 0);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    // The child has already ended here, but its record and buffer remain and still name it as
    // holder.
    EXPECT_EQ(CoreSessionProcess(made[0]), static_cast<uint32_t>(child));
    EXPECT_EQ(CoreNetbfrProcess(made[1]), static_cast<uint32_t>(child));
    ASSERT_EQ(CoreAttachSession(made[0], b), 0);
    EXPECT_EQ(CoreSessionProcess(b), static_cast<uint32_t>(child));
    // The holders changed places: `b` now belongs to the child, and the child's old record to this
    // process.
    EXPECT_EQ(CoreSessionProcess(made[0]), self);
    EXPECT_EQ(CoreSessionProcess(0x12345), 0u);
    // The buffer and record outlived the child that made them, so this process frees them.
    CoreNetbfrFree(made[1]);
    CoreSessionFree(port, made[0]);
    // The signal routine a host registers is what drivers get.
    EXPECT_EQ(CoreProgramText(3), nullptr);
    CoreSetSignalRoutine(Shown);
    EXPECT_EQ(CoreProgramText(3), reinterpret_cast<void*>(&Shown));
    EXPECT_EQ(CoreProgramText(2), nullptr);
    // The routine is registered for the whole process, so it is taken back before other tests run.
    CoreSetSignalRoutine(nullptr);
    CoreUnregisterPort(port);
    CoreUnregisterPort(other);
}

TEST(CoreNetwork, TheServerRecordOfAName) {
    CoreEnv env;
    uint8_t record[CORE_NAME_RECORD_SIZE];
    // No server has been registered yet, so there is no directory to search; that is a different
    // error from a name that is not in it.
    EXPECT_EQ(CoreNameLookup(nullptr, nullptr, "SrvB", record, sizeof record),
              CORE_ERR_NO_DIRECTORY);
    const std::string vldb = coretest::Bin("vldb");
    ASSERT_EQ(hosttest::RunProgram(vldb, {"server", "--name", "CN=SrvB/O=Acme"}).status, 0);
    ASSERT_EQ(hosttest::RunProgram(vldb, {"server", "--name", "CN=Twin/O=One"}).status, 0);
    // Both servers have the common name Twin and differ only in the organization, so the short
    // name fits two entries.
    ASSERT_EQ(hosttest::RunProgram(vldb, {"server", "--name", "CN=Twin/O=Two"}).status, 0);
    ASSERT_EQ(CoreNameLookup(nullptr, nullptr, "SrvB", record, sizeof record), 0);
    uint16_t flags = 0, length = 0;
    // The record starts with 16 bits of flags and 16 bits of length; the full name follows at
    // CORE_NAME_RECORD_TEXT and ends with a zero.
    std::memcpy(&flags, record, 2);
    std::memcpy(&length, record + 2, 2);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + CORE_NAME_RECORD_TEXT),
              "CN=SrvB/O=Acme");
    // "CN=SrvB/O=Acme" has 14 characters, so the length leaves out the terminating zero.
    EXPECT_EQ(length, 14);
    ASSERT_EQ(CoreNameLookup(nullptr, nullptr, "Twin", record, sizeof record), 0);
    std::memcpy(&flags, record, 2);
    // An ambiguous name still counts as found, with status 0. A caller has to look at the flags to
    // notice that more than one server matched.
    EXPECT_EQ(flags, CORE_NAME_AMBIGUOUS);
    EXPECT_EQ(CoreNameLookup(nullptr, nullptr, "Nobody", record, sizeof record),
              CORE_ERR_NAME_NOT_FOUND);
    // The name exists, but 10 bytes cannot hold the record, so the call is refused.
    EXPECT_EQ(CoreNameLookup(nullptr, nullptr, "SrvB", record, 10), CORE_ERR_BAD_ARGUMENT);
}

}  // namespace
