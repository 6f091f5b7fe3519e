// Whole documents: the records every stream starts with, refusals, the version code, and the
// end of the input.
#include <gtest/gtest.h>

#include <string>

#include "pvx/exit_code.h"
#include "reader/rtf_reader.h"
#include "rtf_test_support.h"
#include "test_filter.h"

namespace {

using rtftest::ConvertRtf;

const char kPrologue[] =
    "<SourceFilterId 19><LeftRightMargins 13,72,13,72,1800,10440><PageLength 66,54,66,54>"
    "<TopMargin 6,6><BottomMargin 6><HeaderMargin 3,720><FooterMargin 3,720><JustifyLeft>"
    "<UnderlineMode 0,2><TabStopScale 00,14,0,720,1440,2160,2880,3600,4320,5040,5760,6480,"
    "7200,7920,8640,9360,N,N,N,N,N,N,N,N,N,N,N,N,N,N><TabStopTable>";

TEST(RtfDocument, HelloWorldConvertsWithThePageDefaultsFirst) {
    auto c = ConvertRtf("{\\rtf1\\ansi Hello world\\par}");
    ASSERT_EQ(c.result, pvx::kExitSuccess);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    EXPECT_EQ(c.all,
              std::string(kPrologue) + "<FontChange 10,0,10,0,240,Tms Rmn>Hello world<HardReturn>");
}

TEST(RtfDocument, TheSignatureDecides) {
    struct Case {
        const char* input;
        int result;
    } cases[] = {
        {"{\\rtf1 x}", pvx::kExitSuccess},
        {"{\\RTF1 x}", pvx::kExitSuccess},
        {"{\\rTf", pvx::kExitWarningDamaged},   // RTF, cut off after its signature
        {"{\\\r\nrtf1 x}", pvx::kExitSuccess},  // line ends among the first bytes do not count
        {"{ \\rtf1 x}", pvx::kExitWrongFormat},
        {"{\\rt", pvx::kExitWrongFormat},  // shorter than five bytes
        {"", pvx::kExitWrongFormat},
        {"\\rtf1{}", pvx::kExitWrongFormat},
        {"{\\doc}", pvx::kExitWrongFormat},
        {"PK\x03\x04 not rtf", pvx::kExitWrongFormat},
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf(c.input);
        EXPECT_EQ(out.result, c.result) << c.input;
        if (c.result == pvx::kExitWrongFormat) {
            EXPECT_TRUE(out.bytes.empty()) << "a refused run leaves no stream";
        }
    }
}

TEST(RtfDocument, FilesThatCannotBeOpenedOrCreated) {
    testfilter::TempDir dir;
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = dir.File("missing.rtf");
    run.second = dir.File("out.int");
    auto reader =
        testfilter::Body([](int argc, char** argv) { return pvx::RtfToIntermediate(argc, argv); });
    EXPECT_EQ(testfilter::RunFilter(run, reader), pvx::kExitCannotOpen);
    EXPECT_FALSE(testfilter::Exists(run.second));

    testfilter::WriteFile(dir.File("doc.rtf"), "{\\rtf1 text}");
    run.first = dir.File("doc.rtf");
    run.second = dir.File("no-such-directory/out.int");
    EXPECT_EQ(testfilter::RunFilter(run, reader), pvx::kExitCannotCreate);
}

TEST(RtfDocument, EveryRunStartsAfresh) {
    // A first document leaves bold, a colour and a style of line spacing behind; the second
    // must not see any of it.
    // Cut off, so that no brace takes the state back (and the run says the input ends early).
    auto first = ConvertRtf("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\b\\cf1\\sl480 x");
    ASSERT_EQ(first.result, 5);
    auto second = ConvertRtf("{\\rtf1 y\\par}");
    EXPECT_EQ(second.body, "<FontChange 10,0,10,0,240,Tms Rmn>y<HardReturn>");
}

TEST(RtfDocument, TheEndOfTheInputClosesWhatStandsOpen) {
    struct Case {
        const char* input;
        const char* body;
    } cases[] = {
        // Hidden text without its closing brace: the wrapper is still closed.
        {"{\\rtf1 a{\\v b", "<FontChange 10,0,10,0,240,Tms Rmn>a<HiddenText b>"},
        {"{\\rtf1 {\\deleted gone", "<FontChange 10,0,10,0,240,Tms Rmn><DeletedText gone>"},
        // Nothing is added for a control word the input ends in.
        {"{\\rtf1 a\\b", "<FontChange 10,0,10,0,240,Tms Rmn>a"},
        {"{\\rtf1 a\\", "<FontChange 10,0,10,0,240,Tms Rmn>a"},
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf(c.input);
        // The input is cut off: what was read is kept, and the run says so.
        EXPECT_EQ(out.result, 5) << c.input;
        EXPECT_TRUE(out.problems.empty()) << c.input << ": " << out.problems.front();
        EXPECT_EQ(out.body, c.body) << c.input;
    }
}

TEST(RtfDocument, TheVersionCodeNamesTheFontMap) {
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Helv;}}\\f0 x}";
    const std::string map = "Helv;12\n";
    struct Case {
        const char* format;
        const char* map_file;
        bool mapped;
    } cases[] = {
        {"0", "rtf-xxx.dat", true},
        {"xfmine.dat", "mine.dat", true},
        {"xyFmine.dat", "mine.dat", true},
        {"xfmine.dat", "rtf-xxx.dat", false},  // the default name is not looked for then
    };
    for (const Case& c : cases) {
        rtftest::Setup setup;
        setup.files = {{c.map_file, map}};
        setup.format = c.format;
        auto out = ConvertRtf(rtf, setup);
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(rtftest::Count(out.body, "<FontTable 1,3,00,12,Helv,00>"), c.mapped ? 1 : 0)
            << c.format << " " << out.body;
    }
}

}  // namespace
