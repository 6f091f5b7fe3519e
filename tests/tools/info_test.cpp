// What each filter answers to the host's information queries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host_process.h"
#include "platform/global_memory.h"
#include "platform/modules.h"
#include "pvx/abi.h"

namespace {

// One loaded filter: each test loads its own, so a language set by one test never leaks.
class Filter {
  public:
    explicit Filter(const std::string& name)
        : module_(plat::LoadLibrary((hosttest::BinDir() + "/" + name + ".so").c_str())) {
        // The pointer stays null when the entry point is not found, so a test must see ok() hold
        // before a failed load can reach Info or Text.
        info_ =
            reinterpret_cast<decltype(&PLXGetInfo)>(plat::GetProcAddress(module_, "PLXGetInfo"));
    }
    ~Filter() { plat::FreeLibrary(module_); }
    bool ok() const { return info_ != nullptr; }
    int32_t Info(int32_t type, intptr_t arg = 0, char* buffer = nullptr) const {
        return info_(type, arg, buffer);
    }
    // The buffer is filled with '#' so that an answer never written can be told from an empty one:
    // the first reads as "<untouched>", the second as "". The null in the last byte bounds the
    // string if the filter writes no terminator of its own. The answer comes back as a copy, good
    // after the filter is unloaded.
    std::string Text(int32_t type, intptr_t arg, int32_t* result = nullptr) const {
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        buffer[255] = '\0';
        int32_t r = info_(type, arg, buffer);
        if (result != nullptr) *result = r;
        return buffer[0] == '#' ? std::string("<untouched>") : std::string(buffer);
    }

