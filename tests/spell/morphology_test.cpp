// The crvsplf1.so stand-in through its entry MORFO, as the spelling library calls it.
#include <gtest/gtest.h>

#include <vector>

#include "charset/tables.h"
#include "engine/morphology_params.h"
#include "platform/modules.h"
#include "spell_fixture.h"

namespace spelltest {
namespace {

using namespace spell::morpho;

// Loads the analysis library, finds its entry point and drives it through a single parameter
// block: a command and its inputs are written at fixed offsets, the entry is called, and the
// results are read from the same block. Open must come before the analyses and close after them,
// and the library is freed last because morfo points into it.
TEST(Morphology, OpensAnalysesAndCloses) {
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("ruvodezar1.ir2"), "talo\nkisa kissa\nÄiti\n");
    plat::ModuleHandle lib = plat::LoadLibrary((BinDir() + "/crvsplf1.so").c_str());
    ASSERT_NE(lib, nullptr);
    auto morfo = reinterpret_cast<MorfoEntry>(plat::GetProcAddress(lib, kEntryName));
    ASSERT_NE(morfo, nullptr);

    std::vector<uint8_t> params(kParamsBlockSize, 0);
    // The parameter block holds only the address of this buffer, so it must stay alive and unmoved
    // until the last call.
    std::vector<uint8_t> work(kWorkAreaSize, 0);
    Write<void*>(params.data(), kWorkAreaAddress, work.data());
    Write<const void*>(params.data(), kClassTableAddress, spell::charset::ClassTableFor(14));
    std::string d = dir.path() + "/";
    // The size plus one copies the closing NUL too.
    std::memcpy(params.data() + kDirectory, d.c_str(), d.size() + 1);
    std::strcpy(reinterpret_cast<char*>(params.data() + kDictionaryName), "ruvodezar1.ir2");
    Write<int32_t>(params.data(), kCommand, kOpen);
    ASSERT_NE(morfo(params.data()), 0);

    auto analyse = [&](const char* word) {
        Write<int32_t>(params.data(), kCommand, kAnalyse);
        // Clears the previous word, so a shorter one leaves no old letters behind it.
        std::memset(params.data() + kWord, 0, 66);
        std::strcpy(reinterpret_cast<char*>(params.data() + kWord), word);
        Write<uint16_t>(params.data(), kWordLength, static_cast<uint16_t>(std::strlen(word)));
        EXPECT_NE(morfo(params.data()), 0);
        return Read<int32_t>(params.data(), kResult);
    };
    EXPECT_EQ(analyse("talo"), 10);
    // A line with two words gives a word and its replacement: kisa is answered with 2 and the text
    // kissa.
    EXPECT_EQ(analyse("kisa"), 2);
    EXPECT_EQ(Read<uint16_t>(params.data(), kTextCount), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(params.data() + kTexts), "kissa");
    EXPECT_EQ(params[kAnalysisCounts + 1], 1);
    EXPECT_EQ(analyse("\xE4iti"), 10);  // engine code: äiti, listed as Äiti
    EXPECT_EQ(analyse("koira"), 11);
    EXPECT_EQ(params[kCalled], 1);

    Write<int32_t>(params.data(), kCommand, kClose);
    EXPECT_NE(morfo(params.data()), 0);
    Write<int32_t>(params.data(), kCommand, kOpen);
    std::strcpy(reinterpret_cast<char*>(params.data() + kDictionaryName), "missing.ir2");
    EXPECT_EQ(morfo(params.data()), 0);
    plat::FreeLibrary(lib);
}

}  // namespace
}  // namespace spelltest
