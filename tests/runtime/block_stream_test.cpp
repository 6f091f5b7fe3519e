// Block streaming in process: the document routine on its converter thread, the host's
// blocks, the turns between them, and what a stop leaves behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "block_stream_internal.h"
#include "run_state.h"
#include "test_filter.h"

namespace testfilter {
extern pvx::FilterDescriptor g_descriptor;
}

namespace {

using pvx::detail::BlockGet;
using pvx::detail::BlockPut;
using pvx::detail::BlockSetInstance;
using pvx::detail::BlockStartInProcess;
using pvx::detail::BlockStop;
using testfilter::Exists;
using testfilter::TempDir;

using Body = std::function<int(int, char**)>;

Body g_stream_body;
int StreamTrampoline(int argc, char** argv) {
    return g_stream_body(argc, argv);
}

// The test filter, for one streamed run, with body as its document routine (later: on the
// Tarnly writer's runtime).
class StreamedFilter {
  public:
    StreamedFilter(pvx::Direction direction, Body body, bool later = false)
        : saved_(testfilter::g_descriptor) {
        g_stream_body = std::move(body);
        testfilter::g_descriptor.direction = direction;
        testfilter::g_descriptor.document_routine = StreamTrampoline;
        testfilter::g_descriptor.later_runtime = later;
    }
    ~StreamedFilter() {
        testfilter::g_descriptor = saved_;
        g_stream_body = nullptr;
    }

  private:
    pvx::FilterDescriptor saved_;
};

intptr_t Start(pvx::Direction direction, const TempDir& dir, const PvxCallback* callbacks = nullptr,
               void* instance = nullptr) {
    const std::string doc = dir.File(direction == pvx::Direction::From ? "doc.txt" : "out.doc");
    const std::string intermediate = dir.File("blocks.int");
    const char* options[] = {nullptr};
    pvx::detail::RunRequest request{
        direction == pvx::Direction::From ? doc.c_str() : intermediate.c_str(),
        direction == pvx::Direction::From ? intermediate.c_str() : doc.c_str(),
        "",
        options,
        nullptr,
        callbacks,
        nullptr,
        instance};
    return BlockStartInProcess(direction, request);
}

size_t CountTasks() {
    size_t n = 0;
    DIR* d = ::opendir("/proc/self/task");
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        if (e->d_name[0] != '.') ++n;
    }
    if (d != nullptr) ::closedir(d);
    return n;
}

// The threads of this process. A joined thread can still be listed for a moment while the
// kernel finishes it, so a count above the one expected is looked at again for a while.
size_t ThreadCount(size_t expected = 0) {
    size_t n = CountTasks();
    for (int i = 0; i < 200 && expected != 0 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = CountTasks();
    }
    return n;
}

std::string Pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

// Writes each of the given sizes with one FileWrite on the streamed intermediate.
Body Writer(const std::vector<int>& writes) {
    return [writes](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(), 2);
        EXPECT_EQ(h, pvx::kTempBlockHandle);
        for (int n : writes) {
            std::string data = Pattern(static_cast<size_t>(n));
            EXPECT_EQ(pvx::FileWrite(h, data.data(), n), n);
        }
        return 0;
    };
}

struct Collected {
    std::vector<int32_t> sizes;  // of the blocks, in order
    std::string bytes;
    int32_t end = 0;  // the call that ended the data
};

// Collects a "from" run's blocks, offering the host sizes in turn.
Collected Collect(intptr_t handle, std::vector<int32_t> offered) {
    Collected c;
    for (size_t call = 0;; ++call) {
        const int32_t size = offered[call % offered.size()];
        std::vector<char> buffer(static_cast<size_t>(size) + 16, '#');
        int32_t n = BlockGet(buffer.data(), size, handle);
        if (n <= 0) {
            c.end = n;
            return c;
        }
        EXPECT_LE(n, size) << "block " << call;
        EXPECT_EQ(buffer[static_cast<size_t>(size)], '#');  // nothing written past the block
        c.sizes.push_back(n);
        c.bytes.append(buffer.data(), static_cast<size_t>(n));
    }
}

