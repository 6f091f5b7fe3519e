// Characters beyond plain 7-bit text: the \' escape and raw bytes in each character set, the
// line-draw font, and the named special characters.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::ConvertText;

std::string Body(const std::string& text) {
    auto out = ConvertText(text);
    EXPECT_EQ(out.result, 0) << text;
    EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    return rtftest::WithoutFirstFont(out.body);
}

TEST(RtfCharacters, EscapesAndRawBytesInEachCharacterSet) {
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"\\ansi\\'e9", "<CodePageCharacter 819,E9><ExtendedCharacter 82>"},
        {"\\'41", "<CodePageCharacter 819,41>A"},
        {"\xe9", "<CodePageCharacter 819,E9><ExtendedCharacter 82>"},
        {"\\pc\\'e9", "<ExtendedCharacter E9>"},
        {"\\pc\\'07", "<ControlCharacter 07>"},
        {"\\pca\\'82", "<CodePageCharacter 850,82><ExtendedCharacter 82>"},
        {"\\mac\\'8e", "<CodePageCharacter 9999,8E><ExtendedCharacter 82>"},
        {"\\'", ""},
        {"\\'zz", "zz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(c.text), c.body) << c.text;
}

TEST(RtfCharacters, TheLineDrawFontKeepsItsBoxCharacters) {
    const std::string fonts = "{\\fonttbl{\\f0 Courier;}{\\f2 MS LineDraw;}}";
    auto out = ConvertText(fonts + "\\f2\\'c4\\'af");
    std::string body = out.body;
    EXPECT_NE(body.find("<ExtendedCharacter C4><CodePageCharacter 819,AF>"), std::string::npos)
        << body;
}

TEST(RtfCharacters, NamedSpecialCharacters) {
    struct Case {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"\\lquote", "<CodePageCharacter 819,91>"},
        {"\\rquote", "<CodePageCharacter 819,92>"},
        {"\\ldblquote", "<CodePageCharacter 819,93>"},
        {"\\rdblquote", "<CodePageCharacter 819,94>"},
        {"\\bullet", "<CodePageCharacter 819,95>"},
        {"\\endash", "<CodePageCharacter 819,96>"},
        {"\\emdash", "<CodePageCharacter 819,97>"},
        {"\\mac\\emdash", "<CodePageCharacter 9999,D1>"},
        {"\\mac\\bullet", "<CodePageCharacter 9999,A5>"},
        {"\\pc\\bullet", "<ExtendedCharacter 95>"},
    };
    for (const auto& c : cases) {
        std::string body = Body(c.text);
        EXPECT_EQ(body.rfind(c.prefix, 0), 0u) << c.text << ": " << body;
    }
}

}  // namespace
