// The frame checks: the published check values, and random buffers against independent
// implementations (zlib's crc32, python3-crcmod's "x-25").
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "link/crc.h"
#include "test_files.h"

namespace {

using xpc::CalculateCrc;

// An empty buffer gives 0 in both widths. A null pointer gives 0 too, even with a length of 9, so
// the length alone must not lead to a read.
TEST(XpcCrc, CheckValuesAndEmpty) {
    const auto* nine = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(xpc::Crc16X25(nine, 9), 0x906E);
    EXPECT_EQ(xpc::Crc32(nine, 9), 0xCBF43926u);
    EXPECT_EQ(xpc::Crc16X25(nine, 0), 0);
    EXPECT_EQ(xpc::Crc32(nine, 0), 0u);
    EXPECT_EQ(xpc::Crc16X25(nullptr, 9), 0);
    EXPECT_EQ(xpc::Crc32(nullptr, 9), 0u);
}

std::vector<std::vector<uint8_t>> RandomBuffers() {
    // The fixed seed makes each call return the same bytes, so both comparison tests see identical
    // data and a failure can be repeated.
    std::mt19937 rng(42);
    std::vector<std::vector<uint8_t>> out;
    // The lengths run from a single byte to 4099, with 255 and 256 on either side of what an 8-bit
    // count can hold.
    for (size_t n : {1u, 2u, 7u, 255u, 256u, 1000u, 2048u, 4099u}) {
        std::vector<uint8_t> b(n);
        for (auto& c : b)
            c = static_cast<uint8_t>(rng());
        out.push_back(b);
    }
    return out;
}

TEST(XpcCrc, Crc32AgreesWithZlib) {
    for (const auto& b : RandomBuffers()) {
        // The inner call with Z_NULL returns zlib's starting value, which the outer call carries
        // on from. The length streamed on a mismatch tells which buffer failed.
        const uLong z = crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size()));
        EXPECT_EQ(xpc::Crc32(b.data(), static_cast<uint32_t>(b.size())), z) << b.size();
    }
}

TEST(XpcCrc, Crc16AgreesWithCrcmod) {
    const char* python = "/usr/bin/python3";
    // A non-zero result means that either the interpreter or the module could not be loaded, and
    // the test is then skipped rather than failed.
    if (std::system("/usr/bin/python3 -c 'import crcmod.predefined' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-crcmod is not installed";
    (void)python;
    testfiles::TempDir dir;
    std::string script = "import crcmod.predefined,sys\nf=crcmod.predefined.mkCrcFun('x-25')\n";
    std::vector<uint16_t> ours;
    int i = 0;
    // Each buffer gets a file of its own, because the script reads them only after the loop has
    // ended. The print lines and our results are added in the same order, so the nth number
    // printed belongs to the nth entry of ours.
    for (const auto& b : RandomBuffers()) {
        const std::string file = dir.File("b" + std::to_string(i++));
        testfiles::WriteFile(file, std::string(b.begin(), b.end()));
        script += "print(f(open('" + file + "','rb').read()))\n";
        ours.push_back(xpc::Crc16X25(b.data(), static_cast<uint32_t>(b.size())));
    }
    testfiles::WriteFile(dir.File("check.py"), script);
    FILE* p = ::popen(("/usr/bin/python3 " + dir.File("check.py")).c_str(), "r");
    ASSERT_NE(p, nullptr);
    for (uint16_t v : ours) {
        unsigned theirs = 0;
        // Python prints the checks in decimal, hence %u: 0x906E would arrive as 36974. If the
        // script stops early, no number is read and the test fails here.
        ASSERT_EQ(std::fscanf(p, "%u", &theirs), 1);
        EXPECT_EQ(v, theirs);
    }
    ::pclose(p);
}

// Mode 0 selects the 16-bit check and mode 1 the 32-bit one.
TEST(XpcCrc, CalculateCrcModes) {
    const auto* nine = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(CalculateCrc(0, nine, 9), 0x906Eu);
    EXPECT_EQ(CalculateCrc(1, nine, 9), 0xCBF43926u);
}

}  // namespace