TEST(BlockStream, EveryWriteIsHandedOverInBlocksNoLargerThanTheHosts) {
    struct Case {
        int32_t host;
        std::vector<int> writes;
        std::vector<int32_t> blocks;
    } cases[] = {
        {100, {250}, {100, 100, 50}}, {100, {100}, {100}},
        {1000, {250, 30}, {250, 30}},  // a block goes over as soon as a write ends
        {7, {20, 1}, {7, 7, 6, 1}},   {100, {0, 5}, {5}},  // an empty write hands nothing over
    };
    for (const Case& c : cases) {
        TempDir dir;
        StreamedFilter filter(pvx::Direction::From, Writer(c.writes));
        intptr_t h = Start(pvx::Direction::From, dir);
        ASSERT_EQ(h, 1);
        Collected got = Collect(h, {c.host});
        EXPECT_EQ(got.sizes, c.blocks) << "host block " << c.host;
        std::string expected;
        for (int n : c.writes)
            expected += Pattern(static_cast<size_t>(n));
        EXPECT_EQ(got.bytes, expected);
        EXPECT_EQ(got.end, 0);
        EXPECT_EQ(BlockStop(h), 0);
    }
}

TEST(BlockStream, TheHostMayOfferAnotherSizeAtEveryCall) {
    TempDir dir;
    StreamedFilter filter(pvx::Direction::From, Writer({200, 40}));
    intptr_t h = Start(pvx::Direction::From, dir);
    Collected got = Collect(h, {10, 3, 50});  // Collect checks each block against its offer
    EXPECT_EQ(got.bytes, Pattern(200) + Pattern(40));
    BlockStop(h);
}

TEST(BlockStream, StreamOutputIsHandedOverAtLeastEveryThreeThousandBytes) {
    TempDir dir;
    const std::string text = Pattern(10000);
    StreamedFilter filter(pvx::Direction::From, [&](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(), 2);
        EXPECT_EQ(pvx::StreamOpen(pvx::kNoFile, h, 4096), 0);
        for (char c : text)
            pvx::OutByte(static_cast<unsigned char>(c));
        pvx::StreamClose();
        return 0;
    });
    intptr_t h = Start(pvx::Direction::From, dir);
    Collected got = Collect(h, {8192});
    EXPECT_EQ(got.bytes, text);
    EXPECT_GE(got.sizes.size(), 4u);
    for (int32_t n : got.sizes)
        EXPECT_LE(n, 3000);
    BlockStop(h);
    // Block mode never writes the intermediate file.
    EXPECT_FALSE(Exists(dir.File("blocks.int")));
}

