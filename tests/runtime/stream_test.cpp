// The byte streams: push-back, take-back, the end of the input, buffer sizes, callback modes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "memory_internal.h"
#include "pvx/warnings.h"
#include "stream_internal.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

// Opens the stream over an input file holding data (and an output file) inside the run.
struct Streams {
    pvx::FileHandle in = pvx::kNoFile;
    pvx::FileHandle out = pvx::kNoFile;
};
Streams Open(const TempDir& dir, const std::string& data, int32_t size, bool output = true) {
    WriteFile(dir.File("in.bin"), data);
    Streams s;
    s.in = pvx::FileOpenMode(dir.File("in.bin").c_str(), 1);
    if (output) s.out = pvx::FileOpenMode(dir.File("out.bin").c_str(), 2);
    EXPECT_EQ(pvx::StreamOpen(s.in, s.out, size), 0);
    return s;
}

off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(Stream, PushBackBeyondTheStoreComesBackNewestFirst) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "", 4096, false);
        EXPECT_EQ(pvx::detail::PushBackSize(), 1024);
        for (int i = 0; i < 1030; ++i)
            pvx::UnreadByte(i & 0xFF);
        for (int i = 1029; i >= 0; --i)
            ASSERT_EQ(pvx::InByte(), i & 0xFF) << i;
        // The overflow queue is gone once used up: more pushing and reading still works.
        pvx::UnreadByte('z');
        EXPECT_EQ(pvx::InByte(), 'z');
        EXPECT_EQ(pvx::InByte(), -1);
        pvx::StreamClose();
    });
}

TEST(Stream, PushBackModel) {
    TempDir dir;
    std::mt19937 rng(7);
    const std::string data = Pattern(50000);
    RunInside([&](int, char**) {
        Open(dir, data, 512, false);
        size_t position = 0;       // next byte of the data
        std::vector<int> pushed;   // the model's push-back stack
        std::vector<int> history;  // bytes read, newest last, for pushing back
        for (int step = 0; step < 200000; ++step) {
            if (rng() % 3 != 0 || history.empty()) {
                int expected;
                if (!pushed.empty()) {
                    expected = pushed.back();
                    pushed.pop_back();
                } else if (position < data.size()) {
                    expected = static_cast<uint8_t>(data[position++]);
                } else {
                    break;
                }
                int got = pvx::InByte();
                ASSERT_EQ(got, expected) << "step " << step;
                history.push_back(got);
            } else {
                // Push back a run of what was read, sometimes far past the store's size.
                size_t n = 1 + rng() % (rng() % 10 == 0 ? 3000 : 20);
                for (size_t i = 0; i < n && !history.empty(); ++i) {
                    pvx::UnreadByte(history.back());
                    pushed.push_back(history.back());
                    history.pop_back();
                }
            }
        }
        pvx::StreamClose();
    });
}

TEST(Stream, TakeBackModel) {
    TempDir dir;
    std::mt19937 rng(11);
    std::vector<uint8_t> model;
    RunInside([&](int, char**) {
        Open(dir, "", 64);
        for (int step = 0; step < 100000; ++step) {
            if (rng() % 4 != 0) {
                auto b = static_cast<uint8_t>(rng());
                pvx::OutByte(b);
                model.push_back(b);
            } else {
                // Taking back reaches into halves already written: they are read again.
                size_t n = rng() % 200;
                for (size_t i = 0; i < n; ++i) {
                    int expected = model.empty() ? -1 : model.back();
                    ASSERT_EQ(pvx::OutUnbyte(), expected) << "step " << step;
                    if (!model.empty()) model.pop_back();
                }
            }
            ASSERT_EQ(pvx::OutByteCount(), static_cast<int64_t>(model.size()));
        }
        pvx::StreamClose();
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), std::string(model.begin(), model.end()));
}

TEST(Stream, TakeBackServedFromTheHalvesInMemory) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "", 100);
        EXPECT_EQ(pvx::OutUnbyte(), -1);  // nothing written yet
        for (int i = 0; i < 100; ++i)
            pvx::OutByte('a' + i % 26);  // exactly one half
        EXPECT_EQ(pvx::OutUnbyte(), 'a' + 99 % 26);
        EXPECT_EQ(SizeOf(dir.File("out.bin")), 0);  // the file was not touched
        for (int i = 99; i < 250; ++i)
            pvx::OutByte('a' + i % 26);               // two and a half halves
        EXPECT_EQ(SizeOf(dir.File("out.bin")), 100);  // the first half reached the file
        // The current half, then the pending half, then the written one read back.
        for (int i = 249; i >= 0; --i)
            ASSERT_EQ(pvx::OutUnbyte(), 'a' + i % 26) << i;
        EXPECT_EQ(pvx::OutUnbyte(), -1);
        pvx::OutByte('Z');
        pvx::StreamClose();
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")).substr(0, 1), "Z");
}