  private:
    plat::ModuleHandle module_;
    decltype(&PLXGetInfo) info_ = nullptr;
};

// Types 3 and 4 take an index from 0, so the last variant is at variants - 1. The index equal to
// variants is the first one past the end, and must give 0 and leave the buffer alone.
TEST(Info, EachFilterListsItsVariants) {
    struct Case {
        const char* filter;
        int variants;
        const char* first_name;
        const char* first_code;
        const char* last_name;
        const char* last_code;
        int number;  // info type 7
    } cases[] = {
        {"PVX49F", 2, "MS Word for Windows 6.0-7.0", "0", "Mac Word 6.0", "1", 0},
        {"PVX49T", 2, "MS Word for Windows 6.0-7.0", "0", "MS Word for Macintosh 6.0", "0M", 0},
        {"PVX48F", 4, "WordPerfect for Windows 6.1", "1", "WordPerfect 6.0", "0", 0},
        {"PVX48T", 6, "WordPerfect for Windows 6.1", "1w", "WordPerfect 6.0", "0", 0},
        {"PVX19F", 1, "Microsoft RTF", "1", "Microsoft RTF", "1", 0},
        {"PVX19T", 6, "Microsoft RTF (WinWord 6)", "2", "Microsoft RTF (Mac Char Set)", "1M", 0},
        {"PVX33F", 2, "Tarnly Professional 1.x, 2.0, 3.0", "0", "Dunmerel", "0", 0},
        {"PVX33T", 2, "Tarnly Professional 1.x - 3.1", "0", "Dunmerel", "0", 0},
        {"PVX21F", 6, "Excel 5.0", "4", "Mac Excel 3.0", "1M", 1},
    };
    for (auto& c : cases) {
        Filter f(c.filter);
        ASSERT_TRUE(f.ok()) << c.filter;
        EXPECT_EQ(f.Info(1), c.variants) << c.filter;
        EXPECT_EQ(f.Text(3, 0), c.first_name) << c.filter;
        EXPECT_EQ(f.Text(4, 0), c.first_code) << c.filter;
        EXPECT_EQ(f.Text(3, c.variants - 1), c.last_name) << c.filter;
        EXPECT_EQ(f.Text(4, c.variants - 1), c.last_code) << c.filter;
        EXPECT_EQ(f.Info(7), c.number) << c.filter;
        int32_t r = -2;
        EXPECT_EQ(f.Text(3, c.variants, &r), "<untouched>") << c.filter;
        EXPECT_EQ(r, 0) << c.filter;
    }
}

// The result of a text query is its length without the null: "Microsoft RTF (Codepage 850)" has 28
// characters and "1pa" has 3. Each check of r belongs to the Text call just before it.
TEST(Info, RtfWriterNamesAndCodes) {
    Filter f("PVX19T");
    int32_t r = 0;
    EXPECT_EQ(f.Text(3, 3, &r), "Microsoft RTF (Codepage 850)");
    EXPECT_EQ(r, 28);
    EXPECT_EQ(f.Text(4, 3, &r), "1pa");
    EXPECT_EQ(r, 3);
    EXPECT_EQ(f.Text(6, 0, &r), "Microsoft RTF");
    EXPECT_EQ(f.Text(9, 5, &r), "RTF");
    // The 0 is not a variant index here: variant 0, "Microsoft RTF (WinWord 6)", has only 25
    // characters.
    EXPECT_EQ(f.Info(2, 0), 29);  // "Microsoft RTF (ANSI Char Set)"
}

TEST(Info, LanguageOneSwitchesNames) {
    Filter f("PVX49F");
    // The -1 is no refusal, though unknown types give it as well; the changed name on the next
    // line shows that the switch took effect.
    EXPECT_EQ(f.Info(8, 1), -1);
    // The u-umlaut is the single byte FC of the Windows character set, not UTF-8. The escape ends
    // before the r, which is no hex digit.
    EXPECT_EQ(f.Text(3, 0), "MS Word f\xFCr Windows 6.0-7.0");
    EXPECT_EQ(f.Text(3, 1), "Mac Word 6.0");
    EXPECT_EQ(f.Text(6, 0), "Word");
    Filter wp("PVX48F");
    wp.Info(8, 1);
    EXPECT_EQ(wp.Text(3, 0), "WordPerfect f\xFCr Windows 6.1");
    EXPECT_EQ(wp.Text(6, 0), "WordPerfect");  // no family name of its own in language 1
}

TEST(Info, FamilyNameMissingGivesZero) {
    Filter f("PVX19F");
    int32_t r = -2;
    f.Text(6, 0, &r);
    EXPECT_EQ(r, 0);
    // Text always passes a buffer, so the missing one needs Info itself. The -1 keeps this case
    // apart from the 0 of a name that does not exist.
    EXPECT_EQ(f.Info(6, 0, nullptr), -1);  // no buffer
}

// The caller asks for the size, allocates that much shared memory and passes the handle to type 5,
// which fills it and returns the number of variants.
TEST(Info, VariantBlockSizeAndContent) {
    Filter f("PVX49F");
    int32_t size = f.Info(2, 1);
    // The count and four offsets take 5 × 4 = 20 bytes; the strings with their nulls take 28, 2,
    // 13 and 2, which makes 65.
    EXPECT_EQ(size, 65);
    plat::GlobalHandle h = plat::GlobalAlloc(plat::kGlobalShare, static_cast<size_t>(size));
    EXPECT_EQ(f.Info(5, static_cast<intptr_t>(h)), 2);
    auto* block = static_cast<const uint8_t*>(plat::GlobalLock(h));
    // Reads a little-endian number byte by byte, so it needs no alignment.
    auto u32 = [&](size_t at) {
        return uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
               uint32_t{block[at + 3]} << 24;
    };
    EXPECT_EQ(u32(0), 2u);
    // Offsets count from the start of the block and come in pairs, name then code, for each
    // variant. The first string lies right behind the header, at 20.
    EXPECT_EQ(u32(4), 20u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block + u32(4)), "MS Word for Windows 6.0-7.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(block + u32(8)), "0");
    EXPECT_STREQ(reinterpret_cast<const char*>(block + u32(12)), "Mac Word 6.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(block + u32(16)), "1");
    plat::GlobalUnlock(h);
    plat::GlobalFree(h);
}

TEST(Info, VariantBlockRefusesAHandleTooSmallOrUnknown) {
    Filter f("PVX49F");
    plat::GlobalHandle small = plat::GlobalAlloc(plat::kGlobalShare, 10);
    // The block needs 65 bytes and this handle has 10, so the answer is 0, not a variant count.
    EXPECT_EQ(f.Info(5, static_cast<intptr_t>(small)), 0);
    plat::GlobalFree(small);
    alignas(16) char not_a_block[64] = {};
    // An address that GlobalAlloc never gave out must also be answered with 0.
    EXPECT_EQ(f.Info(5, reinterpret_cast<intptr_t>(not_a_block)), 0);
}

TEST(Info, UnknownTypesAndTheLaterRuntimesOwn) {
    Filter rtf("PVX19T");
    Filter tarnly("PVX33T");
    // PVX19T answers types 11 and 12 with -1, as it does the unknown types 0 and 13. PVX33T knows
    // both, so having nothing to give is 0 there.
    EXPECT_EQ(rtf.Info(11, 80), -1);
    EXPECT_EQ(rtf.Info(12, 1), -1);
    EXPECT_EQ(rtf.Info(0), -1);
    EXPECT_EQ(rtf.Info(13), -1);
    char buffer[80] = {};
    EXPECT_EQ(tarnly.Info(11, 80, buffer), 0);  // its table has no string 90
    EXPECT_EQ(tarnly.Info(12, 5, buffer), 0);
    Filter excel("PVX21F");
    EXPECT_EQ(excel.Text(10, 2), "0");
    EXPECT_EQ(excel.Text(10, 4), "1");
    EXPECT_EQ(excel.Text(9, 0), "XLS");
}

TEST(Info, PvxhostPrintsTheAnswer) {
    hosttest::Outcome o = hosttest::RunProgram(hosttest::Pvxhost(), {"info", "PVX19T", "3", "3"});
    EXPECT_EQ(hosttest::Lines(o.out),
              (std::vector<std::string>{"Microsoft RTF (Codepage 850)", "result=28"}));
    // pvxhost also exits with the result. An exit status keeps only eight bits, so this check
    // works for results up to 255.
    EXPECT_EQ(o.status, 28);
}

}  // namespace

namespace {

// Our own hosts' questions: whether a filter converts yet, and whether an option is known.
TEST(Info, OurHostsLearnWhatEachFilterCanDo) {
    struct Case {
        const char* filter;
        int converts;
    };
    const Case cases[] = {{"PVX19F", 1}, {"PVX19T", 1}, {"PVX97F", 1}, {"PVX49F", 1},
                          {"PVX48T", 1}, {"PVX49T", 1}, {"PVX33T", 1}, {"PVX21F", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        Filter f(c.filter);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.Info(PVX_INFO_CONVERTS), c.converts);
        // Here the buffer carries the question in, and Info takes a plain char*, hence arrays and
        // not literals. The slash is part of the option: "DT" alone is not known.
        char known[] = "/DT", unknown[] = "/Zq", bare[] = "DT";
        EXPECT_EQ(f.Info(PVX_INFO_OPTION_KNOWN, 0, known), 1);
        EXPECT_EQ(f.Info(PVX_INFO_OPTION_KNOWN, 0, unknown), 0);
        EXPECT_EQ(f.Info(PVX_INFO_OPTION_KNOWN, 0, bare), 0);
        // No run yet: no reasons.
        EXPECT_EQ(f.Info(PVX_INFO_WARNING_TEXT, 0), 0);
        // With no run behind it, a freshly loaded filter answers -1 here but 0 for the warning
        // text, so the two need different tests for "none".
        EXPECT_EQ(f.Info(PVX_INFO_WARNING_AT, 0), -1);
    }
}

}  // namespace
