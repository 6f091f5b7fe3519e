// Byte queues: the block and its spill file, get, pop and unget, the one open spill file, and
// random sequences on several queues against an in-memory model.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "memory_internal.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunFilter;
using testfilter::RunInside;
using testfilter::RunSpec;
using testfilter::TempDir;

// The count includes ".", ".." and the descriptor that opendir itself holds. That surplus is the
// same on each call, so only differences between two results mean anything; -1 says the directory
// could not be read.
int OpenDescriptors() {
    int n = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (::readdir(dir) != nullptr)
        ++n;
    ::closedir(dir);
    return n;
}

// The spill files in dir.
std::vector<std::string> Spills(const TempDir& dir) {
    std::vector<std::string> spills;
    for (const std::string& name : dir.List()) {
        // The name has 12 characters: "PX", six that may be anything, and ".TMP" from index 8. The
        // length is tested first, so substr(8) cannot run past the end of a short name.
        if (name.size() == 12 && name.rfind("PX", 0) == 0 && name.substr(8) == ".TMP") {
            spills.push_back(dir.File(name));
        }
    }
    return spills;
}

// Runs body in a run whose intermediate file lives in dir, so spill files go there too.
int InDir(const TempDir& dir, std::function<void()> body) {
    RunSpec spec;
    spec.first = dir.File("q.int");
    spec.second = dir.File("q.out");
    spec.options = {"/DT"};
    return RunFilter(spec, [&](int, char**) {
        // The body returns void because the ASSERT_ macros need that. A failed one leaves only the
        // body, and the run still ends through the return below.
        body();
        return 0;
    });
}

// The values run from 0 to 250. As 251 does not divide 500, a half-block put in the wrong place
// shows: byte 1 is 1, but byte 501 is 250.
uint8_t ByteNo(int i) {
    return static_cast<uint8_t>(i % 251);
}

TEST(Queue, SpillingAndReadingBack) {
    TempDir dir;
    InDir(dir, [&] {
        // The half-block is 500 bytes. The block takes 999 bytes before anything has to leave
        // memory, so the 1000th put is the first to spill.
        int q = pvx::QueueNew(1000);
        ASSERT_GE(q, 0);
        for (int i = 1; i <= 999; ++i)
            pvx::QueuePut(ByteNo(i), q);
        EXPECT_TRUE(Spills(dir).empty());
        // The 1000th put writes the 500th to 999th bytes as the file's first half-block.
        pvx::QueuePut(ByteNo(1000), q);
        std::vector<std::string> spills = Spills(dir);
        // Fatal, because spills[0] is read below.
        ASSERT_EQ(spills.size(), 1u);
        std::string expected;
        for (int i = 500; i <= 999; ++i)
            expected += static_cast<char>(ByteNo(i));
        EXPECT_EQ(ReadFile(spills[0]), expected);
        // The length adds up all places: 499 bytes at the front in memory, 500 in the file and 1
        // newly put.
        EXPECT_EQ(pvx::QueueLength(q), 1000);
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(pvx::QueueGet(q), ByteNo(i));
        EXPECT_EQ(pvx::QueueLength(q), 990);
        // Ten bytes are already gone, so these 489 gets use up the 499 that stayed in memory. The
        // next get has to turn to the file.
        for (int i = 11; i <= 499; ++i)
            ASSERT_EQ(pvx::QueueGet(q), ByteNo(i));
        // The half-block comes back, and with it the file goes.
        EXPECT_EQ(pvx::QueueGet(q), ByteNo(500));
        EXPECT_TRUE(Spills(dir).empty());
        for (int i = 501; i <= 1000; ++i)
            ASSERT_EQ(pvx::QueueGet(q), ByteNo(i));
        // Asked twice: a get on an empty queue must not disturb its counters, which the length of
        // 0 then confirms.
        EXPECT_EQ(pvx::QueueGet(q), -1);
        EXPECT_EQ(pvx::QueueGet(q), -1);
        EXPECT_EQ(pvx::QueueLength(q), 0);
        // Empty and reusable: it fills and spills like a fresh queue.
        for (int i = 1; i <= 1000; ++i)
            pvx::QueuePut(ByteNo(i), q);
        EXPECT_EQ(Spills(dir).size(), 1u);
        // Freed while half a block is still on disk, so it is QueueFree that has to delete the
        // file.
        pvx::QueueFree(q);
        EXPECT_TRUE(Spills(dir).empty());
    });
}