TEST(BlockStream, CallsWithoutARunOrAfterItsEndDoNotWait) {
    char buffer[16];
    EXPECT_EQ(BlockGet(buffer, 16, 1), 0);  // nothing started
    EXPECT_EQ(BlockGet(buffer, 16, 0), 0);
    TempDir dir;
    bool ran = false;
    StreamedFilter filter(pvx::Direction::From, [&](int argc, char** argv) {
        ran = true;
        return Writer({3})(argc, argv);
    });
    intptr_t h = Start(pvx::Direction::From, dir);
    EXPECT_EQ(BlockGet(buffer, 16, 0), 0);  // handle 0 is no run
    EXPECT_EQ(BlockGet(buffer, 0, h), 0);   // no room: the converter is not even started
    EXPECT_EQ(BlockGet(nullptr, 16, h), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(BlockGet(buffer, 16, h), 3);
    EXPECT_EQ(BlockGet(buffer, 16, h), 0);
    EXPECT_EQ(BlockGet(buffer, 16, h), 0);  // ended: answered at once
    BlockStop(h);
    EXPECT_EQ(BlockGet(buffer, 16, h), 0);  // stopped
}

TEST(BlockStream, AFailedRunReportsItsCodeAsTheLastResult) {
    struct Case {
        const char* name;
        Body ending;
        int32_t end;
    } cases[] = {
        {"exit 9", [](int, char**) -> int { pvx::ExitConverter(9); }, -9},
        {"abort 4",
         [](int, char**) -> int {
             pvx::AbortConverter(4);
             return 0;
         },
         -4},
        {"returns 16", [](int, char**) { return 16; }, -16},
        {"returns warning 12", [](int, char**) { return 12; }, 0},
        {"returns 99", [](int, char**) { return 99; }, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        StreamedFilter filter(pvx::Direction::From, [&](int argc, char** argv) {
            Writer({5})(argc, argv);  // what came before the end reaches the host
            return c.ending(argc, argv);
        });
        intptr_t h = Start(pvx::Direction::From, dir);
        Collected got = Collect(h, {100});
        EXPECT_EQ(got.bytes, Pattern(5)) << c.name;
        EXPECT_EQ(got.end, c.end) << c.name;
        char buffer[8];
        EXPECT_EQ(BlockGet(buffer, 8, h), c.end) << c.name;  // and so it stays
        BlockStop(h);
    }
}

TEST(BlockStream, AStopBeforeAnyBlockOnlyCleansUp) {
    TempDir dir;
    const size_t threads = ThreadCount();
    bool ran = false;
    StreamedFilter filter(pvx::Direction::From, [&](int, char**) {
        ran = true;
        return 0;
    });
    intptr_t h = Start(pvx::Direction::From, dir);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(BlockStop(h), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ThreadCount(threads), threads);
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
    // The library is free for the next run.
    EXPECT_EQ(testfilter::RunInside([](int, char**) { return 0; }), 0);
}

TEST(BlockStream, AStopMidwayLeavesNoThreadAndNoTemporary) {
    for (pvx::Direction direction : {pvx::Direction::From, pvx::Direction::To}) {
        for (bool later : {false, true}) {
            TempDir dir;
            const size_t threads = ThreadCount();
            bool reached_the_end = false;
            StreamedFilter filter(
                direction,
                [&](int, char** argv) {
                    // A temporary of the run, a recorded one, a spilling queue, and (in a "to"
                    // run) the target document: all made before the host stops the run.
                    std::string temp;
                    EXPECT_NE(pvx::TempCreate(pvx::Options().intermediate_name.c_str(), temp),
                              pvx::kNoFile);
                    const std::string recorded = dir.File("recorded.tmp");
                    testfilter::WriteFile(recorded, "x");
                    pvx::RecordTempFile(recorded.c_str());
                    int q = pvx::QueueNew(64);
                    for (int i = 0; i < 5000; ++i)
                        pvx::QueuePut(i & 0xFF, q);
                    if (direction == pvx::Direction::To) {
                        pvx::FileHandle target = pvx::FileOpenMode(argv[1], 2);
                        pvx::FileWrite(target, "partial", 7);
                    }
                    pvx::FileHandle h =
                        pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(),
                                          direction == pvx::Direction::From ? 2 : 1);
                    char chunk[64] = {};
                    for (;;) {
                        int32_t n = direction == pvx::Direction::From ? pvx::FileWrite(h, chunk, 64)
                                                                      : pvx::FileRead(h, chunk, 64);
                        if (n <= 0) break;
                    }
                    reached_the_end = true;
                    return 0;
                },
                later);
            intptr_t h = Start(direction, dir);
            ASSERT_EQ(h, 1);
            char buffer[100] = {};
            if (direction == pvx::Direction::From) {
                EXPECT_EQ(BlockGet(buffer, 100, h), 64);
                EXPECT_EQ(BlockGet(buffer, 100, h), 64);
            } else {
                EXPECT_EQ(BlockPut(buffer, 100, h), 0);  // the converter now waits for more
            }
            EXPECT_GT(dir.List().size(), 1u);
            EXPECT_EQ(BlockStop(h), 0);
            EXPECT_FALSE(reached_the_end);
            EXPECT_EQ(ThreadCount(threads), threads);
            EXPECT_EQ(dir.List(), std::vector<std::string>{})
                << (direction == pvx::Direction::From ? "from" : "to") << " later " << later;
        }
    }
}

TEST(BlockStream, AToRunReadsEveryBlockInOrderAndThenItsEnd) {
    for (intptr_t handle : {intptr_t{1}, intptr_t{0}, intptr_t{5}}) {
        TempDir dir;
        std::string read;
        int ends = 0;
        StreamedFilter filter(pvx::Direction::To, [&](int, char**) {
            pvx::FileHandle h = pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(), 1);
            char chunk[4];
            for (int32_t n; (n = pvx::FileRead(h, chunk, 4)) > 0;)
                read.append(chunk, static_cast<size_t>(n));
            // Once ended, the input stays ended without asking the host again.
            for (int i = 0; i < 3; ++i)
                ends += pvx::FileRead(h, chunk, 4) == 0;
            return 0;
        });
        intptr_t h = Start(pvx::Direction::To, dir);
        ASSERT_EQ(h, 1);
        // A "to" filter that never takes the claim does not look at the handle.
        EXPECT_EQ(BlockPut("first ", 6, handle), 0);
        EXPECT_EQ(BlockPut("second ", 7, handle), 0);
        EXPECT_EQ(BlockPut("third", 5, handle), 0);
        EXPECT_EQ(BlockPut(nullptr, -3, handle), 0);  // not a block: nothing happens
        EXPECT_EQ(BlockPut("", 0, handle), 0);        // the end: the routine finishes
        EXPECT_EQ(read, "first second third");
        EXPECT_EQ(ends, 3);
        EXPECT_EQ(BlockPut("late", 4, handle), 0);  // after the end: nothing waits
        EXPECT_EQ(BlockStop(h), 0);
    }
}

