// Recognition, the order of the stream, and the run's results.
#include <gtest/gtest.h>

#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::FirstRecord;
using tnytest::Minimal;

// The document reaches the stream in two parts: set-up records, checked in the whole output, and
// text, checked in the body.
TEST(TarnlyDocument, TheMinimalDocumentGivesItsPageSetUpAndOneParagraph) {
    auto c = ConvertTny(Minimal("Hello\r\n\r\n"));
    ASSERT_EQ(c.result, 0);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    // Searching backwards from position 0 can match at position 0 alone, so this asks for a
    // prefix: the filter id and the font table must open the stream.
    EXPECT_EQ(c.all.rfind("<SourceFilterId 33><FontTable 1,3,00,0,TimesNewRomanPS,0>", 0), 0u)
        << c.all;
    EXPECT_NE(FirstRecord(c.all, "NamedFormatDefinition").find("Body Text,0"), std::string::npos);
    for (const char* record : {"<PageWidth 85,12240>", "<LeftRightMargins 10,75,10,75,1440,10800>",
                               "<TopMargin 0,6,1440>", "<BottomMargin 6,1440>",
                               "<PageLength 0,0,66,54,15840,12960>", "<PageOrientation 0>"}) {
        EXPECT_NE(c.all.find(record), std::string::npos) << record << "\n" << c.all;
    }
    const std::string& b = c.body;
    size_t begin = b.find("<NamedFormatBegin Body Text,0>");
    size_t hello = b.find("Hello");
    size_t end = b.find("<NamedFormatEnd Body Text,0>");
    size_t ret = b.find("<HardReturn>");
    // A missing record gives npos, the largest size_t, so the rising chain together with the last
    // test proves that all four were found, in this order.
    EXPECT_TRUE(begin < hello && hello < end && end < ret && ret != std::string::npos) << b;
    // The two CR LF pairs after "Hello" make one paragraph end, not two.
    EXPECT_EQ(tnytest::Count(b, "<HardReturn>"), 1) << b;
}

struct ResultCase {
    const char* what;
    std::string document;
    int result;
};

TEST(TarnlyDocument, HeadersAndRefusals) {
    const std::string body = "[edoc]\r\nText\r\n\r\n>";
    const ResultCase cases[] = {
        {"CR LF", tny::HeaderBytes(tny::Header::CrLf) + body, 0},
        {"CR CR LF", tny::HeaderBytes(tny::Header::CrCrLf) + body, 0},
        {"four bytes first", tny::HeaderBytes(tny::Header::Prefixed) + body, 0},
        {"LF only", tny::HeaderBytes(tny::Header::LfOnly) + "[edoc]\nText\n\n>", 0},
        {"version 3", tny::HeaderBytes(tny::Header::Version3) + body, 0},
        {"version 5", "[ver]\r\n\t5\r\n" + body, 9},
        {"no header", "Text\r\n\r\n>", 9},
        {"empty", "", 9},
        {"encrypted", "[encrypt]\r\n\t4\r\n" + body, 15},
        {"header only", "[ver]\n\t4\n", 9},
    };
    // Result 0 must come with text; 9 for an unusable header and 15 for encryption must come with
    // no bytes at all.
    for (const ResultCase& c : cases) {
        auto out = ConvertTny(c.document);
        EXPECT_EQ(out.result, c.result) << c.what;
        if (c.result == 0) {
            EXPECT_NE(tnytest::PlainText(out).find("Text\n"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(out.bytes, "") << c.what;  // a failed run leaves no output
        }
    }
}

}  // namespace