TEST(Queue, PopTakesBackNewestFirstThroughTheSpillFile) {
    TempDir dir;
    InDir(dir, [&] {
        int q = pvx::QueueNew(1000);
        // Leaves the spilled half-block in the middle of the queue: 1 to 499 in front, 500 to 999
        // in the file, and 1000 alone in the window where puts land.
        for (int i = 1; i <= 1000; ++i)
            pvx::QueuePut(ByteNo(i), q);
        EXPECT_EQ(pvx::QueuePop(q), ByteNo(1000));
        // The window was emptied: the last spilled half-block came back and the file went.
        EXPECT_TRUE(Spills(dir).empty());
        EXPECT_EQ(pvx::QueuePop(q), ByteNo(999));
        uint8_t newest[3];
        // The array is filled in the order of popping, so index 0 holds the newest byte: 998, 997,
        // 996.
        pvx::QueuePopBytes(q, newest, 3);
        EXPECT_EQ(newest[0], ByteNo(998));
        EXPECT_EQ(newest[2], ByteNo(996));
        EXPECT_EQ(pvx::QueueGet(q), ByteNo(1));
        // Five pops and one get leave 1000 - 6 = 994 bytes, numbers 2 to 995.
        EXPECT_EQ(pvx::QueueLength(q), 994);
        // Runs down over what is left: i = 2 expects byte 995 and i = 995 expects byte 2, the
        // oldest one still there.
        for (int i = 2; i <= 995; ++i)
            ASSERT_EQ(pvx::QueuePop(q), ByteNo(997 - i));
        EXPECT_EQ(pvx::QueuePop(q), -1);
        EXPECT_EQ(pvx::QueueGet(q), -1);
    });
}

TEST(Queue, UngetGivesBytesBackInFront) {
    RunInside([](int, char**) {
        int q = pvx::QueueNew(64);
        for (int b : {int{'a'}, int{'b'}, int{'c'}})
            pvx::QueuePut(b, q);
        EXPECT_EQ(pvx::QueueGet(q), 'a');
        // A byte was got before, so the one given back goes in front of 'b' and is read again
        // first.
        pvx::QueueUnget('a', q);
        EXPECT_EQ(pvx::QueueGet(q), 'a');
        EXPECT_EQ(pvx::QueueGet(q), 'b');
        // Given back while nothing has been got: newest first, through the unget queue.
        int r = pvx::QueueNew(64);
        pvx::QueuePut('x', r);
        pvx::QueueUnget('p', r);
        // The reading order is now q, p, x. Gets take from the left and pops from the right, so a
        // pop that has used up the queue proper goes on into the bytes given back.
        pvx::QueueUnget('q', r);
        EXPECT_EQ(pvx::QueueLength(r), 1);  // bytes in the unget queue are not counted
        EXPECT_EQ(pvx::QueuePop(r), 'x');
        EXPECT_EQ(pvx::QueuePop(r), 'p');  // the last in reading order
        EXPECT_EQ(pvx::QueueGet(r), 'q');
        EXPECT_EQ(pvx::QueueGet(r), -1);
        pvx::QueueFreeAll();
        return 0;
    });
}

TEST(Queue, NumbersAreLimitedAndReused) {
    RunInside([](int, char**) {
        std::vector<int> numbers;
        numbers.reserve(pvx::kMaxQueues);
        for (int i = 0; i < pvx::kMaxQueues; ++i)
            numbers.push_back(pvx::QueueNew(16));
        // Numbers are handed out from 0 upward without gaps, and the lowest free one is taken
        // again first. The checks below rely on that order.
        for (int i = 0; i < pvx::kMaxQueues; ++i)
            EXPECT_EQ(numbers[static_cast<size_t>(i)], i);
        EXPECT_EQ(pvx::QueueNew(16), -1);
        pvx::QueueFree(123);
        EXPECT_EQ(pvx::QueueNew(16), 123);
        // Everything but 7 is free now, so the next two queues get 0 and 1 although higher numbers
        // were in use a moment ago.
        pvx::QueueFreeAllExcept(7);
        EXPECT_EQ(pvx::QueueNew(16), 0);
        EXPECT_EQ(pvx::QueueNew(16), 1);
        pvx::QueueFreeAll();
        EXPECT_EQ(pvx::QueueNew(16), 0);
        return 0;
    });
}