TEST(Stream, TheEndOfTheInputIsWarnedAboutAndThenEndsTheRun) {
    TempDir dir;
    int result = RunInside([&](int, char**) {
        Open(dir, "0123456789", 4096);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(pvx::InByte(), '0' + i);
        for (int past = 1; past <= 24; ++past)
            EXPECT_EQ(pvx::InByte(), -1);
        EXPECT_FALSE(pvx::WarningFlag());  // 24 reads past the end are still quiet
        EXPECT_EQ(pvx::InByte(), -1);
        EXPECT_TRUE(pvx::WarningFlag());
        EXPECT_EQ(pvx::RecordedExitCode(), 5);
        pvx::OutByte('k');
        for (int past = 26; past <= 50; ++past)
            EXPECT_EQ(pvx::InByte(), -1);
        pvx::InByte();  // the 51st: a loop that never stops reading is ended
        ADD_FAILURE() << "the run went on";
        return 0;
    });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "k");  // what it wrote is kept
}

// A format side that finishes its output after the input has ended raises the number of
// reads past the end that end the run, for that run only; the warning comes as before.
TEST(Stream, ARunMayReadFurtherPastTheEnd) {
    TempDir dir;
    int result = RunInside([&](int, char**) {
        Open(dir, "x", 4096);
        pvx::StreamPastEndLimit(1000);
        EXPECT_EQ(pvx::InByte(), 'x');
        for (int past = 1; past <= 1000; ++past)
            EXPECT_EQ(pvx::InByte(), -1);
        EXPECT_EQ(pvx::RecordedExitCode(), 5);
        pvx::OutByte('k');
        pvx::InByte();
        ADD_FAILURE() << "the run went on";
        return 0;
    });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "k");
    // The next run is back at 50, and no format side can set fewer.
    result = RunInside([&](int, char**) {
        Open(dir, "", 4096);
        pvx::StreamPastEndLimit(3);
        for (int past = 1; past <= 50; ++past)
            EXPECT_EQ(pvx::InByte(), -1);
        pvx::InByte();
        ADD_FAILURE() << "the run went on";
        return 0;
    });
    EXPECT_EQ(result, 5);
}

TEST(Stream, AnEmptyInputEndsAtTheFirstRead) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "", 100, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pvx::InByte(), -1);
        EXPECT_EQ(pvx::InByteCount(), 3);
        pvx::StreamClose();
        return 0;
    });
}

TEST(Stream, CountsStayExactAcrossTheInlinePath) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, Pattern(10000), 700);
        for (int i = 0; i < 5000; ++i)
            pvx::OutByte(pvx::InByte());
        EXPECT_EQ(pvx::InByteCount(), 5000);
        EXPECT_EQ(pvx::OutByteCount(), 5000);
        pvx::UnreadByte(pvx::InByte());
        EXPECT_EQ(pvx::InByteCount(), 5001);
        pvx::OutUnbyte();
        EXPECT_EQ(pvx::OutByteCount(), 4999);
        pvx::StreamClose();
        return 0;
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), Pattern(4999));
}

// A host file whose reads are recorded, to see the buffer sizes the stream asks for.
std::vector<int32_t> g_reads;
int32_t g_read_result = 0;
intptr_t RecordingOpen(const char*, int32_t, int32_t) {
    return 1;
}
int32_t RecordingRead(intptr_t, void*, int32_t count) {
    g_reads.push_back(count);
    return g_read_result;
}

