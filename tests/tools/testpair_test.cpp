// The test pair as built (PVX97F.so and PVX97T.so beside this program), driven by pvxhost:
// UTF-8 text to the intermediate format and back.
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
    WriteFile(dir.File("a.txt"), "caf\xC3\xA9\n");
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "a.int"}), 0);
    EXPECT_EQ(ReadFile(dir.File("a.int")), Record("DID", {"97"}) + "caf" +
                                               Record("XCS", {"819", "E9"}) +
                                               Record("UCS", {"82"}) + Record("HNL"));
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "caf\xC3\xA9\n");
}

// Characters beyond the Windows set travel in the code page of the runtime's table that holds
// them and come back as themselves; what no page holds is left out with warning 12. A
// byte-order mark is passed over, and a byte that begins no UTF-8 character is taken as the
// Windows character it was in older text.
TEST_F(TestPair, UnicodeTextArrivesInTheRuntimesCodePages) {
    const struct {
        const char* name;
        std::string text;
        std::string back;
        int result;
    } cases[] = {
        {"mark", "\xEF\xBB\xBF\xC3\xA9 \xC5\xBC \xE2\x80\x9E \xCE\xA9\n",
         "\xC3\xA9 \xC5\xBC \xE2\x80\x9E \xCE\xA9\n", 0},
        {"cyrillic", "a \xD0\x9F\xD1\x80\xD0\xB8 b\n", "a  b\n", 12},
        {"emoji", "\xF0\x9F\x98\x80!\n", "!\n", 12},
        {"older", "caf\xE9 \x93x\x94\n", "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D\n", 0},
        {"cut", "ab\xC5", "ab\xC3\x85", 0},
        // Later in the text the mark is a character that no code page holds.
        {"mark later", "x\xEF\xBB\xBF", "x", 12},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("a.txt"), c.text);
        ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "a.int"}), c.result) << c.name;
        ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0) << c.name;
        EXPECT_EQ(ReadFile(dir.File("b.txt")), c.back) << c.name;
    }
}

// Every character of the Windows set, controls included, comes back, and the stream holds
// nothing but 7-bit text and record frames. The bytes from 128 on stand as an older program
// wrote them: each is read as its Windows character and comes back in UTF-8, which reads as
// the same stream again.
TEST_F(TestPair, EveryWindowsCharacterComesBackAndTheStreamIsSevenBit) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        // The Windows set leaves these bytes undefined.
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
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
    const std::string back = ReadFile(dir.File("b.txt"));
    WriteFile(dir.File("b2.txt"), back);
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "a.txt", "first.int"}), 0);
    ASSERT_EQ(Host(dir, {"from", "PVX97F", "b2.txt", "second.int"}), 0);
    EXPECT_EQ(ReadFile(dir.File("second.int")), ReadFile(dir.File("first.int")));
    EXPECT_EQ(back.substr(0, 128), all.substr(0, 128));
    EXPECT_EQ(back.substr(back.size() - 4), "\xC3\xBE\xC3\xBF");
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
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "Hi\xC3\xA9\xC3\xBC\x09\xC3\xA4\n");
}

TEST_F(TestPair, AStreamWithoutASourceFilterRecordIsReadFromItsFirstByte) {
    WriteFile(dir.File("a.int"), "Hello" + Record("HNL"));
    ASSERT_EQ(Host(dir, {"to", "PVX97T", "a.int", "b.txt"}), 0);
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "Hello\n");
}

}  // namespace
