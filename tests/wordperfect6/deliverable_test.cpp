// PVX48F as a host sees it: loaded from build/bin and driven through pvxhost, the same stream
// whichever way the host serves the files and however many runs a process makes, and on to
// RTF through PVX19T for LibreOffice to read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "reader/wp6_reader.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

using hosttest::Outcome;
using namespace wp6test;

Outcome Host(const testfilter::TempDir& dir, const std::vector<std::string>& args) {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
}

std::string LastLine(const Outcome& o) {
    std::vector<std::string> lines = hosttest::Lines(o.out);
    return lines.empty() ? "" : lines.back();
}

// A document that changes much of the reader's state on its way: fonts, a style, tab stops,
// columns, spacing, attributes and sizes.
Document BusyDocument() {
    Document doc;
    doc.packets.push_back(Packet{0x55, FontDescriptor("Arial"), 0});
    doc.packets.push_back(Packet{0x25, InitialFont(1, 600), 9});
    doc.packets.push_back(
        Packet{0x30, Style(2, WideText("Body"), Function(0xD3, 0x05, "\x01"), ""), 0x0B});
    doc.text = Function(0xD3, 0x0A, U16(0x8000) + U16(1)) + Function(0xD3, 0x0B, U16(500)) +
               Function(0xD3, 0x05, "\x02") + "First" + AttributeOn(0) + "Big" + AttributeOff(0) +
               kHardReturn + Function(0xD4, 0x1C, "DE") +
               Function(0xD3, 0x04, "\x01" + U16(0) + "\x01" + "\x01" + U16(2400)) + "Second" +
               kSoftReturn + "line" + kHardReturn;
    for (int i = 0; i < 200; ++i)
        doc.text += "Paragraph " + std::to_string(i) + kSoftSpace + "text" + kHardReturn;
    return doc;
}

TEST(Wp6Deliverable, ConvertsThroughPvxhostAndPassesTheChecker) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.wpd"), BusyDocument().Build());
    Outcome o = Host(dir, {"from", "PVX48F", "doc.wpd", "doc.int"});
    EXPECT_EQ(LastLine(o), "result=0") << o.out << o.err;
    Outcome check =
        hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", dir.File("doc.int")});
    EXPECT_EQ(check.status, 0) << check.err;
    // Both versions are read alike, whichever format name the host gives.
    Outcome v60 = Host(dir, {"from", "PVX48F", "doc.wpd", "v60.int", "-f", "WordPerfect 6.0"});
    EXPECT_EQ(LastLine(v60), "result=0");
    EXPECT_EQ(testfilter::ReadFile(dir.File("v60.int")), testfilter::ReadFile(dir.File("doc.int")));
}

// Every run starts from the same state: a process's later runs (through the separate
// converter program), runs whose files the host serves, and block runs give the same bytes.
TEST(Wp6Deliverable, EveryRunGivesTheSameStream) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.wpd"), BusyDocument().Build());
    ASSERT_EQ(LastLine(Host(dir, {"from", "PVX48F", "doc.wpd", "one.int"})), "result=0");
    const std::string one = testfilter::ReadFile(dir.File("one.int"));
    ASSERT_FALSE(one.empty());

    Outcome many =
        Host(dir, {"--repeat", "2", "--concurrent", "2", "from", "PVX48F", "doc.wpd", "many.int"});
    EXPECT_EQ(LastLine(many).substr(LastLine(many).find("result=")), "result=0") << many.out;
    EXPECT_EQ(testfilter::ReadFile(dir.File("many.int.1")), one);
    EXPECT_EQ(testfilter::ReadFile(dir.File("many.int.2")), one);

    ASSERT_EQ(LastLine(Host(dir, {"--ifs", "from", "PVX48F", "doc.wpd", "ifs.int"})), "result=0");
    EXPECT_EQ(testfilter::ReadFile(dir.File("ifs.int")), one);

    Outcome blocks =
        Host(dir, {"--block", "300", "from-blocks", "PVX48F", "doc.wpd", "blocks.int"});
    ASSERT_EQ(LastLine(blocks), "result=0") << blocks.out << blocks.err;
    EXPECT_EQ(testfilter::ReadFile(dir.File("blocks.int")), one);

    // And in one process without the hand-over: two runs of the document routine.
    std::string first;
    std::string second;
    for (std::string* out : {&first, &second}) {
        testfilter::RunSpec run;
        run.direction = pvx::Direction::From;
        run.first = dir.File("doc.wpd");
        run.second = dir.File("inproc.int");
        ASSERT_EQ(testfilter::RunFilter(run, testfilter::Body(pvx::ConvertWp6Document)), 0);
        *out = testfilter::ReadFile(dir.File("inproc.int"));
    }
    EXPECT_EQ(first, one);
    EXPECT_EQ(second, one);
}

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : hosttest::Lines(text)) {
        std::string squeezed;
        for (char c : line) {
            if (c == '\r') continue;
            bool blank = c == ' ' || c == '\t';
            if (blank && (squeezed.empty() || squeezed.back() == ' ')) continue;
            squeezed += blank ? ' ' : c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ')
            squeezed.pop_back();
        // LibreOffice starts its text with a byte-order mark.
        if (squeezed.rfind("\xEF\xBB\xBF", 0) == 0) squeezed.erase(0, 3);
        out.push_back(squeezed);
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// On to RTF: LibreOffice reads the same paragraphs from our RTF as wpd2text from the document.
TEST(Wp6Deliverable, RtfFromWordPerfectOpensInLibreOffice) {
    const std::string wpd2text = FindProgram("wpd2text");
    if (wpd2text.empty()) GTEST_SKIP() << "wpd2text (libwpd-tools) is not installed";
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    testfilter::TempDir dir;
    Document doc;
    doc.packets.push_back(Packet{0x55, FontDescriptor("Times New Roman"), 0});
    doc.text = Function(0xD3, 0x05, "\x02") + "A centred " + AttributeOn(12) + "title" +
               AttributeOff(12) + kHardReturn + Function(0xD3, 0x05, std::string(1, '\0')) + "Caf" +
               ExtendedChar(1, 41) + kSoftSpace + "au" + kSoftSpace + "lait" + kSoftReturn +
               "continues" + kSoftSpace + "here." + kHardReturn + kHardReturn + "Last" +
               kSoftSpace + "line";
    testfilter::WriteFile(dir.File("doc.wpd"), doc.Build());
    ASSERT_EQ(LastLine(Host(dir, {"from", "PVX48F", "doc.wpd", "doc.int"})), "result=0");
    ASSERT_EQ(LastLine(Host(dir, {"to", "PVX19T", "doc.int", "doc.rtf"})), "result=0");
    lotest::ConvertAll({dir.File("doc.rtf")}, "txt:Text", dir.path(), dir.File("profile"));
    ASSERT_TRUE(testfilter::Exists(dir.File("doc.txt")));
    Outcome expected = hosttest::RunProgram(wpd2text, {dir.File("doc.wpd")});
    EXPECT_EQ(Paragraphs(testfilter::ReadFile(dir.File("doc.txt"))), Paragraphs(expected.out));
    EXPECT_EQ(Paragraphs(expected.out).size(), 4u);
}

}  // namespace
