// The tokenizer: line ends, numbers and their delimiters, control words and control symbols.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "pvx/stream.h"
#include "reader/tokenizer.h"
#include "rtf_test_support.h"
#include "test_filter.h"

namespace {

using rtftest::ConvertRtf;

std::string g_input;
size_t g_at = 0;

int GetFromInput() {
    return g_at < g_input.size() ? static_cast<unsigned char>(g_input[g_at++]) : -1;
}

// Runs read() over input inside a run; returns what read() gave and the rest of the input.
std::pair<int, std::string> ReadOver(const std::string& input, const std::function<int()>& read) {
    int value = 0;
    std::string rest;
    testfilter::RunInside([&](int, char**) {
        g_input = input;
        g_at = 0;
        pvx::InputFromCallback(GetFromInput);
        value = read();
        for (int c; (c = pvx::InByte()) != -1;)
            rest += static_cast<char>(c);
    });
    return {value, rest};
}

TEST(RtfTokenizer, NumbersAndTheirDelimiters) {
    using namespace pvx::rtf;
    struct Case {
        const char* input;
        int (*read)();
        int value;
        const char* rest;
    } cases[] = {
        {"12 x", ReadRtfNumber, 12, "x"},
        {"12x", ReadRtfNumber, 12, "x"},
        {"12\\b", ReadRtfNumber, 12, "\\b"},
        {"12\r\nx", ReadRtfNumber, 12, "\nx"},  // a line end is a blank delimiter
        {"-720 ", ReadRtfNumber, -720, ""},
        {"-1 ", ReadRtfNumber, -2, ""},  // -1 means no number, so -1 comes back as -2
        {"5-", ReadRtfNumber, -5, ""},   // a sign anywhere negates once
        {" 7", ReadRtfNumber, -1, "7"},  // no digit: no number, the blank consumed
        {"x", ReadRtfNumber, -1, "x"},
        {"", ReadRtfNumber, -1, ""},
        {"42", ReadRtfNumber, 42, ""},                       // the end of the input with a value
        {"0", ReadRtfNumber, -1, ""},                        // ... and without one above 0
        {"99999999999999 ", ReadRtfNumber, 2147483647, ""},  // held, never wrapped round
        {"12 x", ReadRtfNumberLoose, 12, "x"},
        {"12x", ReadRtfNumberLoose, 12, ""},  // every delimiter but \ { } is consumed
        {"12}", ReadRtfNumberLoose, 12, "}"},
        {"x", ReadRtfNumberLoose, 0, ""},
        {"", ReadRtfNumberLoose, -1, ""},
        {"1\r\n2 ", ReadRtfNumberKeep, 12, " "},  // line ends skipped, the blank kept
        {";", ReadRtfNumberKeep, 0, ";"},
        {"255;", ReadRtfNumberKeep, 255, ";"},
        {"", ReadRtfNumberKeep, -1, ""},
    };
    for (const Case& c : cases) {
        auto [value, rest] = ReadOver(c.input, c.read);
        EXPECT_EQ(value, c.value) << "'" << c.input << "'";
        EXPECT_EQ(rest, c.rest) << "'" << c.input << "'";
    }
}

TEST(RtfTokenizer, LineEndsAfterAControlWordDelimitIt) {
    using namespace pvx::rtf;
    auto [blank, rest] = ReadOver("\r\n\r\nx", NextRtfByteBlank);
    EXPECT_EQ(blank, ' ');
    EXPECT_EQ(rest, "x");
    auto [plain, rest2] = ReadOver("\r\nx", NextRtfByte);
    EXPECT_EQ(plain, 'x');
    EXPECT_EQ(rest2, "");
}

TEST(RtfTokenizer, ControlSymbols) {
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"a\\{b\\}c\\\\d", "a{b}c\\d"},
        {"a\\~b", "a<HardSpace>b"},
        {"a\\-b", "a<SoftHyphen>b"},
        {"a\\_b", "a<HardHyphen>b"},
        {"a\\|b", "a\\|b"},
        {"a\\: b", "a:b"},               // the colon, one blank dropped
        {"a\\\r\nb", "a<HardReturn>b"},  // a backslash before a line end ends the paragraph
        {"a\\\x01"
         "b",
         "a\\<CodePageCharacter 819,01><ControlCharacter 01>b"},
        {"a\\\x1b"
         "b",
         "a\\<CodePageCharacter 819,1B><ControlCharacter 1B>b"},
        {"a\\'e9b", "a<CodePageCharacter 819,E9><ExtendedCharacter 82>b"},
        {"a\\'41b", "a<CodePageCharacter 819,41>Ab"},
        {"a\\'4}", "a<CodePageCharacter 819,04><ControlCharacter 04>"},  // the brace stays
        {"a\\'zz", "azz"},
        {"a\tb", "a<AdvanceToNextStop>b"},
        {"a\t b", "a<AdvanceToNextStop> b"},    // a tab byte consumes no blank
        {"a\\tab b", "a<AdvanceToNextStop>b"},  // \tab does
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf(std::string("{\\rtf1 ") + c.text + "}");
        ASSERT_EQ(out.result, 0) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(out.body, std::string("<FontChange 10,0,10,0,240,Tms Rmn>") + c.body) << c.text;
    }
}

