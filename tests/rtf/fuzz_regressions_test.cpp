// Documents the fuzzer found, cut down to what each one needs: every one converts to a
// well-formed stream and keeps its text.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::ConvertRtf;
using rtftest::Count;

// On page 1 of a title-page document the plain header is held back until the first page
// break. A page break inside a note within that header used to write the held bytes into the
// very queue they came from, for ever; the header now waits for a break outside it.
TEST(RtfFuzzRegressions, PageBreakInsideANoteOfAHeldHeader) {
    struct Case {
        const char* rtf;
        const char* after;  // the text the header follows in the stream
    } cases[] = {
        {"{\\rtf1\\titlepg{\\header {\\footnote \\page x}}y\\page z}", "y<HardPageBreak>"},
        {"{\\rtf1\\titlepg{\\footer {\\footnote x\\page}}y\\page z}", "y<HardPageBreak>"},
        // With no break to come, the end of the document writes it.
        {"{\\rtf1\\titlepg{\\header {\\footnote \\page x}}y}", "y"},
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf(c.rtf);
        ASSERT_EQ(out.result, 0) << c.rtf;
        EXPECT_TRUE(out.problems.empty()) << c.rtf << ": " << out.problems.front();
        EXPECT_EQ(Count(out.body, "<FootnoteBegin"), 1) << c.rtf << "\n" << out.body;
        EXPECT_EQ(Count(out.body, "<FootnoteEnd>"), 1) << c.rtf << "\n" << out.body;
        EXPECT_EQ(Count(out.body, ">x<"), 1) << c.rtf << "\n" << out.body;
        const size_t header = out.body.find("<HeaderBegin");
        const size_t footer = out.body.find("<FooterBegin");
        const size_t begin = header != std::string::npos ? header : footer;
        ASSERT_NE(begin, std::string::npos) << c.rtf << "\n" << out.body;
        EXPECT_EQ(out.body.rfind(c.after, begin), begin - std::string(c.after).size())
            << c.rtf << "\n"
            << out.body;
    }
}

}  // namespace
