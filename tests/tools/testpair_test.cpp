// The test pair as built (PVX97F.so and PVX97T.so beside this program), driven by pvxhost:
// text in the Windows character set to the intermediate format and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "record_text.h"
#include "test_files.h"

namespace {

using recordtext::Record;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

int Host(const TempDir& dir, const std::vector<std::string>& words) {
    return hosttest::RunProgram(hosttest::Pvxhost(), words, dir.path()).status;
}

class TestPair : public testing::Test {
  protected:
    void SetUp() override {
        if (::access((hosttest::BinDir() + "/PVX97F.so").c_str(), R_OK) != 0 ||
            ::access(hosttest::Pvxhost().c_str(), X_OK) != 0) {
            FAIL() << "PVX97F.so and pvxhost must be built in " << hosttest::BinDir();
        }
    }
    TempDir dir;
};

TEST_F(TestPair, EAcuteTravelsAsACodePageCharacterAndComesBack) {
    WriteFile(dir.File("a.txt"), "caf\xE9\n");
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "a.int"}), 0);
    EXPECT_EQ(ReadFile(dir.File("a.int")), Record("DID", {"97"}) + "caf" +
                                               Record("XCS", {"819", "E9"}) +
                                               Record("UCS", {"82"}) + Record("HNL"));
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "caf\xE9\n");
}

TEST_F(TestPair, EveryByteComesBackAndTheStreamIsSevenBit) {
    std::string all;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < 256; ++c)
            all += static_cast<char>(c);
    }
    WriteFile(dir.File("a.txt"), all);
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "a.int"}), 0);
    for (unsigned char b : ReadFile(dir.File("a.int"))) {
        // Text bytes, or the frame of a record: no control travels bare.
        ASSERT_TRUE((b >= 32 && b < 128) || b == 0x1B || b == 0x1D || b == 0x1E || b == 0x1F)
            << static_cast<int>(b);
    }
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    EXPECT_EQ(ReadFile(dir.File("b.txt")), all);
}

// A stream another filter wrote: records PVX97T does not know are skipped whole, nested ones
// included, and a reader that does not know the page reads the 437 form.
TEST_F(TestPair, AForeignStream) {
    std::string hidden =
        "\x1B\x1D"
        "CMT"
        "secret" +
        Record("UCS", {"81"}) + "\x1F\x1E";
    WriteFile(dir.File("a.int"), Record("DID", {"19"}) + Record("BBT", {"500"}) + "Hi" +
                                     Record("EBT") + Record("XCS", {"819", "E9"}) +
                                     Record("UCS", {"82"}) + hidden +
                                     Record("XCS", {"4711", "99"}) + Record("UCS", {"81"}) +
                                     Record("HEX", {"09"}) + "\x84" + Record("HNL"));
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    // u diaeresis from the 437 forms; 437's 0x84 standing for itself in the text.
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "Hi\xE9\xFC\x09\xE4\n");
}

TEST_F(TestPair, AStreamWithoutASourceFilterRecordIsReadFromItsFirstByte) {
    WriteFile(dir.File("a.int"), "Hello" + Record("HNL"));
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "Hello\n");
}

}  // namespace