TEST(Queue, FreeingAllButOneKeepsItsBytesGivenBack) {
    RunInside([](int, char**) {
        int q = pvx::QueueNew(16);
        pvx::QueuePut('a', q);
        pvx::QueueUnget('u', q);  // nothing got yet: held in an unget queue of its own
        // Has to spare the unget queue along with q itself; otherwise 'u' would be lost although
        // its owner lives on.
        pvx::QueueFreeAllExcept(q);
        // A new queue must not take over the kept queue's unget queue.
        int other = pvx::QueueNew(16);
        pvx::QueuePut('z', other);
        EXPECT_EQ(pvx::QueueGet(q), 'u');
        EXPECT_EQ(pvx::QueueGet(q), 'a');
        EXPECT_EQ(pvx::QueueGet(q), -1);
        EXPECT_EQ(pvx::QueueGet(other), 'z');
        return 0;
    });
}

TEST(Queue, QueuesSpillingAlternatelyKeepOneFileOpen) {
    TempDir dir;
    InDir(dir, [&] {
        // Taken before either queue exists, so that each descriptor above it belongs to a spill
        // file.
        int base = OpenDescriptors();
        int a = pvx::QueueNew(100);
        int b = pvx::QueueNew(100);
        int most = 0;
        for (int i = 0; i < 2000; ++i) {
            pvx::QueuePut(ByteNo(i), a);
            // The shift by 7 makes the two sequences differ at each position, so bytes read from
            // the other queue's file are noticed.
            pvx::QueuePut(ByteNo(i + 7), b);
            most = std::max(most, OpenDescriptors() - base);
        }
        // Two files exist on disk while at most one of them is open: whichever queue needs its
        // file next takes over the single open descriptor.
        EXPECT_EQ(Spills(dir).size(), 2u);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(pvx::QueueGet(a), ByteNo(i));
            ASSERT_EQ(pvx::QueueGet(b), ByteNo(i + 7));
            most = std::max(most, OpenDescriptors() - base);
        }
        // Equality checks both directions: 2 would mean that both files were open at once, 0 that
        // the spilling was never seen.
        EXPECT_EQ(most, 1);
        EXPECT_TRUE(Spills(dir).empty());
        EXPECT_EQ(OpenDescriptors(), base);
    });
}

TEST(Queue, FreeingAQueueClosesTheOpenSpillFileOfAnother) {
    TempDir dir;
    InDir(dir, [&] {
        int base = OpenDescriptors();
        int a = pvx::QueueNew(100);
        int b = pvx::QueueNew(100);
        // b spills first and a second, because the test needs the file of the queue that is not
        // freed to be the open one.
        for (int i = 0; i < 500; ++i)
            pvx::QueuePut(ByteNo(i), b);
        for (int i = 0; i < 500; ++i)
            pvx::QueuePut(ByteNo(i), a);  // a's file is the open one
        EXPECT_EQ(OpenDescriptors(), base + 1);
        // The descriptor count drops back to base although the open file is a's. Only b's file is
        // deleted; a's stays on disk with its bytes.
        pvx::QueueFree(b);
        EXPECT_EQ(OpenDescriptors(), base);
        EXPECT_EQ(Spills(dir).size(), 1u);
        // a reopens its file by name and reads on.
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(pvx::QueueGet(a), ByteNo(i));
        EXPECT_EQ(pvx::QueueGet(a), -1);
        EXPECT_TRUE(Spills(dir).empty());
        EXPECT_EQ(OpenDescriptors(), base);
    });
}

TEST(Queue, ASpillFileThatCannotBeCreatedEndsTheRunWith3) {
    // RunInside's intermediate lives in a directory that does not exist.
    EXPECT_EQ(RunInside([](int, char**) {
                  // A block of 100 takes 99 bytes, so the 100th put tries to create the file. The
                  // run ends inside that put, and the lines after the loop are not reached.
                  int q = pvx::QueueNew(100);
                  for (int i = 0; i < 100; ++i)
                      pvx::QueuePut('x', q);
                  ADD_FAILURE() << "the spill went nowhere";
                  return 0;
              }),
              3);
}

// A host serving real files, whose writes can be made to fail.
bool g_write_fault = false;
int g_write_result = 0;  // with a fault: what every write reports (-1, 0, or a part)

