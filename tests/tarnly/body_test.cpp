// Body text: line ends, escapes, toggles, style switches, tabs and the line estimate.
#include <gtest/gtest.h>

#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::Minimal;
using tnytest::TextRecords;

struct BodyCase {
    const char* body;
    const char* records;  // TextRecords of the minimal document around it
};

void ExpectBodies(const BodyCase* begin, const BodyCase* end,
                  const tny::Document& document = tny::Document()) {
    for (const BodyCase* c = begin; c != end; ++c) {
        auto out = ConvertTny(document.WithBody(c->body));
        EXPECT_EQ(out.result, 0) << c->body;
        EXPECT_TRUE(out.problems.empty()) << c->body << ": " << out.problems.front();
        EXPECT_EQ(TextRecords(out), c->records) << c->body;
    }
}

TEST(TarnlyBody, LineEndsJoinLinesEndParagraphsAndEndTheText) {
    const BodyCase cases[] = {
        {"ab\r\ncd\r\n\r\n", "abcd<HardReturn>"},
        {"x\r\n\r\n\r\ny\r\n\r\n", "x<HardReturn><HardReturn>y<HardReturn>"},
        {"x\n\ny\n\n", "x<HardReturn>y<HardReturn>"},
        {"x\r\n", "x"},
        {"x", "x"},
        // A lone CR takes the byte after it.
        {"ab\rXcd\r\n\r\n", "abcd<HardReturn>"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(TarnlyBody, Escapes) {
    const BodyCase cases[] = {
        {"<< <;> <[>\r\n", "< > ["},
        {"@@ at a start, a@@b\r\n", "@ at a start, a@@b"},
        {"a<**>b\r\n", "a<LineBreak><HardReturn>b"},
        {"<\\i></`>\r\n", "<CodePageCharacter 819,E9><ExtendedCharacter 82><HardSpace>"},
        // Control characters reach the stream as records, never bare.
        {"<*;>\r\n", "<CodePageCharacter 819,1B>_"},
        {"a<", "a"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(TarnlyBody, TogglesWriteTheirCodesOnlyWhenTheyChangeSomething) {
    const BodyCase cases[] = {
        {"<+!>a<+!>b<-!>c<-!>\r\n", "<BoldOn>ab<BoldOff>c"},
        {"<+\">i<-\"><+#>u<-#><+)>d<-)>\r\n",
         "<ItalicOn>i<ItalicOff><UnderlineOn>u<UnderlineOff><DoubleUnderlineOn>d"
         "<DoubleUnderlineOff>"},
        {"<+$>w<-$>\r\n", "<UnderlineMode 2,0><UnderlineOn>w<UnderlineMode 0,2><UnderlineOff>"},
        {"<+,>LOWER <-,><+->hello wORLD\r\n", "lower Hello World"},
        {"<+&>2<-&><+'>x<-'>\r\n", "<SuperscriptOn>2<SuperscriptOff><SubscriptOn>x<SubscriptOff>"},
        // A line set flush right, closed at the paragraph's end, also when its toggle went
        // off before (which writes left alignment).
        {"<+A>r<-A>\r\n", "<JustifyRight><FlushRightBegin 10,75,75>r<FlushRightEnd>"},
        {"<+B>c\r\n", "<JustifyCenter><CenterBegin 0,33,42>c<CenterEnd>"},
        // Attributes still on at a paragraph end are turned off there.
        {"<+!>open\r\n\r\nnext\r\n\r\n", "<BoldOn>open<BoldOff><HardReturn>next<HardReturn>"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(TarnlyBody, StyleSwitchesOnlyAtTheStartOfALine) {
    tny::Style title;
    title.name = "Title";
    const tny::Document document = tny::Document().AddStyle(title).AddStyle(tny::Style{});
    const struct {
        const char* body;
        const char* expected;  // the paragraphs' style names and texts
    } cases[] = {
        {"@Title@Head\r\n\r\nText\r\n\r\n", "Title:Head|Body Text:Text|"},
        {"x @Title@ y\r\n\r\n", "Body Text:x @Title@ y|"},
        {"a\r\n@Title@b\r\n\r\n", "Body Text:a|Title:b|"},
        {"@Nothing@Text\r\n\r\n", "Body Text:Text|"},
        {"@Title@\r\n\r\nText\r\n\r\n", "Body Text:Text|"},
        {"@Title no end\r\n\r\n", "Body Text:@Title no end|"},
    };
    for (const auto& c : cases) {
        auto out = ConvertTny(document.WithBody(c.body));
        ASSERT_EQ(out.result, 0) << c.body;
        std::string seen;
        for (const pvxdump::Entry& e : out.parsed.entries) {
            if (e.depth != 0) continue;
            if (e.is_record && e.letters == "STY") seen += e.params[0].bytes + ":";
            if (!e.is_record && out.body.find(e.text) != std::string::npos) seen += e.text;
            if (e.is_record && e.letters == "STF") seen += "|";
        }
        EXPECT_EQ(seen, c.expected) << c.body;
    }
}

TEST(TarnlyBody, TabsGoToTheNextStopOfTheirKind) {
    tny::Style tabbed;
    tabbed.breaks = 0x20;
    tabbed.tabs = {{1, 1440}, {2, 2880}, {3, 4320}, {4, 5760}};
    const BodyCase cases[] = {
        {"a\tb\tc\td\te\tf\r\n",
         "<TabStopScale 00,4,1440,2880,4320,5760,L,C,R,D><TabStopTable>a<AdvanceToNextStop>b"
         "<AdvanceToNextStop>c<FlushRightBegin 44,30,30>d<DecimalTab>e<AdvanceToNextStop>f"},
    };
    ExpectBodies(std::begin(cases), std::end(cases), tny::Document().AddStyle(tabbed));
    // Without stops to the right the tab advances without moving the line.
    const BodyCase plain[] = {{"a\tb\r\n", "a<AdvanceToNextStop>b"}};
    ExpectBodies(std::begin(plain), std::end(plain));
}

TEST(TarnlyBody, LongLinesGetSoftLineEndsAndFullPagesSoftPageBreaks) {
    std::string words;
    for (int i = 0; i < 4000; ++i)
        words += "word ";
    auto out = ConvertTny(Minimal(words + "\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    const int lines = Count(out.body, "<SoftReturn>");
    const int pages = Count(out.body, "<SoftPageBreak>");
    // 20000 characters at 60 to a 6.5-inch line, 54 lines to a page.
    EXPECT_GT(lines, 200);
    EXPECT_LT(lines, 400);
    EXPECT_EQ(pages, lines / 54);
    // Every word stays whole: the breaks stand where the blanks were.
    std::string text = tnytest::PlainText(out);
    EXPECT_EQ(Count(text, "word"), 4000);
    EXPECT_EQ(text.find("wo\n"), std::string::npos);
}

}  // namespace
