// Paragraph numbers as text, inside a real run.
#include <gtest/gtest.h>

#include <string>

#include "cfb_support.h"
#include "pvx/queue.h"
#include "structure.h"
#include "test_files.h"
#include "word6_shared.h"

namespace word6::reader {
namespace {

// What WriteNumberText writes for n in a format, caught in a byte queue.
std::string NumberText(int32_t n, int format) {
    std::string text;
    testfiles::TempDir dir;
    cfbtest::InFromRun(dir.File("none.doc"), dir.path(), [&] {
        int queue = pvx::QueueNew(256);
        PushOutputTarget(queue);
        WriteNumberText(n, format);
        PopOutputTarget();
        for (int c; (c = pvx::QueueGet(queue)) >= 0;)
            text += static_cast<char>(c);
        pvx::QueueFree(queue);
    });
    return text;
}

TEST(NumberText, EveryFormat) {
    struct Case {
        int32_t n;
        int format;
        const char* text;
    } cases[] = {
        {1994, 1, "MCMXCIV"}, {49, 1, "XLIX"},  {4, 2, "iv"},   {3999, 1, "MMMCMXCIX"},
        {1, 3, "A"},          {26, 3, "Z"},     {27, 3, "AA"},  {52, 3, "ZZ"},
        {53, 3, "AAA"},       {28, 4, "bb"},    {1, 5, "1st"},  {2, 5, "2nd"},
        {3, 5, "3rd"},        {4, 5, "4th"},    {11, 5, "11th"}, {12, 5, "12th"},
        {13, 5, "13th"},      {21, 5, "21st"},  {112, 5, "112th"}, {7, 0, "7"},
        {7, 6, "7"},          {7, 7, "7"},      {7, 23, ""},    {0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.n, c.format), c.text) << c.n << " in format " << c.format;
}

TEST(NumberText, AHugeCounterStaysShort) {
    // Counters and start numbers come from the document: letters and thousands are bounded.
    EXPECT_EQ(NumberText(2000000000, 3).size(), 256u);
    EXPECT_EQ(NumberText(2000000000, 1).size(), 256u);
}

TEST(NumberText, StyleValues) {
    const int expected[] = {0, 5, 4, 3, 2, 8, 9, 7, 6, 6};
    for (int format = 0; format < 10; ++format)
        EXPECT_EQ(NumberStyleOf(format), expected[format]) << format;
    EXPECT_EQ(NumberStyleOf(23), 6);
}

}  // namespace
}  // namespace word6::reader