// Mode 1 reads an existing file, mode 2 creates or empties one, and other modes open for reading
// and writing with the contents kept. The third argument is ignored.
intptr_t HostOpen(const char* name, int32_t mode, int32_t) {
    int flags = mode == 1 ? O_RDONLY : mode == 2 ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR | O_CREAT;
    int fd = ::open(name, flags | O_CLOEXEC, 0600);
    // The handle is the descriptor plus one, so descriptor 0 becomes 1 and zero is not given out
    // as a handle. The other callbacks that take a handle subtract one again.
    return fd < 0 ? -1 : fd + 1;
}
int32_t HostRead(intptr_t h, void* buffer, int32_t count) {
    return static_cast<int32_t>(
        ::read(static_cast<int>(h - 1), buffer, static_cast<size_t>(count)));
}
int32_t HostWrite(intptr_t h, const void* buffer, int32_t count) {
    if (!g_write_fault) {
        return static_cast<int32_t>(
            ::write(static_cast<int>(h - 1), buffer, static_cast<size_t>(count)));
    }
    // For a partial result the stated number of bytes really goes to the file, so the file and the
    // answer agree. The result must not exceed count: 20 fits the half-block of 50 written here.
    // The "!" keeps compilers from warning about the unused result.
    if (g_write_result > 0)
        (void)!::write(static_cast<int>(h - 1), buffer, static_cast<size_t>(g_write_result));
    return g_write_result;
}
int32_t HostClose(intptr_t h) {
    return ::close(static_cast<int>(h - 1));
}
// Passes origin to lseek as it comes, which needs the caller's numbers to match SEEK_SET, SEEK_CUR
// and SEEK_END.
int32_t HostSeek(intptr_t h, int32_t offset, int32_t origin) {
    return static_cast<int32_t>(::lseek(static_cast<int>(h - 1), offset, origin));
}
int32_t HostDelete(const char* name) {
    return ::unlink(name);
}
// A file that is absent and one that is empty both give 0; HostExists tells them apart.
int32_t HostSize(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 ? static_cast<int32_t>(st.st_size) : 0;
}
// Zero means that the file is there and 1 that it is not, the reverse of a truth value.
int32_t HostExists(const char* name, int32_t) {
    struct stat st {};
    return ::stat(name, &st) == 0 ? 0 : 1;
}

// The casts hide the signatures from the compiler, so a wrong order or parameter list would still
// build. The table is passed as a bare pointer without a length and closes with a null entry.
const PvxCallback kHost[] = {reinterpret_cast<PvxCallback>(&HostOpen),
                             reinterpret_cast<PvxCallback>(&HostRead),
                             reinterpret_cast<PvxCallback>(&HostWrite),
                             reinterpret_cast<PvxCallback>(&HostClose),
                             reinterpret_cast<PvxCallback>(&HostSeek),
                             reinterpret_cast<PvxCallback>(&HostDelete),
                             reinterpret_cast<PvxCallback>(&HostSize),
                             reinterpret_cast<PvxCallback>(&HostExists),
                             nullptr};

TEST(Queue, FailedSpillWritesEndTheRun) {
    // A write that reports an error ends the run with 4; one that reports too few bytes, none or
    // 20 of 50, ends it with 10.
    struct Case {
        int write_result;
        int exit_code;
    } cases[] = {
        {-1, 4}, {0, 10}, {20, 10},  // part of the half-block: the rest would be lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write_result);
        TempDir dir;
        RunSpec spec;
        spec.first = dir.File("q.int");
        spec.second = dir.File("q.out");
        spec.callbacks = kHost;
        g_write_fault = true;
        g_write_result = c.write_result;
        int result = RunFilter(spec, [](int, char**) {
            int q = pvx::QueueNew(100);
            for (int i = 0; i < 100; ++i)
                pvx::QueuePut('x', q);
            return 0;
        });
        g_write_fault = false;
        EXPECT_EQ(result, c.exit_code);
        EXPECT_TRUE(Spills(dir).empty());  // the run's end removed the spill file
    }
}

TEST(Queue, TheBlockShrinksWhenMemoryIsShort) {
    TempDir dir;
    InDir(dir, [&] {
        // Refuses requests above 500 bytes, so QueueNew has to try smaller blocks, 128 bytes less
        // each time, until one fits.
        auto old = pvx::detail::SetMemAllocGate([](size_t size) { return size <= 500; });
        int q = pvx::QueueNew(1000);  // 1000, 872, 744, 616, then 488 bytes: half 244
        // Put back before the first check, since a failed ASSERT leaves the body and would
        // otherwise leave the gate in place for later tests.
        pvx::detail::SetMemAllocGate(old);
        ASSERT_GE(q, 0);
        // The same rule as for a full-sized block: 488 bytes take 487 puts, and the next one
        // writes half of 488, which is 244.
        for (int i = 1; i <= 487; ++i)
            pvx::QueuePut('x', q);
        EXPECT_TRUE(Spills(dir).empty());
        pvx::QueuePut('x', q);
        EXPECT_EQ(Spills(dir).size(), 1u);
        EXPECT_EQ(ReadFile(Spills(dir)[0]).size(), 244u);

        // With each size refused, QueueNew reports -1 and the run goes on, unlike a spill that
        // fails.
        old = pvx::detail::SetMemAllocGate([](size_t) { return false; });
        EXPECT_EQ(pvx::QueueNew(1000), -1);
        pvx::detail::SetMemAllocGate(old);
    });
}