TEST(Stream, BufferSizesFollowTheLimitAndShrinkWhenMemoryIsShort) {
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&RecordingOpen),
                           reinterpret_cast<PvxCallback>(&RecordingRead), nullptr};
    struct Case {
        int32_t limit;
        int32_t request;
        size_t refuse_above;  // allocation gate: blocks above this size are refused
        int open_result;
        int32_t first_read;
        int32_t push_back;
    } cases[] = {
        {3000, 4096, SIZE_MAX, 0, 3000, 1024},
        {-1, 600, SIZE_MAX, 0, 600, 600},
        {-1, 4096, 2000, 0, 1024, 1024},  // 4096, 3072 and 2048 refused; a quarter left
        {-1, 4096, 10, 8, -1, 0},         // nothing at all
    };
    static size_t refuse_above;
    for (auto& c : cases) {
        testfilter::RunSpec spec;
        spec.first = "x.int";
        spec.second = "y.doc";
        spec.callbacks = table;
        g_reads.clear();
        g_read_result = 0;
        int open_result = -1;
        int32_t push_back = -1;
        testfilter::RunFilter(spec, [&](int, char**) {
            pvx::StreamBufferLimit(c.limit);
            pvx::FileHandle in = pvx::FileOpenMode("in", 1);
            refuse_above = c.refuse_above;
            auto old = pvx::detail::SetMemAllocGate([](size_t n) { return n <= refuse_above; });
            open_result = pvx::StreamOpen(in, pvx::kNoFile, c.request);
            pvx::detail::SetMemAllocGate(old);
            push_back = pvx::detail::PushBackSize();
            pvx::StreamClose();
            pvx::StreamBufferLimit(-1);
            return 0;
        });
        EXPECT_EQ(open_result, c.open_result) << c.request;
        if (c.first_read > 0) {
            ASSERT_FALSE(g_reads.empty());
            EXPECT_EQ(g_reads[0], c.first_read) << c.request;
            EXPECT_EQ(push_back, c.push_back) << c.request;
        } else {
            EXPECT_TRUE(g_reads.empty());
        }
    }
}

TEST(Stream, ReadErrors) {
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&RecordingOpen),
                           reinterpret_cast<PvxCallback>(&RecordingRead), nullptr};
    testfilter::RunSpec spec;
    spec.first = "x.int";
    spec.second = "y.doc";
    spec.callbacks = table;
    g_read_result = -1;
    int open_result = 0;
    testfilter::RunFilter(spec, [&](int, char**) {
        open_result = pvx::StreamOpen(pvx::FileOpenMode("in", 1), pvx::kNoFile, 64);
        return 0;
    });
    EXPECT_EQ(open_result, 2);  // the first read failed
    g_read_result = 64;
    int result = testfilter::RunFilter(spec, [&](int, char**) {
        pvx::StreamOpen(pvx::FileOpenMode("in", 1), pvx::kNoFile, 64);
        g_read_result = -1;
        for (int i = 0; i < 65; ++i)
            pvx::InByte();
        return 0;
    });
    EXPECT_EQ(result, 2);  // a later read failed: the run ends
    g_read_result = 0;
}

int32_t FullDiskWrite(intptr_t, const void*, int32_t) {
    return 0;
}

TEST(Stream, OutputLeftBufferedIsWrittenAtTheEndAndItsFailureFailsTheRun) {
    TempDir dir;
    // A routine that returns without closing its stream still has its output written.
    RunInside([&](int, char**) {
        Open(dir, "", 64);
        for (char c : std::string("kept"))
            pvx::OutByte(c);
        return 0;
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "kept");
    // A disk that stores nothing turns that last write into the run's result.
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&RecordingOpen),
                           reinterpret_cast<PvxCallback>(&RecordingRead),
                           reinterpret_cast<PvxCallback>(&FullDiskWrite), nullptr};
    testfilter::RunSpec spec;
    spec.first = "x.int";
    spec.second = "y.doc";
    spec.callbacks = table;
    int result = testfilter::RunFilter(spec, [](int, char**) {
        pvx::StreamOpen(pvx::kNoFile, pvx::FileOpenMode("y.doc", 2), 64);
        pvx::OutByte('x');
        return 0;
    });
    EXPECT_EQ(result, 10);
}

std::string g_got;
int g_source_left = 0;
int Source() {
    return g_source_left > 0 ? 'a' + --g_source_left : -1;
}
void Unget(int b) {
    g_got += "<" + std::string(1, static_cast<char>(b));
}
std::string g_put;
void Put(int b) {
    g_put += static_cast<char>(b);
}
int TakeBack() {
    if (g_put.empty()) return -1;
    int b = static_cast<uint8_t>(g_put.back());
    g_put.pop_back();
    return b;
}

