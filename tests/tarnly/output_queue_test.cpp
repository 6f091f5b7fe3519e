// The output queue stack and OutString, inside real runs of the test filter.
#include <gtest/gtest.h>

#include <string>

#include "output/out_string.h"
#include "output/output_queue_stack.h"
#include "pvx/runtime.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

// The bytes a queue holds, taken out.
std::string Drain(int queue) {
    std::string bytes;
    for (int b = pvx::QueueGet(queue); b != -1; b = pvx::QueueGet(queue))
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

void Write(const std::string& text) {
    for (char c : text)
        pvx::OutByte(static_cast<unsigned char>(c));
}

// The run's output stream to out.bin in dir.
void OpenOutput(const TempDir& dir) {
    WriteFile(dir.File("in.bin"), "");
    pvx::FileHandle in = pvx::FileOpenMode(dir.File("in.bin").c_str(), 1);
    pvx::FileHandle out = pvx::FileOpenMode(dir.File("out.bin").c_str(), 2);
    ASSERT_EQ(pvx::StreamOpen(in, out, 256), 0);
    pvx::ResetOutputQueues();
}

TEST(OutputQueueStack, NestedQueuesTakeTheirOwnBytesAndTheFileNone) {
    TempDir dir;
    RunInside([&](int, char**) {
        OpenOutput(dir);
        int a = pvx::QueueNew(64);
        int b = pvx::QueueNew(64);
        EXPECT_EQ(pvx::PushOutputQueue(a), 1);
        Write("ab");
        EXPECT_EQ(pvx::PushOutputQueue(b), 1);
        Write("c");
        EXPECT_EQ(pvx::PopOutputQueue(), 1);
        Write("d");
        EXPECT_EQ(pvx::PopOutputQueue(), 1);
        EXPECT_FALSE(pvx::OutputQueueActive());
        EXPECT_EQ(pvx::PopOutputQueue(), 0);  // nothing left to pop
        Write("!");                           // the file again
        EXPECT_EQ(Drain(a), "abd");
        EXPECT_EQ(Drain(b), "c");
        pvx::StreamClose();
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "!");
}

TEST(OutputQueueStack, TakeBackComesFromTheTopQueueOnly) {
    TempDir dir;
    RunInside([&](int, char**) {
        OpenOutput(dir);
        int a = pvx::QueueNew(64);
        int b = pvx::QueueNew(64);
        pvx::PushOutputQueue(a);
        Write("xy");
        EXPECT_EQ(pvx::OutUnbyte(), 'y');
        pvx::PushOutputQueue(b);
        EXPECT_EQ(pvx::OutUnbyte(), -1);  // the new queue is empty; the one below is untouched
        pvx::PopOutputQueue();
        pvx::PopOutputQueue();
        EXPECT_EQ(Drain(a), "x");
        EXPECT_EQ(pvx::OutputQueueTakeBack(), -1);
        pvx::StreamClose();
    });
}

// A refused push is counted, its pop only lowers the count: the bytes of that level stay in
// the queue below, and later output is not misrouted.
TEST(OutputQueueStack, TheTwentyFirstPushIsRefusedAndItsPopKeepsTheQueueBelow) {
    TempDir dir;
    RunInside([&](int, char**) {
        OpenOutput(dir);
        int queues[pvx::kOutputQueueDepth + 2];
        for (int i = 0; i < pvx::kOutputQueueDepth; ++i) {
            queues[i] = pvx::QueueNew(64);
            ASSERT_EQ(pvx::PushOutputQueue(queues[i]), 1) << i;
            Write(std::string(1, static_cast<char>('a' + i)));
        }
        queues[20] = pvx::QueueNew(64);
        queues[21] = pvx::QueueNew(64);
        EXPECT_EQ(pvx::PushOutputQueue(queues[20]), 0);
        Write("X");
        EXPECT_EQ(pvx::PushOutputQueue(queues[21]), 0);  // nested inside a refused level
        Write("Y");
        EXPECT_EQ(pvx::PopOutputQueue(), 1);
        EXPECT_EQ(pvx::PopOutputQueue(), 1);
        Write("Z");  // still the twentieth queue
        EXPECT_EQ(pvx::OutputQueueTop(), queues[19]);
        for (int i = 0; i < pvx::kOutputQueueDepth; ++i)
            EXPECT_EQ(pvx::PopOutputQueue(), 1);
        EXPECT_FALSE(pvx::OutputQueueActive());
        EXPECT_EQ(Drain(queues[19]), "tXYZ");
        EXPECT_EQ(Drain(queues[0]), "a");
        EXPECT_EQ(Drain(queues[20]), "");
        EXPECT_TRUE(pvx::WarningFlag());
        ASSERT_EQ(pvx::WarningNotes().size(), 1u);
        EXPECT_EQ(pvx::WarningNotes()[0].reason, pvx::kOutputNestedTooDeep);
        pvx::StreamClose();
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "");
}

int g_counted = 0;
int CountingPut(int byte) {
    ++g_counted;
    return pvx::OutByte(byte);
}

TEST(OutString, WritesEachByteThroughTheWriterItIsGiven) {
    TempDir dir;
    RunInside([&](int, char**) {
        OpenOutput(dir);
        pvx::OutString("[ver]\r\n");
        pvx::OutString("");
        pvx::OutString(nullptr);
        g_counted = 0;
        pvx::OutString("caf\xE9", CountingPut);  // a byte above 127 arrives negative, kept whole
        EXPECT_EQ(g_counted, 4);
        int q = pvx::QueueNew(16);
        pvx::PushOutputQueue(q);
        pvx::OutString("\xFF");
        pvx::PopOutputQueue();
        EXPECT_EQ(Drain(q), "\xFF");
        pvx::StreamClose();
    });
    EXPECT_EQ(ReadFile(dir.File("out.bin")), "[ver]\r\ncaf\xE9");
}

}  // namespace
