// The document sections: summary, line numbering, contents names, note kind, start layout,
// and section headers the reader skips.
#include <gtest/gtest.h>

#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::FirstRecord;

const std::string kBody = "Text\r\n\r\n";

TEST(TarnlySections, LineNumberingOptions) {
    const struct {
        int value;
        const char* record;  // "" for none
    } cases[] = {
        {144, "<LineNumbering 00,00,E1,06>"}, {2, ""},
        {0, "<LineNumbering 00,00,81,06>"},   {16, "<LineNumbering 00,00,A1,06>"},
        {128, "<LineNumbering 00,00,C1,06>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertTny(tny::Document().LineNumbering(c.value).WithBody(kBody));
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(FirstRecord(out.all, "LineNumbering"), c.record) << c.value;
    }
}

TEST(TarnlySections, SummaryLinesGiveOneFieldFewerThanTheyAre) {
    // The fields by line: 1 subject, 2 author, 3 last saved by, 4 comments, 5 the title group.
    const struct {
        std::vector<std::string> lines;
        const char* record;
    } cases[] = {
        {{"Subject", "Author", "Editor"}, "<DocumentSummary Subject,Author>"},
        {{"Subject", "Author", "Editor", "Notes", "Group"},
         "<DocumentSummary Subject,Author,Editor,>"},
        {{"Only"}, "<DocumentSummary>"},
        // Escapes are decoded; a CR goes, an LF becomes a blank.
        {{"a<<b<;>c<*->d<**>e", "x"}, "<DocumentSummary a<b>cd e>"},
    };
    for (const auto& c : cases) {
        auto out =
            ConvertTny(tny::Document().Summary(c.lines).AddStyle(tny::Style{}).WithBody(kBody));
        ASSERT_EQ(out.result, 0);
        EXPECT_TRUE(out.problems.empty()) << out.problems.front();
        // Directly behind the first record, ahead of the font table.
        EXPECT_EQ(out.all.find("<DocumentSummary"), std::string("<SourceFilterId 33>").size());
        EXPECT_EQ(FirstRecord(out.all, "DocumentSummary"), c.record);
        // The "[tag]" that ended the list is still read.
        EXPECT_NE(out.all.find("<NamedFormatDefinition Body Text,0"), std::string::npos);
    }
}

TEST(TarnlySections, TheWritersTwentyLinesAndClosingLineGiveAllTwentyFields) {
    std::vector<std::string> fields(20);
    for (int i = 0; i < 20; ++i)
        fields[static_cast<size_t>(i)] = "L" + std::to_string(i + 1);
    // The lines of the number fields: revision, minutes, pages, words, characters.
    fields[6] = "70000";
    fields[8] = "about 9";
    fields[9] = "ten";
    fields[10] = "99999";
    fields[11] = "4294967296";
    auto out = ConvertTny(tny::Document().Summary(tny::FullSummary(fields)).WithBody(kBody));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // Field k from the line whose map value is k; fields 7, 8, 13, 14 and 20 have no line.
    // A number field takes the first number of its line, within its range.
    EXPECT_EQ(
        FirstRecord(out.all, "DocumentSummary"),
        "<DocumentSummary L1,L2,L3,L15,L4,L5,,,L17,L18,L19,L20,,,,2147483647,99999,9,65535,>");
}

TEST(TarnlySections, ContentsNamesMarkTheirStylesParagraphs) {
    tny::Style a;
    a.name = "Chapter";
    tny::Style b;
    b.name = "Title";
    const std::string body = "@Chapter@One\r\n\r\n@Title@Two\r\n\r\n";
    auto named = ConvertTny(
        tny::Document().Contents("Other", "", "Chapter").AddStyle(a).AddStyle(b).WithBody(body));
    EXPECT_NE(named.body.find("<MarkedTextBegin 02>One"), std::string::npos) << named.body;
    EXPECT_EQ(Count(named.body, "<MarkedTextBegin"), 1);
    auto by_default = ConvertTny(tny::Document().AddStyle(a).AddStyle(b).WithBody(body));
    EXPECT_NE(by_default.body.find("<MarkedTextBegin 00>Two"), std::string::npos);
    EXPECT_EQ(Count(by_default.body, "<MarkedTextBegin"), 1);
    EXPECT_EQ(Count(by_default.body, "<MarkedTextEnd 00>"), 1);
}

TEST(TarnlySections, StartLayoutCountsFromZeroAmongTheLayoutsBeforeIt) {
    tny::Layout narrow;
    narrow.width = 10080;
    const struct {
        std::string document;
        const char* width;
    } cases[] = {
        {tny::Document().AddLayout({}).AddLayout(narrow).StartLayout(1).WithBody(kBody),
         "<PageWidth 70,10080>"},
        {tny::Document().AddLayout({}).AddLayout(narrow).StartLayout(0).WithBody(kBody),
         "<PageWidth 85,12240>"},
        {tny::Document().AddLayout({}).AddLayout(narrow).StartLayout(2).WithBody(kBody),
         "<PageWidth 85,12240>"},
        {tny::Document().StartLayout(1).AddLayout({}).AddLayout(narrow).WithBody(kBody),
         "<PageWidth 85,12240>"},
        {tny::Document().AddLayout({}).AddLayout(narrow).StartLayout(-1).WithBody(kBody),
         "<PageWidth 85,12240>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertTny(c.document);
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(FirstRecord(out.all, "PageWidth"), c.width);
    }
}

TEST(TarnlySections, SkippedSectionsAndOverlongNamesLeaveTheRestConverted) {
    const std::string long_name(60, 'n');
    auto out = ConvertTny(tny::Document()
                              .Section("prn", {"printer [x] settings"})
                              .Section("docopts", {"1", "2"})
                              .Section(long_name, {"value"})
                              .LineNumbering(0)
                              .WithBody(kBody));
    EXPECT_EQ(out.result, 12);
    ASSERT_EQ(out.reasons.size(), 1u);
    EXPECT_NE(out.reasons[0].find("section name"), std::string::npos);
    EXPECT_NE(out.all.find("<LineNumbering"), std::string::npos);
    EXPECT_EQ(tnytest::PlainText(out), "Text\n");

    // A frame cut short by the end of the sections is left out, and the run says so.
    auto frame = ConvertTny(tny::Document().Section("frm", {"1", "512", "0"}).WithBody(kBody));
    EXPECT_EQ(frame.result, 12);
    EXPECT_EQ(tnytest::PlainText(frame), "Text\n");
}

TEST(TarnlySections, NoteKindSelectsEndnotes) {
    for (int kind : {0, 1}) {
        auto out =
            ConvertTny(tny::Document().NoteKind(kind).WithBody("A<:F\r\nnote\r\n\r\n>.\r\n\r\n"));
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(FirstRecord(out.body, "FootnoteBegin")
                      .rfind(kind == 0 ? "<FootnoteBegin 00," : "<FootnoteBegin 02,", 0),
                  0u);
    }
}

}  // namespace