TEST(BlockStream, AToRunThatFailsTellsTheHostAtItsNextBlock) {
    TempDir dir;
    StreamedFilter filter(pvx::Direction::To, [](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(), 1);
        char chunk[8];
        pvx::FileRead(h, chunk, 8);
        pvx::FileRead(h, chunk, 8);
        pvx::AbortConverterTo(4);
        return 0;
    });
    intptr_t h = Start(pvx::Direction::To, dir);
    EXPECT_EQ(BlockPut("12345678", 8, h), 0);
    EXPECT_EQ(BlockPut("abcdefgh", 8, h), -4);
    EXPECT_EQ(BlockPut("more", 4, h), -4);
    BlockStop(h);
}

TEST(BlockStream, OneRunAtATimeOnAThread) {
    TempDir dir;
    StreamedFilter filter(pvx::Direction::To, [](int, char**) { return 0; });
    intptr_t h = Start(pvx::Direction::To, dir);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(Start(pvx::Direction::To, dir), 0);
    // A whole-file run on the thread that holds the stream would wait for ever: refused.
    EXPECT_EQ(testfilter::RunInside([](int, char**) { return 0; }), 8);
    BlockStop(h);
    h = Start(pvx::Direction::To, dir);
    EXPECT_EQ(h, 1);
    BlockStop(h);
}

// The instance forms of the block calls: the value they carry is the one the run's callbacks
// receive from then on.
std::vector<void*> g_seen_instances;

template <typename R, typename... A>
R Ignore(void*, A...) {
    return R{};
}
int32_t ExistsSeen(void* instance, const char*, int32_t) {
    g_seen_instances.push_back(instance);
    return 0;
}

TEST(BlockStream, TheBlockCallsSetTheInstanceValueAnew) {
    TempDir dir;
    g_seen_instances.clear();
    const PvxCallback table[] = {
        reinterpret_cast<PvxCallback>(&Ignore<intptr_t, const char*, int32_t, int32_t>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, intptr_t, void*, int32_t>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, intptr_t, const void*, int32_t>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, intptr_t>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, intptr_t, int32_t, int32_t>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, const char*>),
        reinterpret_cast<PvxCallback>(&Ignore<int32_t, const char*>),
        reinterpret_cast<PvxCallback>(&ExistsSeen),
        nullptr};
    StreamedFilter filter(
        pvx::Direction::To,
        [](int, char**) {
            pvx::FileHandle h = pvx::FileOpenMode(pvx::Options().intermediate_name.c_str(), 1);
            char chunk[4];
            while (pvx::FileRead(h, chunk, 4) > 0)
                pvx::FileMissing("probe");
            return 0;
        },
        true);
    int a = 0, b = 0;
    intptr_t h = Start(pvx::Direction::To, dir, table, &a);
    EXPECT_EQ(BlockPut("1234", 4, h), 0);
    BlockSetInstance(&b, h);
    EXPECT_EQ(BlockPut("5678", 4, h), 0);
    EXPECT_EQ(BlockPut("", 0, h), 0);
    BlockStop(h);
    EXPECT_EQ(g_seen_instances, (std::vector<void*>{&a, &b}));
}

}  // namespace