// Random put, get, pop and unget sequences on several queues at once, used alternately,
// against std::deque. Sizes from the smallest block up, so that queues spill and read back
// all the time; with ungets the unget queues spill too.
void RunModel(bool with_unget, uint32_t seed) {
    TempDir dir;
    InDir(dir, [&] {
        const int sizes[] = {2, 3, 7, 16, 130, 1000};
        // Pairs a queue number with the bytes it should hold, front first. The size only scales
        // the length of the bursts.
        struct Modelled {
            int q;
            int size;
            std::deque<int> bytes;
        };
        std::vector<Modelled> queues;
        for (int size : sizes)
            queues.push_back({pvx::QueueNew(size), size, {}});
        // The sequence depends on the seed alone, so a failure comes back with the same step
        // number.
        std::mt19937 rng(seed);
        auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        // Taken after the queues are made and before the first put, when no spill file can be
        // open.
        int base = OpenDescriptors();
        for (int step = 0; step < 6000; ++step) {
            Modelled& m = queues[static_cast<size_t>(below(static_cast<int>(queues.size())))];
            // Between 1 and 2 * size + 40 operations: up to 44 for the smallest queue and 2040 for
            // the largest, so one burst can fill a block several times over or drain it.
            int burst = 1 + below(2 * m.size + 40);
            // Of 100 values 40 put, 30 get, 15 pop and 10 unget. Without ungets the remaining 15
            // compare the length; with them the last 5 do nothing but the descriptor check.
            int op = below(100);
            if (m.bytes.size() > 12000) op = 50;  // keep the queues from growing without end
            if (op < 40) {
                for (int i = 0; i < burst; ++i) {
                    int b = below(256);
                    pvx::QueuePut(b, m.q);
                    m.bytes.push_back(b);
                }
            } else if (op < 70) {
                for (int i = 0; i < burst; ++i) {
                    // The bursts run on past the end on purpose: an empty model expects -1 from
                    // each further get.
                    int want = m.bytes.empty() ? -1 : m.bytes.front();
                    if (!m.bytes.empty()) m.bytes.pop_front();
                    ASSERT_EQ(pvx::QueueGet(m.q), want) << "step " << step;
                }
            } else if (op < 85) {
                // Half a burst, rounded down, so a burst of 1 pops nothing.
                for (int i = 0; i < burst / 2; ++i) {
                    int want = m.bytes.empty() ? -1 : m.bytes.back();
                    if (!m.bytes.empty()) m.bytes.pop_back();
                    ASSERT_EQ(pvx::QueuePop(m.q), want) << "step " << step;
                }
            } else if (op < 95 && with_unget) {
                for (int i = 0; i < burst; ++i) {
                    int b = below(256);
                    pvx::QueueUnget(b, m.q);
                    m.bytes.push_front(b);
                }
            } else if (!with_unget) {
                // Left out when ungets are in play, because bytes in an unget queue are not
                // counted and the model's size would be larger.
                ASSERT_EQ(pvx::QueueLength(m.q), static_cast<int32_t>(m.bytes.size()));
            }
            // Checked after each step for all queues together, since they share one open spill
            // file.
            ASSERT_LE(OpenDescriptors(), base + 1);
        }
        // Drains each queue against its model, so that bytes misplaced by earlier steps and not
        // yet read are found too.
        for (Modelled& m : queues) {
            for (int want : m.bytes)
                ASSERT_EQ(pvx::QueueGet(m.q), want);
            EXPECT_EQ(pvx::QueueGet(m.q), -1);
            pvx::QueueFree(m.q);
        }
        EXPECT_TRUE(Spills(dir).empty());
        EXPECT_EQ(OpenDescriptors(), base);
    });
}

TEST(Queue, ModelPutGetPopAndLength) {
    for (uint32_t seed : {1u, 2u, 3u})
        RunModel(false, seed);
}

TEST(Queue, ModelWithUnget) {
    for (uint32_t seed : {4u, 5u, 6u})
        RunModel(true, seed);
}

}  // namespace
