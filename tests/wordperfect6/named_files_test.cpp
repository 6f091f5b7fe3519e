// Files a document names are looked for only inside the document's own directory: an
// included file named by an absolute path and a box's picture one directory up are neither
// opened nor probed, and none of their bytes reach the stream.
#include <gtest/gtest.h>

#include <string>

#include "host_process.h"
#include "picture_fixtures.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;

Document NamingFilesOutside() {
    Document doc;
    doc.packets.push_back(Packet{0x0C, WideText("/etc/passwd"), 0});
    doc.packets.push_back(Packet{0x41, BoxPacket(3, {0, 0, 0, 0, 1200, 1200}), 9});
    doc.packets.push_back(Packet{0x40, GraphicsListPacket({}, "../outside.bmp"), 0});
    doc.text =
        "a" + Function(0xD4, 0x09, U16(1), {1}) + "b" + Function(0xDF, 1, BoxData(), {2, 3}) + "c";
    return doc;
}

// A 2 by 2 bitmap file.
std::string Bitmap() {
    std::string bmp = "BM";
    picfix::Le32(bmp, 70);
    picfix::Le32(bmp, 0);
    picfix::Le32(bmp, 54);
    picfix::Le32(bmp, 40);
    picfix::Le32(bmp, 2);
    picfix::Le32(bmp, 2);
    picfix::Le16(bmp, 1);
    picfix::Le16(bmp, 24);
    for (int i = 0; i < 6; ++i)
        picfix::Le32(bmp, 0);
    return bmp + std::string(16, '\x7F');
}

TEST(Wp6NamedFiles, FilesOutsideTheDocumentsDirectoryAreNeverOpened) {
    const std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    testfilter::TempDir dir;
    const std::string bitmap = Bitmap();
    testfilter::WriteFile(dir.File("outside.bmp"), bitmap);
    hosttest::RunProgram("/bin/mkdir", {dir.File("docs")});
    testfilter::WriteFile(dir.File("docs/doc.wpd"), NamingFilesOutside().Build());

    hosttest::Outcome run = hosttest::RunProgram(
        strace, {"-f", "-e", "trace=%file", "-o", dir.File("trace.log"), hosttest::Pvxhost(),
                 "from", "PVX48F", dir.File("docs/doc.wpd"), dir.File("doc.int")});
    ASSERT_NE(run.out.find("result=0"), std::string::npos) << run.out << run.err;
    const std::string trace = testfilter::ReadFile(dir.File("trace.log"));
    ASSERT_NE(trace.find("docs/doc.wpd"), std::string::npos) << "strace traced nothing";
    EXPECT_EQ(trace.find("\"/etc/passwd\""), std::string::npos);
    EXPECT_EQ(trace.find("\"" + dir.File("outside.bmp") + "\""), std::string::npos);
    EXPECT_EQ(trace.find("../outside.bmp"), std::string::npos);

    // The names stand in the stream as the document gives them; no byte of either file does.
    const std::string stream = testfilter::ReadFile(dir.File("doc.int"));
    EXPECT_NE(stream.find("/etc/passwd"), std::string::npos);
    EXPECT_NE(stream.find("../outside.bmp"), std::string::npos);
    EXPECT_EQ(stream.find("root:"), std::string::npos);
    EXPECT_EQ(stream.find(picfix::Hex(bitmap).substr(0, 40)), std::string::npos);
    EXPECT_EQ(stream.find("7F7F7F7F"), std::string::npos);
}

}  // namespace
