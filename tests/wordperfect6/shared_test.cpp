// What both WordPerfect 6 filters share: the header codec, the output diversion stack and
// FormatUnsigned.
#include <gtest/gtest.h>

#include <string>

#include "pvx/runtime.h"
#include "shared/output_blocks.h"
#include "shared/wp6_file.h"
#include "test_filter.h"
#include "wp6_builder.h"

namespace {

using namespace pvx::wp6;

// Each rejected case changes one field of an accepted header, so the result can be traced to that
// field: 9 for a wrong product, file type or version, 15 for any encryption value other than zero.
TEST(Wp6Header, ChecksSignatureTypesAndVersions) {
    struct Case {
        const char* what;
        int product, file_type, major, minor;
        // Stored low byte first, so 0x0100 is the bytes 00 01 and 0x0001 is 01 00; the two cases
        // together show that either byte alone marks the file as encrypted.
        uint16_t encryption;
        int expected;
    } cases[] = {
        {"6.1", 1, 0x0A, 2, 1, 0, 0},
        {"6.0", 1, 0x0A, 2, 0, 0, 0},
        {"minor version 2", 1, 0x0A, 2, 2, 0, 9},
        {"major version 3", 1, 0x0A, 3, 1, 0, 9},
        {"product 2", 2, 0x0A, 2, 1, 0, 9},
        {"file type 0x0B", 1, 0x0B, 2, 1, 0, 9},
        {"encryption 00 01", 1, 0x0A, 2, 1, 0x0100, 15},
        {"encryption 01 00", 1, 0x0A, 2, 1, 0x0001, 15},
    };
    for (const Case& c : cases) {
        wp6test::Document doc;
        doc.product_type = c.product;
        doc.file_type = c.file_type;
        doc.major_version = c.major;
        doc.minor_version = c.minor;
        doc.encryption = c.encryption;
        std::string file = doc.Build();
        Wp6Header h;
        EXPECT_EQ(ReadWp6Header(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &h),
                  c.expected)
            << c.what;
    }
    // Product, type, version and encryption are all acceptable here; only the fourth signature
    // byte, 'D' instead of 'C', is wrong.
    const uint8_t other[16] = {0xFF, 'W', 'P', 'D', 0, 0, 0, 0, 1, 0x0A, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(ReadWp6Header(other, 16, nullptr), 9);
    EXPECT_EQ(ReadWp6Header(other, 10, nullptr), 9);
}

TEST(Wp6Header, WritesWhatItReads) {
    Wp6Header h;
    h.document_offset = 0x12345;
    h.minor_version = 1;
    h.index_offset = 0;
    uint8_t bytes[kHeaderSize];
    WriteWp6Header(h, bytes);
    Wp6Header back;
    ASSERT_EQ(ReadWp6Header(bytes, kHeaderSize, &back), 0);
    EXPECT_EQ(back.document_offset, 0x12345u);
    EXPECT_EQ(back.minor_version, 1);
    // An index offset of 0, as the writer stores it, is the place behind the header.
    EXPECT_EQ(IndexAreaOffset(back), 16u);

    // The values differ from field to field, so a swapped position or byte order shows up in the
    // slot.
    Wp6IndexEntry e;
    e.flags = 9;
    e.type = 0x25;
    e.use_count = 1;
    e.size = 6;
    e.offset = 0x01020304;
    uint8_t slot[kIndexSlotSize];
    WriteIndexEntry(e, slot);
    // The explicit length 14 is needed because the literal holds zero bytes and would otherwise
    // end after its third one. Numbers go low byte first: offset 0x01020304 becomes 04 03 02 01.
    const std::string expected("\x09\x25\x01\x00\x00\x00\x06\x00\x00\x00\x04\x03\x02\x01", 14);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot), kIndexSlotSize), expected);
    Wp6IndexEntry r = ReadIndexEntry(slot);
    EXPECT_EQ(r.type, 0x25);
    EXPECT_EQ(r.offset, 0x01020304u);
}

TEST(Wp6Numbers, UnitsAndFixedLengths) {
    // There are 1200 WordPerfect units and 1440 twips to the inch, a factor of 1.2; below, -7
    // gives -8.4 and so -8.
    EXPECT_EQ(WpuToTwips(1200), 1440);
    EXPECT_EQ(WpuToTwips(-7), -8);  // truncating towards zero
    EXPECT_EQ(TwipsToWpu(1440), 1200u);
    // A font unit is 0.4 twip: 600 units are 240 twips, or 12 points.
    EXPECT_EQ(FontUnitsToTwips(600), 240);
    // Indexed by code minus 0xF0. A length counts the function code itself, so 0xFF with length 1
    // has no data behind it.
    const int lengths[16] = {4, 5, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8, 1};
    for (int code = 0xF0; code <= 0xFF; ++code)
        EXPECT_EQ(FixedFunctionLength(code), lengths[code - 0xF0]) << std::hex << code;
    // 0xEF lies just below the fixed-length range, and 0 says that it has no fixed length.
    EXPECT_EQ(FixedFunctionLength(0xEF), 0);
}

