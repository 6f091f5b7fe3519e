// Packet sub-streams: the input taken from regions of the document file, nested, limited and
// given back, while the document area's own input waits where it stood.
#include <gtest/gtest.h>

#include <string>

#include "pvx/runtime.h"
#include "reader/packet_stream.h"
#include "reader/reader_state.h"
#include "test_filter.h"

namespace {

using namespace pvx::wp6;

// Runs body with a reader whose input is a file holding text, its stream open.
template <typename Body>
int WithReader(const std::string& text, Body body) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc"), text);
    const std::string path = dir.File("doc");
    return testfilter::RunInside([&](int, char**) {
        Wp6Reader r;
        r.input = pvx::FileOpenMode(path.c_str(), 1);
        ASSERT_NE(r.input, pvx::kNoFile);
        ASSERT_EQ(pvx::StreamOpen(r.input, pvx::kNoFile, 4), 0);
        SetActiveReader(&r);
        body(r);
        SetActiveReader(nullptr);
        pvx::StreamClose();
    });
}

std::string ReadAll() {
    std::string s;
    for (int c; (c = pvx::InByte()) != -1;)
        s += static_cast<char>(c);
    return s;
}

TEST(Wp6PacketStreams, NestAndGiveTheDocumentBack) {
    std::string outer, inner, rest, limited;
    int result = WithReader("0123456789abcdefghij", [&](Wp6Reader& r) {
        EXPECT_EQ(pvx::InByte(), '0');
        ASSERT_EQ(PushPacketStream(r, 10, 6), 1);  // "abcdef"
        outer += static_cast<char>(pvx::InByte());
        ASSERT_EQ(PushPacketStream(r, 2, 3), 1);  // "234"
        int c = pvx::InByte();
        pvx::UnreadByte(c);
        inner = ReadAll();
        PopPacketStream(r);
        outer += ReadAll();
        PopPacketStream(r);
        ASSERT_EQ(PushPacketStream(r, 12, 8), 1);  // "cdefghij", limited to 3 then 2 more
        LimitPacketStream(r, 3);
        limited = ReadAll() + "|";
        LimitPacketStream(r, 2);
        limited += ReadAll();
        PopPacketStream(r);
        rest = ReadAll();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(outer, "abcdef");
    EXPECT_EQ(inner, "234");
    EXPECT_EQ(limited, "cde|fg");
    EXPECT_EQ(rest, "123456789abcdefghij");
}

// Packets inside packets sixteen deep are read; a seventeenth is skipped with a warning.
TEST(Wp6PacketStreams, SixteenDeepAtMost) {
    int refused = -1;
    int result = WithReader(std::string(64, 'x'), [&](Wp6Reader& r) {
        for (int i = 0; i < kPacketStreamDepth; ++i)
            ASSERT_EQ(PushPacketStream(r, static_cast<uint32_t>(i), 4), 1);
        refused = PushPacketStream(r, 0, 4);
        EXPECT_EQ(r.streams.size(), static_cast<size_t>(kPacketStreamDepth));
        for (int i = 0; i < kPacketStreamDepth; ++i)
            PopPacketStream(r);
        EXPECT_TRUE(pvx::WarningFlag());
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(result, 0);
}

// A region the file does not hold reads as empty, and stepping back before a region's start
// is damage.
TEST(Wp6PacketStreams, RegionsPastTheEndAndStepsBack) {
    std::string past;
    int result = WithReader("0123", [&](Wp6Reader& r) {
        ASSERT_EQ(PushPacketStream(r, 2, 100), 1);
        past = ReadAll();
        PopPacketStream(r);
        ASSERT_EQ(PushPacketStream(r, 0, 4), 1);
        pvx::UnreadByte('z');  // nothing delivered yet: the run ends with 16
    });
    EXPECT_EQ(past, "23");
    EXPECT_EQ(result, 16);
}

}  // namespace
