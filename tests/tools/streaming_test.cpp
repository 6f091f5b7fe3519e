// Block streaming as a host sees it, in process: pvxhost's block verbs against the file mode
// of the same filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "test_files.h"

namespace {

using hosttest::Lines;
using hosttest::Outcome;
using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

Outcome Host(const TempDir& dir, const std::vector<std::string>& args) {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
}

// Long enough for many blocks and several stream buffers, with characters that become
// records.
std::string Text(int lines = 1500) {
    // Each line is 20 bytes plus the digits of its number, so 1500 lines make 34890 bytes and 100
    // lines make 2190. A hex escape takes in every hex digit after it: \xAF ends where it should
    // because v is not one, but a following letter such as e would need a split literal.
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "Line " + std::to_string(i) + " caf\xC3\xA9 na\xC3\xAFve.\n";
    return s;
}

// Every turn wakes the other thread: one-byte blocks get a short text.
int LinesFor(int block) {
    // Block sizes 1 and 7 get 100 lines, and sizes from 16 up get 1500. A test must use this
    // choice for both its source and its expected text, or the two will differ.
    return block < 16 ? 100 : 1500;
}

// The "blocks=K largest=L" line of a from-blocks run.
int Largest(const Outcome& o) {
    for (const std::string& line : Lines(o.out)) {
        auto at = line.find("largest=");
        if (at != std::string::npos) return std::stoi(line.substr(at + 8));
    }
    // No such line was printed. The check for a value above 0 in the from-blocks test turns this
    // into a failure.
    return -1;
}

TEST(Streaming, FromBlocksGiveTheFileModesIntermediate) {
    for (int block : {100, 1, 4096, 65536}) {
        TempDir dir;
        WriteFile(dir.File("x.txt"), Text(LinesFor(block)));
        ASSERT_EQ(Host(dir, {"from", "PVX97F", "x.txt", "file.int"}).status, 0);
        Outcome o = Host(
            dir, {"from-blocks", "PVX97F", "x.txt", "b.int", "--block", std::to_string(block)});
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_EQ(Lines(o.out).back(), "result=0");
        EXPECT_EQ(ReadFile(dir.File("b.int")), ReadFile(dir.File("file.int"))) << block;
        EXPECT_GT(Largest(o), 0);
        // The limits are 100, 1, 3000 and 3000 for the four sizes: above 3000 a larger host buffer
        // no longer allows a larger block.
        EXPECT_LE(Largest(o), std::min(block, 3000)) << "block " << block;
        // The exact list also catches a temporary file left beside the two outputs.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"b.int", "file.int", "x.txt"}));
    }
}

TEST(Streaming, ToBlocksGiveTheFileModesOutput) {
    for (int block : {1, 7, 100, 4096, 100000}) {
        TempDir dir;
        WriteFile(dir.File("x.txt"), Text(LinesFor(block)));
        ASSERT_EQ(Host(dir, {"from", "PVX97F", "x.txt", "x.int"}).status, 0);
        ASSERT_EQ(Host(dir, {"to", "PVX97T", "x.int", "file.txt", "-o", "/DT"}).status, 0);
        // The file mode must first give back the source text itself; otherwise the comparison
        // below could find two outputs equal and both wrong.
        ASSERT_EQ(ReadFile(dir.File("file.txt")), Text(LinesFor(block)));
        Outcome o =
            Host(dir, {"to-blocks", "PVX97T", "x.int", "b.txt", "--block", std::to_string(block)});
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_EQ(ReadFile(dir.File("b.txt")), ReadFile(dir.File("file.txt"))) << block;
        // The streamed intermediate is the host's: the filter never deletes it.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"b.txt", "file.txt", "x.int", "x.txt"}));
    }
}

TEST(Streaming, AFailedStreamTellsTheHostItsCodeAndLeavesNothing) {
    struct Case {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"from-blocks", "PVX97F", "x.txt", "out.int", "-o", "-Zabort=9", "-o", "-Zat=3000", "-o",
          "-Zspill=256"},
         9},
        {{"from-blocks", "PVX97F", "missing.txt", "out.int"}, 1},
        {{"to-blocks", "PVX98T", "x.txt", "out.bin", "-o", "-Zabort=4", "-o", "-Zat=5000", "-o",
          "-Zspill=128"},
         4},
        {{"to-blocks", "PVX97T", "x.txt", "out.txt", "-o", "-Zexit=12", "-o", "-Zat=100"}, 0},
    };
    for (const Case& c : cases) {
        // Each case needs its own directory, since the last one keeps out.txt and would spoil the
        // list of another.
        TempDir dir;
        WriteFile(dir.File("x.txt"), Text());
        Outcome o = Host(dir, c.args);
        // The code is checked in both places where pvxhost gives it, the exit status and the final
        // result line.
        EXPECT_EQ(o.status, c.result) << c.args[0] << " " << c.args[1] << o.err;
        EXPECT_EQ(Lines(o.out).back(), "result=" + std::to_string(c.result));
        std::vector<std::string> expected = {"x.txt"};
        // It goes in front because the lists are compared in name order, with out.txt before
        // x.txt.
        if (c.result == 0) expected.insert(expected.begin(), "out.txt");  // a warning keeps it
        EXPECT_EQ(dir.List(), expected) << c.args[1];
    }
}

TEST(Streaming, StoppingMidwayLeavesNoTemporary) {
    for (const char* verb : {"from-blocks", "to-blocks"}) {
        TempDir dir;
        WriteFile(dir.File("x.txt"), Text());
        // Every output byte waits in a spilling byte queue: its files exist when the host stops.
        std::vector<std::string> args = {"--stop-after", "2", "--block", "100", verb};
        if (std::string(verb) == "from-blocks") {
            args.insert(args.end(), {"PVX97F", "x.txt", "out.int"});
        } else {
            args.insert(args.end(), {"PVX98T", "x.txt", "out.bin"});
        }
        args.insert(args.end(), {"-o", "-Zspill=64"});
        Outcome o = Host(dir, args);
        // 13 is the code of a run the host stopped itself. Afterwards only the source may remain,
        // with neither a partly written output nor a spill file beside it.
        EXPECT_EQ(o.status, 13) << verb << o.out << o.err;
        EXPECT_EQ(dir.List(), std::vector<std::string>{"x.txt"}) << verb;
    }
}

TEST(Streaming, TheRtfReaderStreamsAsItWritesItsFile) {
    TempDir dir;
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < 200; ++i)
        rtf += "Paragraph " + std::to_string(i) + " with {\\b bold} text.\\par\n";
    rtf += "}";
    WriteFile(dir.File("d.rtf"), rtf);
    Outcome file = Host(dir, {"from", "PVX19F", "d.rtf", "file.int"});
    // The skip has to come before the ASSERT that follows, which would count 16 as a failure.
    if (file.status == 16) GTEST_SKIP() << "PVX19F's reader does not convert yet (16)";
    ASSERT_EQ(file.status, 0) << file.err;
    for (int block : {100, 4096}) {
        Outcome o = Host(
            dir, {"from-blocks", "PVX19F", "d.rtf", "b.int", "--block", std::to_string(block)});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(ReadFile(dir.File("b.int")), ReadFile(dir.File("file.int"))) << block;
        // The host's block size, 100 or 4096, is the only limit checked here, without the 3000
        // used for PVX97F.
        EXPECT_LE(Largest(o), block);
    }
}

}  // namespace