// Longer values lose their leading digits: 123456789 gives "23456789".
TEST(FormatUnsigned, KeepsTheLowEightDigits) {
    struct Case {
        uint32_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {1234, "1234"},
                 {99999999, "99999999"},
                 {123456789, "23456789"},
                 {4294967295u, "94967295"}};
    for (const Case& c : cases) {
        // Eight digits and the terminating zero fill this exactly.
        char buffer[9];
        EXPECT_STREQ(FormatUnsigned(buffer, c.value), c.text) << c.value;
    }
}

// Diversions nest: bytes written between two of them go to the outer one, and the output
// goes back to the file only when the last one ends.
TEST(OutputBlocks, NestedDiversionsAndTheFile) {
    testfilter::TempDir dir;
    const std::string path = dir.File("out.bin");
    std::string inner, outer;
    // Starting at -1 tells a count that was never stored from a real count of 0.
    int32_t inner_count = -1, outer_count = -1;
    // A failed ASSERT leaves only this lambda, so the results are captured by reference and
    // compared after it returns.
    testfilter::RunInside([&](int, char**) {
        // The depth of 2 expected below relies on starting with an empty stack.
        ResetOutputBlocks();
        pvx::FileHandle out = pvx::FileOpenMode(path.c_str(), 2);
        ASSERT_NE(out, pvx::kNoFile);
        ASSERT_EQ(pvx::StreamOpen(pvx::kNoFile, out, 512), 0);
        int a = pvx::QueueNew(256);
        int b = pvx::QueueNew(256);
        pvx::OutByte('f');
        ASSERT_EQ(PushOutputBlock(a), 0);
        pvx::OutByte('1');
        ASSERT_EQ(PushOutputBlock(b), 0);
        EXPECT_EQ(OutputBlockDepth(), 2);
        pvx::CodeBare(pvx::codes::HardReturn);  // the runtime's writers are diverted too
        pvx::OutByte('x');
        EXPECT_EQ(pvx::OutUnbyte(), 'x');  // taken back from the inner queue
        // Only the innermost diversion may end, and only by the one who made it.
        EXPECT_EQ(PopOutputBlock(a, &outer_count), -1);
        EXPECT_EQ(OutputBlockDepth(), 2);
        ASSERT_EQ(PopOutputBlock(b, &inner_count), 0);
        pvx::OutByte('2');
        ASSERT_EQ(PopOutputBlock(a, &outer_count), 0);
        EXPECT_EQ(PopOutputBlock(a, nullptr), -1);  // none left: nothing changes
        pvx::OutByte('g');
        pvx::StreamClose();
        pvx::FileClose(out);
        // Ending a diversion leaves its bytes in the queue, so both queues can still be drained
        // here until -1 reports them empty.
        for (int c; (c = pvx::QueueGet(a)) != -1;)
            outer += static_cast<char>(c);
        for (int c; (c = pvx::QueueGet(b)) != -1;)
            inner += static_cast<char>(c);
    });
    EXPECT_EQ(outer, "12");
    // Only '1' and '2' count; what went to the inner queue is not added to the outer one.
    EXPECT_EQ(outer_count, 2);
    EXPECT_EQ(inner, "\x1B\x1DHNL\x1E");
    // The six bytes of the hard return code; the 'x' that was taken back is no longer counted.
    EXPECT_EQ(inner_count, 6);
    EXPECT_EQ(testfilter::ReadFile(path), "fg");
}

TEST(OutputBlocks, TakeBackOnAnEmptyDiversionLeavesTheCountAtZero) {
    // Starts at 0 so that the -1 checked below can only come from OutUnbyte.
    int taken = 0;
    int32_t count = -1;
    testfilter::RunInside([&](int, char**) {
        ResetOutputBlocks();
        int q = pvx::QueueNew(64);
        ASSERT_EQ(PushOutputBlock(q), 0);
        taken = pvx::OutUnbyte();
        // One byte put and taken back must bring the count to exactly 0; had the failed take-back
        // before it lowered the count, -1 would come out here.
        OutputBlockPut('a');
        EXPECT_EQ(OutputBlockGet(), 'a');
        ASSERT_EQ(PopOutputBlock(q, &count), 0);
    });
    EXPECT_EQ(taken, -1);
    EXPECT_EQ(count, 0);
}

}  // namespace
