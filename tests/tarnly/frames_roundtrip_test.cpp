// The generated documents through the reader, the writer and the reader again: the same
// records but for the differences kept on purpose, listed here.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tarnly_test_support.h"
#include "test_filter.h"
#include "tny_builder.h"
#include "writer_support.h"

namespace {

// What a pass through a Tarnly Pro document changes on purpose:
// - soft page breaks: each side estimates the pages anew;
// - the last paragraph of a table cell ends with a paragraph end of its own;
// - a frame's text repeats the frame's tab stops at the start of its paragraphs;
// - cells lose their shading: the writer's cell lines carry none;
// - a picture in the text has no position of its own: it comes back at 0, 0.
std::string Normalised(std::string s) {
    const char* const kKept[][2] = {
        {"<SoftPageBreak>", ""},
        {"<HardReturn><ColumnBreak>", "<ColumnBreak>"},
        {"(<TabStopScale 00,0><TabStopTable>)+", "<TabStopScale 00,0><TabStopTable>"},
        {"<HardReturn><TabStopScale 00,0><TabStopTable>", "<HardReturn>"},
        {"<Shading [^>]*>", ""},
        {"<PictureHeader (\\d+),(\\d+),\\d+,\\d+,", "<PictureHeader $1,$2,x,y,"},
    };
    for (const auto& k : kKept)
        s = std::regex_replace(s, std::regex(k[0]), k[1]);
    return s;
}

tnytest::Converted ReadWith(const std::string& document) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.tny"), document);
    return tnytest::ConvertFile(dir.File("doc.tny"), {"/G1"});
}

TEST(TarnlyFramesRoundTrip, GeneratedDocumentsKeepTheirFramesTablesAndPictures) {
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        if (f.name != "frames.tny" && f.name != "pictures.tny" && f.name != "nested.tny") continue;
        auto first = ReadWith(f.bytes);
        ASSERT_TRUE(first.result == 0 || first.result == 12) << f.name;
        auto written = tnywtest::Write(first.bytes);
        ASSERT_TRUE(written.result == 0 || written.result == 12) << f.name;
        for (const std::string& problem : tnywtest::FormatProblems(written.document))
            ADD_FAILURE() << f.name << ": " << problem;
        auto back = ReadWith(written.document);
        EXPECT_TRUE(back.result == 0 || back.result == 12) << f.name;
        EXPECT_EQ(Normalised(tnytest::TextRecords(back)), Normalised(tnytest::TextRecords(first)))
            << f.name;
    }
}

}  // namespace