TEST(RtfTokenizer, ControlWordsKnownUnknownAndStarred) {
    struct Case {
        const char* text;
        std::string body;
    } cases[] = {
        {"\\par\r\nx", "<HardReturn>x"},
        {"\\PAR x", "<HardReturn>x"},
        {"a\\foo12x b", "a b"},  // an unknown word loses its number and one byte behind it
        {"a\\foo12 b", "ab"},
        {"a\\foo\\par b", "a<HardReturn>b"},
        {"a\\foo-3{b}", "ab"},
        {"a\\widowctrl2 b", "ab"},  // known without a row: no effect
        {"a\\widowctrl2x", "ax"},   // ... and the byte behind it stays
        {"a\\template c:\\\\dir\\\\x.dot b", "ab"},
        {"a\\template c:\\\\x.dot\\par b", "a<HardReturn>b"},
        {"a{\\*\\unknown {nested} \\} text}b", "ab"},
        {"a{\\*\\unknown \\bin3 }}}}b", "ab"},  // binary bytes are no braces
        {"{\\*\\fonttbl{\\f0 Helv;}}x", "<FontTable 1,3,00,0,Helv,00>x"},
        {"a\\*b", "ab"},
        // \uN: a character of the Windows set replaces its stand-in (characters of other sets
        // are in characters_test.cpp).
        {"a\\u8217\\'92b", "a<CodePageCharacter 819,92>'b"},
        {"a\\u8212-b", "a<CodePageCharacter 819,97>-b"},
        {"a\\u233 eb", "a<CodePageCharacter 819,E9><ExtendedCharacter 82>b"},
        {"a\\u65?b", "aAb"},
        {"\\uc2\\u233\\'82\\'a0b", "<CodePageCharacter 819,E9><ExtendedCharacter 82>b"},
        {"\\uc0\\u233 b", "<CodePageCharacter 819,E9><ExtendedCharacter 82>b"},
        {"{\\uc2 \\u233 xy}\\u233 qr",
         "<CodePageCharacter 819,E9><ExtendedCharacter 82>"
         "<CodePageCharacter 819,E9><ExtendedCharacter 82>r"},
        {"\\u233{b}", "<CodePageCharacter 819,E9><ExtendedCharacter 82>b"},
        {"a\\bin2 \\{b", "ab"},  // raw bytes outside a picture are data too
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf(std::string("{\\rtf1 ") + c.text + "}");
        ASSERT_EQ(out.result, 0) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        std::string body = std::regex_replace(out.body, std::regex("<FontChange[^>]*>"), "");
        EXPECT_EQ(body, c.body) << c.text;
    }
}

TEST(RtfTokenizer, AWordLongerThanTheAreaIsUnknown) {
    auto out = ConvertRtf("{\\rtf1 a\\" + std::string(200, 'p') + " b\\" + std::string(100, 'q') +
                          "\\par c}");
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(rtftest::PlainText(out), "ab\nc");
}

}  // namespace
