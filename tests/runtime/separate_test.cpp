// The hand-over to the separate converter program, on the filter's side: the shared block's
// layout, the arguments as they go into it, the names, and handles that are no run.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "block_stream_internal.h"
#include "pvx/separate_block.h"
#include "separate_args.h"
#include "separate_names.h"

namespace {

namespace sb = pvx::separate;
using pvx::detail::SeparateArgs;
using pvx::detail::WriteSeparateArguments;

// Arguments go into a zeroed block through WriteSeparateArguments and are read back with the
// block's own accessors, so the tests need no running converter program. Offsets and sizes are
// spelled out as numbers because both sides must agree on them byte for byte. The later tests
// cover run names, the size of the shared file, where the program is looked for, and calls made
// with a handle that is no run.
TEST(SeparateBlock, LayoutIsTheOneTheProgramReads) {
    struct Case {
        sb::Field field;
        size_t at;
        size_t size;
    } cases[] = {
        {sb::kVersion, 0, 4},          {sb::kCommand, 4, 4},
        {sb::kFirstPath, 8, 2048},     {sb::kSecondPath, 2056, 2048},
        {sb::kFormat, 4104, 100},      {sb::kOptions, 4204, 6000},
        {sb::kPrimaryName, 10496, 50}, {sb::kSubordinateName, 10546, 50},
        {sb::kData, 10596, 4096},      {sb::kCount, 14692, 4},
        {sb::kStatus, 14696, 4},       {sb::kProgress, 14700, 4},
        {sb::kDone, 14704, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field.at, c.at);
        EXPECT_EQ(c.field.size, c.size) << c.at;
    }
    EXPECT_EQ(sb::kBlockSize, 14708u);
    // There are 24 option slots of 250 bytes. The last starts at 4204 + 5750 = 9954 and ends at
    // 10204, exactly where the options field ends.
    EXPECT_EQ(sb::OptionAt(23), 4204u + 23 * 250);
}

TEST(SeparateBlock, IntegersAreLittleEndianAndTextsEndWithinTheirField) {
    std::vector<uint8_t> block(sb::kBlockSize, 0);
    sb::SetInt(block.data(), sb::kStatus, -2);
    sb::SetInt(block.data(), sb::kCount, 0x01020304);
    EXPECT_EQ(block[14692], 0x04);
    EXPECT_EQ(block[14695], 0x01);
    // As a 32-bit integer -2 is FFFFFFFE, so its lowest byte, FE, comes first.
    EXPECT_EQ(block[14696], 0xFE);
    EXPECT_EQ(sb::GetInt(block.data(), sb::kStatus), -2);
    // A name without its NUL is read no further than its field allows.
    std::memset(block.data() + sb::kPrimaryName.at, 'A', 50 + 50);
    // The fill covers both name fields, so there is no NUL to stop at. GetText still stops after
    // 49 characters, keeping the field's last byte for the terminator, and does not run on into
    // the next name.
    EXPECT_EQ(sb::GetText(block.data(), sb::kPrimaryName), std::string(49, 'A'));
    // A text needs room for its NUL: 100 characters do not fit a field of 100, while 99 do.
    EXPECT_FALSE(sb::PutText(block.data(), sb::kFormat, std::string(100, 'f').c_str()));
    EXPECT_EQ(block[sb::kFormat.at], 0);  // refused whole, nothing written
    EXPECT_TRUE(sb::PutText(block.data(), sb::kFormat, std::string(99, 'f').c_str()));
    EXPECT_EQ(sb::GetText(block.data(), sb::kFormat), std::string(99, 'f'));
}

// The block is returned even when the writer refuses the arguments, so a caller that expects a
// refusal has to pass ok.
std::vector<uint8_t> Written(const SeparateArgs& args, bool* ok = nullptr) {
    std::vector<uint8_t> block(sb::kBlockSize, 0);
    bool written = WriteSeparateArguments(args, block.data());
    if (ok != nullptr) *ok = written;
    return block;
}

// A slot holds at most 249 characters and a NUL.
std::string Slot(const std::vector<uint8_t>& block, int slot) {
    return sb::GetText(block.data(), sb::OptionAt(slot), sb::kOptionSize);
}

TEST(SeparateArguments, PathsFormatAndTheFirstTwentyFourOptions) {
    std::vector<std::string> options;
    options.reserve(30);
    for (int i = 0; i < 30; ++i)
        options.push_back("/Q" + std::to_string(i));
    std::vector<const char*> pointers;
    pointers.reserve(options.size() + 1);
    for (const std::string& o : options)
        pointers.push_back(o.c_str());
    // SeparateArgs carries no count, so the null pointer marks the end of the list. The strings
    // were all added before their pointers were taken, as a later reallocation could leave those
    // pointers dangling.
    pointers.push_back(nullptr);
    auto block = Written(
        {sb::kRunFrom, pvx::Direction::From, "in.doc", "out.int", "Format", pointers.data(), true});
    EXPECT_EQ(sb::GetInt(block.data(), sb::kVersion), 1);
    EXPECT_EQ(sb::GetText(block.data(), sb::kFirstPath), "in.doc");
    EXPECT_EQ(sb::GetText(block.data(), sb::kSecondPath), "out.int");
    EXPECT_EQ(sb::GetText(block.data(), sb::kFormat), "Format");
    EXPECT_EQ(Slot(block, 0), "/Q0");
    // Slot 23 is the last one. A 25th option would start at 4204 + 24 * 250 = 10204, just past the
    // options field, which is why the unused area is checked next.
    EXPECT_EQ(Slot(block, 23), "/Q23");
    // Nothing of the 25th reaches the block; the unused area stays zero.
    for (size_t i = sb::kUnused.at; i < sb::kUnused.at + sb::kUnused.size; ++i)
        ASSERT_EQ(block[i], 0);
}

// One leading "/" or "-" is skipped, then the text must begin with "subdisp" in upper or lower
// case. "/SUBDISPLAY" therefore matches, while "//subdisp" and "/xsubdisp" have another character
// in the way and "/subdis" is too short.
TEST(SeparateArguments, TheSubDisplayOptionIsBlankedInWholeRunsOnly) {
    struct Case {
        const char* option;
        const char* whole;
    } cases[] = {
        {"/subdisp=0a0b0c0d", "**"}, {"-SubDisp=1", "**"},
        {"subdisp", "**"},           {"/SUBDISPLAY", "**"},
        {"//subdisp", "//subdisp"},  {"/xsubdisp", "/xsubdisp"},
        {"/subdis", "/subdis"},      {"/N", "/N"},
    };
    for (const Case& c : cases) {
        const char* options[] = {c.option, nullptr};
        auto whole = Written({sb::kRunFrom, pvx::Direction::From, "a", "b", "", options, true});
        // The same array is used for both calls, and the second still finds the original text.
        // Blanking thus changes the copy in the block and leaves the caller's string as it was.
        auto stream = Written({sb::kStartFrom, pvx::Direction::From, "a", "b", "", options, false});
        EXPECT_EQ(Slot(whole, 0), c.whole) << c.option;
        EXPECT_EQ(Slot(stream, 0), c.option) << c.option;
    }
}

TEST(SeparateArguments, WhatDoesNotFitIsRefusedNotCut) {
    // With its NUL this path fills the 2048-byte field exactly; one more character is refused.
    const std::string fits(2047, 'p');
    const std::string too_long(2048, 'p');
    // This is 250 characters long, one too many for a slot. The case that starts at its second
    // character has 249 and fits.
    const std::string long_option = "/" + std::string(249, 'o');
    const std::string long_format(100, 'f');
    struct Case {
        const char* name;
        const char* first;
        const char* format;
        const char* option;
        bool ok;
    } cases[] = {
        {"path of 2047", fits.c_str(), "", "/N", true},
        {"path of 2048", too_long.c_str(), "", "/N", false},
        {"option of 250", "a", "", long_option.c_str(), false},
        {"option of 249", "a", "", long_option.c_str() + 1, true},
        {"format of 100", "a", long_format.c_str(), "/N", false},
    };
    for (const Case& c : cases) {
        const char* options[] = {c.option, nullptr};
        bool ok = false;
        Written({sb::kRunTo, pvx::Direction::To, c.first, "b", c.format, options, true}, &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    // Arguments not given leave their fields empty.
    bool ok = false;
    auto block =
        Written({sb::kRunTo, pvx::Direction::To, nullptr, nullptr, nullptr, nullptr, true}, &ok);
    // Null pointers count as arguments not given, not as a failure, and a null option list is
    // accepted as well.
    EXPECT_TRUE(ok);
    EXPECT_EQ(sb::GetText(block.data(), sb::kFirstPath), "");
}

TEST(SeparateNames, EightUpperCaseHexDigitsFreshEachTime) {
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        std::string name = pvx::detail::UniqueHexName();
        ASSERT_TRUE(sb::IsRunName(name)) << name;
        names.insert(name);
    }
    // The set drops duplicates, so a size of 1000 means no name came twice.
    EXPECT_EQ(names.size(), 1000u);
    // Lower-case digits are refused, and so is the next name, which has seven characters instead
    // of eight.
    EXPECT_FALSE(sb::IsRunName("1234abcd"));
    EXPECT_FALSE(sb::IsRunName("1234ABC"));
    EXPECT_EQ(sb::MappingName("0A1B2C3D"), "0A1B2C3D:PLXFileMap");
}

TEST(SeparateNames, TheSharedFileCoversTheBlockInWholePages) {
    struct Case {
        size_t page;
        // The 14708 bytes of the block are rounded up to a multiple of the page: four pages of
        // 4096 or two of 8192 give 16384, and a page of 65536 is taken whole. A page size of 0
        // leaves the size unrounded.
        size_t size;
    } cases[] = {{4096, 16384}, {0, 14708}, {8192, 16384}, {16384, 16384}, {65536, 65536}};
    for (const Case& c : cases)
        EXPECT_EQ(pvx::detail::SharedFileSize(c.page), c.size) << c.page;
}

TEST(SeparateNames, TheProgramIsLookedForBesideTheLibrary) {
    // The runtime is linked into this test program, so the "library" is the program itself.
    char self[PATH_MAX] = {};
    // readlink writes no NUL. The zeroed buffer and the byte held back from its size provide one.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string dir(self);
    // The slash stays on the directory, so the program's name can be appended directly.
    dir.erase(dir.rfind('/') + 1);
    EXPECT_EQ(pvx::detail::ModuleDirectory(), dir);
    EXPECT_EQ(pvx::detail::SeparateProgramPath(), dir + "ZAVIV32U");
}

TEST(SeparateHandles, AValueThatIsNoRunIsAnsweredAtOnce) {
    char buffer[16];
    // The values are a small number, a negative one and the address of real memory that is not a
    // run. A valid address must not be enough to be taken for a handle, and each call answers 0.
    for (intptr_t handle : {intptr_t{2}, intptr_t{-1}, reinterpret_cast<intptr_t>(buffer)}) {
        EXPECT_EQ(pvx::detail::SeparateGetBlock(buffer, 16, handle), 0);
        EXPECT_EQ(pvx::detail::SeparatePutBlock(buffer, 16, handle), 0);
        EXPECT_EQ(pvx::detail::SeparateStop(handle), 0);
        EXPECT_EQ(pvx::detail::SeparateStopTo(handle), 0);
    }
}

}  // namespace