TEST(Stream, CallbackModes) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "FILE", 64);
        EXPECT_EQ(pvx::InByte(), 'F');
        g_source_left = 3;
        pvx::InputFromCallback(&Source);
        EXPECT_EQ(pvx::InByte(), 'c');
        pvx::UnreadByte('x');  // push-back stays in front of the callback
        EXPECT_EQ(pvx::InByte(), 'x');
        EXPECT_EQ(pvx::InByte(), 'b');
        g_got.clear();
        pvx::InputFromCallbackPair(&Source, &Unget);
        pvx::UnreadByte('y');  // goes to the unget callback
        EXPECT_EQ(g_got, "<y");
        EXPECT_EQ(pvx::InByte(), 'a');
        pvx::InputFromFile();
        EXPECT_EQ(pvx::InByte(), 'I');  // the file input goes on where it stood

        pvx::OutByte('1');
        g_put.clear();
        pvx::OutputToCallback(&Put, &TakeBack);
        pvx::OutByte('p');
        pvx::OutByte('q');
        EXPECT_EQ(pvx::OutUnbyte(), 'q');  // take-back is the callback's business
        pvx::OutputToFile();
        pvx::OutByte('2');
        EXPECT_EQ(pvx::OutByteCount(), 2);  // bytes given to callbacks are not counted
        pvx::StreamClose();
        return 0;
    });
    EXPECT_EQ(g_put, "p");
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "12");
}

TEST(Stream, TapsSeeEveryByte) {
    TempDir dir;
    static std::string seen;
    seen.clear();
    RunInside([&](int, char**) {
        Open(dir, "abc", 64, false);
        pvx::SetByteTaps([](int b) { seen += static_cast<char>(b); },
                         [](int b) { seen += "^" + std::string(1, static_cast<char>(b)); });
        int a = pvx::InByte();
        pvx::UnreadByte(a);
        pvx::InByte();
        pvx::InByte();
        pvx::ClearByteTaps();
        pvx::InByte();
        pvx::StreamClose();
        return 0;
    });
    EXPECT_EQ(seen, "a^aab");
}

TEST(Stream, RewindAndSeek) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "0123456789", 4, false);
        for (int i = 0; i < 6; ++i)
            pvx::InByte();
        pvx::UnreadByte('x');
        EXPECT_EQ(pvx::InputRewind(), 0);
        EXPECT_EQ(pvx::InByte(), '0');
        pvx::UnreadByte('y');
        pvx::InputSeek(7, 1);
        EXPECT_EQ(pvx::InByte(), '7');
        pvx::StreamClose();
        return 0;
    });
}

TEST(Stream, FindNoCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int at;  // -1: no match
    } cases[] = {
        {"/tOpt", "/T", 0},       {"xx/TOPT", "/topt", 2},  {"", "", -1},
        {"abc", "", 0},           {"ab\xE4", "AB\xC4", -1},  // only a-z fold
        {"short", "shorter", -1},
    };
    for (auto& c : cases) {
        const char* found = pvx::StrFindNoCase(c.text, c.pattern);
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text), c.at) << c.text;
    }
}

// A warning's place is how far the input was read: a byte given back and read again, or a
// read past the end, does not move it. A warning the run only returned has no place.
TEST(Stream, WarningsArePlacedAtTheBytesTaken) {
    TempDir dir;
    RunInside([&](int, char**) {
        Open(dir, "abcdefghij", 4096, false);
        for (int i = 0; i < 6; ++i)
            pvx::InByte();
        pvx::UnreadByte('f');
        pvx::UnreadByte('e');
        EXPECT_EQ(pvx::InByte(), 'e');
        pvx::NoteWarningReason("after five");
        while (pvx::InByte() != -1) {
        }
        pvx::InByte();
        pvx::NoteWarningReason("at the end");
        ASSERT_EQ(pvx::WarningNotes().size(), 2u);
        EXPECT_EQ(pvx::WarningNotes()[0].input_position, 5);
        EXPECT_EQ(pvx::WarningNotes()[1].input_position, 10);
    });
    EXPECT_EQ(RunInside([](int, char**) { return pvx::kExitWarningPartial; }), 12);
    ASSERT_EQ(pvx::WarningNotes().size(), 1u);
    EXPECT_EQ(pvx::WarningNotes()[0].input_position, -1);
}

}  // namespace
