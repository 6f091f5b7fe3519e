// Sibling filters and recognition libraries, run for real: the stand-in graphics filters,
// the stand-in recognition library and the test filter PVX96F are built beside this program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "record_text.h"
#include "shared_record.h"
#include "sibling_fixture.h"
#include "siphash.h"
#include "test_filter.h"

namespace {

using recordtext::Record;
using siblingtest::Hex;
using siblingtest::Le16;
using siblingtest::Le32;
using siblingtest::RunFromIn;
using siblingtest::Scratch;
namespace fs = std::filesystem;

TEST(SharedRecords, SipHashGivesThePublishedValues) {
    // The key is the bytes 00 to 0F read as two little-endian halves, and the message counts up
    // from 00 in the same way.
    pvx::detail::SipKey key{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
    uint8_t message[15];
    for (int i = 0; i < 15; ++i)
        message[i] = static_cast<uint8_t>(i);
    // The three lengths take different paths: no message bytes at all, exactly one 8-byte block,
    // and one block followed by a 7-byte tail.
    EXPECT_EQ(pvx::detail::SipHash24(key, message, 0), 0x726FDB47DD0E0E31ULL);
    EXPECT_EQ(pvx::detail::SipHash24(key, message, 8), 0x93F5F5799A932462ULL);
    EXPECT_EQ(pvx::detail::SipHash24(key, message, 15), 0xA129CA6149BE45E5ULL);
}

// A record is accepted only while it is live, at its own address and asked for as the kind it was
// created with. The steps break one of these conditions at a time and expect both reading and
// writing to refuse.
TEST(SharedRecords, OnlyALiveRecordOfTheRightKindVerifies) {
    using pvx::detail::SharedRecordKind;
    pvx::detail::SharedRecordView view;
    uint32_t block = pvx::detail::SharedRecordCreate(SharedRecordKind::ParentBlock, 0);
    ASSERT_NE(block, 0u) << "records live below 4 GiB";
    EXPECT_TRUE(pvx::detail::SharedRecordRead(block, SharedRecordKind::ParentBlock, view));
    EXPECT_FALSE(pvx::detail::SharedRecordRead(block, SharedRecordKind::Progress, view));
    EXPECT_TRUE(pvx::detail::SharedRecordWriteInts(block, 7, 8));
    // Read again because view is filled by SharedRecordRead; the integers just written show up
    // only in a new reading.
    ASSERT_TRUE(pvx::detail::SharedRecordRead(block, SharedRecordKind::ParentBlock, view));
    EXPECT_EQ(view.first, 7);
    EXPECT_EQ(view.second, 8);

    // A copy of the genuine bytes elsewhere, with or without its address mended, is no
    // record: the check value binds the address.
    void* page =
        mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // Nothing is lost in the narrowing, since MAP_32BIT places the page in the low part of the
    // address space.
    auto copy = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(page));
    // The copy is taken while the record is still live, so its bytes are genuine and only the
    // place is wrong.
    std::memcpy(page, reinterpret_cast<void*>(uintptr_t{block}), 64);
    EXPECT_FALSE(pvx::detail::SharedRecordRead(copy, SharedRecordKind::ParentBlock, view));
    // Puts the copy's own address into the address field at offset 8. A check that merely compared
    // this field with the location would now pass.
    std::memcpy(static_cast<char*>(page) + 8, &copy, 4);
    EXPECT_FALSE(pvx::detail::SharedRecordRead(copy, SharedRecordKind::ParentBlock, view));
    EXPECT_FALSE(pvx::detail::SharedRecordWriteInts(copy, 1, 2));
    munmap(page, 4096);

    pvx::detail::SharedRecordRelease(block);
    // The same number that verified above has to fail after the release, for reading and for
    // writing.
    EXPECT_FALSE(pvx::detail::SharedRecordRead(block, SharedRecordKind::ParentBlock, view));
    EXPECT_FALSE(pvx::detail::SharedRecordWriteInts(block, 1, 2));
}

TEST(SharedRecords, AnyNumberIsProbedWithoutFaulting) {
    int local = 0;
    // Keeps only the low 32 bits of a stack address, which gives a number that looks plausible but
    // names no record.
    auto stack_low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&local));
    pvx::detail::SharedRecordView view;
    // The list mixes null, unaligned values, an aligned value near the top of the 32-bit range and
    // the very last one, where reading a whole record would run past the end. Each must give false
    // instead of a fault.
    for (uint32_t address : {0u, 1u, 8u, 0x1000u, 0x12345678u, 0x7FFFFFF8u, 0xFFFFFFF8u,
                             0xFFFFFFFFu, stack_low & ~7u}) {
        EXPECT_FALSE(pvx::detail::SharedRecordRead(
            address, pvx::detail::SharedRecordKind::ParentBlock, view))
            << std::hex << address;
        EXPECT_FALSE(pvx::detail::SharedRecordWriteInts(address, 1, 2)) << std::hex << address;
    }
}

TEST(SharedRecords, AddressTextIsInMemoryOrder) {
    // Eight hex digits and the terminating null.
    char text[9];
    pvx::detail::AddressText(0x0D0C0B0Au, text);
    // The lowest byte comes first, as it lies in memory on a little-endian machine: 0x0D0C0B0A
    // starts with 0a.
    EXPECT_STREQ(text, "0a0b0c0d");
}

// Host callbacks that serve nothing but record which names were asked about.
std::vector<std::string> g_asked;
intptr_t NoOpen(const char*, int32_t, int32_t) {
    return -1;
}
int32_t NoIo(intptr_t, void*, int32_t) {
    return -1;
}
int32_t NoWrite(intptr_t, const void*, int32_t) {
    return -1;
}
int32_t NoClose(intptr_t) {
    return 0;
}
int32_t NoSeek(intptr_t, int32_t, int32_t) {
    return -1;
}
int32_t NoDelete(const char*) {
    return 0;
}
int32_t NoSize(const char*) {
    return 0;
}
// Reporting each name as missing keeps the search going, so g_asked ends up with the complete list
// of candidates in the order they were tried.
int32_t RecordExists(const char* name, int32_t) {
    g_asked.push_back(name);
    return 1;  // missing
}
// The casts erase the signatures, so a callback is known only by its position here. The order of
// the entries must not change, and the null entry closes the table.
const PvxCallback kRecordingTable[] = {reinterpret_cast<PvxCallback>(NoOpen),
                                       reinterpret_cast<PvxCallback>(NoIo),
                                       reinterpret_cast<PvxCallback>(NoWrite),
                                       reinterpret_cast<PvxCallback>(NoClose),
                                       reinterpret_cast<PvxCallback>(NoSeek),
                                       reinterpret_cast<PvxCallback>(NoDelete),
                                       reinterpret_cast<PvxCallback>(NoSize),
                                       reinterpret_cast<PvxCallback>(RecordExists),
                                       nullptr};

TEST(Siblings, NamesAreTriedInOrderInTheFiltersOwnDirectory) {
    // The names show how numbers are formatted: the W and G forms pad to three digits (5 gives
    // W005), the others to two (PVX05). Direction 0 gives F and 1 gives T, 610 also has a G name
    // that is tried first, and a negative number yields no candidates.
    struct Case {
        int number;
        int direction;
        std::vector<std::string> names;
    } cases[] = {
        {5, 0, {"W005F32W.so", "PVX05F.so", "DVX05F.so", "YTR05F.so", "VPVX05F.so", "VDVX05F.so"}},
        {610,
         0,
         {"G610F32W.so", "W610F32W.so", "PVX610F.so", "DVX610F.so", "YTR610F.so", "VPVX610F.so",
          "VDVX610F.so"}},
        {49, 1, {"W049T32W.so", "PVX49T.so", "DVX49T.so", "YTR49T.so", "VPVX49T.so", "VDVX49T.so"}},
        {-1, 0, {}},
    };
    std::string directory = pvx::FilterDirectory();
    // The runtime is linked into this program, so the filter's own directory is that of the
    // executable, with a slash at the end to which names can be appended directly.
    ASSERT_EQ(directory, fs::canonical("/proc/self/exe").parent_path().string() + "/");
    for (const Case& c : cases) {
        // The list is global and would otherwise still hold the names of the previous case.
        g_asked.clear();
        testfilter::RunSpec spec;
        spec.first = "/nonexistent/vorlin-test/in.int";
        spec.second = "/nonexistent/vorlin-test/out.doc";
        spec.callbacks = kRecordingTable;
        std::string last;
        int found = 0;
        testfilter::RunFilter(spec, [&](int, char**) {
            found = pvx::FindSiblingFilter(last, c.number, c.direction);
        });
        EXPECT_EQ(found, -1) << c.number;
        std::vector<std::string> expected;
        for (const std::string& n : c.names)
            expected.push_back(directory + n);
        EXPECT_EQ(g_asked, expected) << c.number;
        // Even a failed search leaves the last name it tried in the string; with no candidates the
        // string stays empty.
        EXPECT_EQ(last, expected.empty() ? "" : expected.back()) << c.number;
    }
}

TEST(Siblings, AGraphicsFilterConvertsAndReportsTheSizeIntoTheParentBlock) {
    Scratch s;
    // At 1440 units per inch the box is one inch wide and half an inch high, so the sizes expected
    // below are the same numbers in twips.
    std::string picture = s.Write("pic.wmf", siblingtest::PlaceableMetafile(1440, 720, 1440));
    std::string text = s.Write("text.txt", "no picture");
    RunFromIn(s, {}, [&](int, char**) {
        // Cleared first, so that the sizes read below can only come from this conversion.
        pvx::ClearReportedSizes();
        std::string out = s.Path("pic.out");
        EXPECT_EQ(pvx::RunSiblingFilterResult(610, 0, picture.c_str(), out.c_str(), "0"), 0);
        // The placeable header is gone from the output and the plain metafile behind it is
        // unchanged.
        EXPECT_EQ(testfilter::ReadFile(out), siblingtest::PlainMetafile(false));
        EXPECT_EQ(pvx::ReportedSizesGet().first, 720);    // height first
        EXPECT_EQ(pvx::ReportedSizesGet().second, 1440);  // width second
        // Data of another format is refused; a filter that does not exist cannot be run.
        EXPECT_EQ(pvx::RunSiblingFilterResult(610, 0, text.c_str(), out.c_str(), "0"), 9);
        // The Result form tells the causes apart, 9 for refused data and -1 for a filter that is
        // not there, while the plain form returns 1 for both.
        EXPECT_EQ(pvx::RunSiblingFilter(610, 0, text.c_str(), out.c_str(), "0"), 1);
        EXPECT_EQ(pvx::RunSiblingFilterResult(611, 0, picture.c_str(), out.c_str(), "0"), -1);
        EXPECT_EQ(pvx::RunSiblingFilter(611, 0, picture.c_str(), out.c_str(), "0"), 1);
        EXPECT_EQ(pvx::SiblingFilterExists(610, 1), 0);
        EXPECT_EQ(pvx::SiblingFilterExists(611, 0), -1);
    });
}

// What PVX96F wrote as a probe: its argument vector, one IncludeFile text per entry.
std::vector<std::string> ProbeArguments(const std::string& stream) {
    std::vector<std::string> args;
    const std::string head = std::string("\x1B\x1D") + pvx::CodeUnpack(pvx::codes::IncludeFile);
    // The search resumes one byte after each match. If a text had no closing 0x1F, the length
    // passed to substr would be so large that the rest of the stream is taken.
    for (size_t at = stream.find(head); at != std::string::npos; at = stream.find(head, at + 1)) {
        size_t start = at + head.size();
        args.push_back(stream.substr(start, stream.find('\x1F', start) - start));
    }
    return args;
}

TEST(Siblings, TheSiblingGetsTheParentBlockTheGsNumbersAndDtWhenTheRunHasIt) {
    for (bool keep : {false, true}) {
        Scratch s;
        std::string probe = s.Write("probe.src", "ARGS");
        std::vector<std::string> options;
        if (keep) options.push_back("/DT");
        std::vector<std::string> args;
        RunFromIn(s, options, [&](int, char**) {
            // Set inside the body because RunFromIn parses the options just before calling it; the
            // values 1440 and 720 come back below as "/GS1440:720".
            pvx::Options().gs_first = 1440;
            pvx::Options().gs_second = 720;
            pvx::ClearReportedSizes();
            std::string out = s.Path("probe.int");
            ASSERT_EQ(pvx::RunSiblingFilter(96, 0, probe.c_str(), out.c_str(), "fmt"), 0);
            // Copied out to a variable of the test, since the scratch file is read here but the
            // arguments are checked after the run.
            args = ProbeArguments(testfilter::ReadFile(out));
            // The sizes were cleared before the call, so 111 and 222 must have been reported by
            // PVX96F through the block named in its "/GEX" argument.
            EXPECT_EQ(pvx::ReportedSizesGet().first, 111);
            EXPECT_EQ(pvx::ReportedSizesGet().second, 222);
        });
        // "", the source, "/V" with the format, "/B", "/T=" with the output, the options.
        ASSERT_GE(args.size(), 7u) << keep;
        EXPECT_EQ(args[1], probe);
        EXPECT_EQ(args[2], "/Vfmt");
        EXPECT_EQ(args[5].substr(0, 4), "/GEX");
        // "/GEX" followed by the eight hex digits of the parent block's address makes 12
        // characters.
        EXPECT_EQ(args[5].size(), 12u);
        EXPECT_EQ(args[6], "/GS1440:720");
        // "/DT" is passed on only when this run has it itself, and then as one more argument at
        // the end.
        EXPECT_EQ(args.size(), keep ? 8u : 7u);
        if (keep) {
            EXPECT_EQ(args[7], "/DT");
        }
    }
}

TEST(Siblings, EverySiblingCallRunsInProcessWithAFreshLibrary) {
    Scratch s;
    std::string probe = s.Write("probe.src", "ARGS");
    RunFromIn(s, {}, [&](int, char**) {
        // The calls follow each other within one run and write to separate files, so state left
        // behind by one of them could show up as a nonzero result in the next.
        for (int i = 0; i < 3; ++i) {
            std::string out = s.Path("probe" + std::to_string(i) + ".int");
            EXPECT_EQ(pvx::RunSiblingFilterResult(96, 0, probe.c_str(), out.c_str(), ""), 0) << i;
        }
    });
}

TEST(Siblings, ASiblingStartedWithoutAParentBlockIgnoresItsReports) {
    // ReportToParent in this library: the run has no "/GEX", then one that names no live
    // record of this process.
    for (std::string option : {"", "/GEX78563412", "/GEX00000000", "/GEXffffffff"}) {
        testfilter::RunInside([&](int, char**) {
            // Skips the four characters of "/GEX" and passes the digits alone. They are in memory
            // order, so 78563412 stands for the address 0x12345678.
            if (!option.empty()) pvx::SetParentBlock(option.c_str() + 4);
            // The missing parent is not an error for the sibling: ReportToParent still returns 0.
            EXPECT_EQ(pvx::ReportToParent(5, 6), 0) << option;
        });
    }
}

std::vector<int> g_reports;
int32_t CountReport(int32_t percent) {
    g_reports.push_back(percent);
    return 0;
}

TEST(Siblings, TheSubDisplayCallbackReachesTheSiblingOnlyWhenRegistered) {
    uint32_t value = pvx::RegisterSubDisplay(CountReport);
    ASSERT_NE(value, 0u);
    std::string registered = "/subdisp=" + pvx::SubDisplayText(value);
    // Registered and released again to get a value that was once genuine, so the stale case has
    // the right form and fails only because it is no longer live.
    uint32_t released = pvx::RegisterSubDisplay(CountReport);
    std::string stale = "/subdisp=" + pvx::SubDisplayText(released);
    pvx::ReleaseSubDisplay(released);
    struct Case {
        std::string option;
        bool reaches;
    } cases[] = {{registered, true}, {stale, false}, {"/subdisp=78563412", false}, {"", false}};
    for (const Case& c : cases) {
        Scratch s;
        std::string probe = s.Write("probe.src", "ARGS");
        // Reports pile up in a global, so each case has to start with an empty list.
        g_reports.clear();
        std::vector<std::string> options;
        if (!c.option.empty()) options.push_back(c.option);
        PvxProgressFn seen = nullptr;
        RunFromIn(s, options, [&](int, char**) {
            // Looked up during the run, where the option is in force, and compared after it.
            seen = pvx::SubDisplayCallback();
            std::string out = s.Path("probe.int");
            EXPECT_EQ(pvx::RunSiblingFilter(96, 0, probe.c_str(), out.c_str(), ""), 0);
        });
        EXPECT_EQ(seen, c.reaches ? CountReport : nullptr) << c.option;
        if (c.reaches) {
            ASSERT_FALSE(g_reports.empty());
            // The sibling's progress starts at 0 and finishes at 100; the values in between are
            // left open.
            EXPECT_EQ(g_reports.front(), 0);
            EXPECT_EQ(g_reports.back(), 100);
        } else {
            EXPECT_TRUE(g_reports.empty()) << c.option;
        }
    }
    // Held until here because the first case needs a live registration.
    pvx::ReleaseSubDisplay(value);
}

// A compound file of 512-byte sectors: sector 0 the FAT, 1 the directory, the stream's data
// from sector 2 (or, for a small stream, in the mini stream that sector 2 holds).
std::string CompoundFile(const std::string& stream_name, const std::string& data) {
    const uint32_t kEnd = 0xFFFFFFFE;
    // Streams below the 4096-byte cutoff written into the header belong in the mini stream, so the
    // size decides which layout is built.
    bool small = data.size() < 4096;
    std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                         std::string(16, '\0') + Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) +
                         Le16(6) + std::string(6, '\0') + Le32(0) + Le32(1) + Le32(1) + Le32(0) +
                         Le32(4096) + Le32(kEnd) + Le32(0) + Le32(kEnd) + Le32(0);
    // The first of the 109 FAT locations in the header: the FAT is in sector 0. The loop fills the
    // other 108 with the mark for unused.
    header += Le32(0);
    while (header.size() < 512)
        header += Le32(0xFFFFFFFF);
    size_t sectors = small ? 1 : (data.size() + 511) / 512;
    // The first two FAT entries describe the FAT sector itself and the directory, which is one
    // sector long.
    std::string fat = Le32(0xFFFFFFFD) + Le32(kEnd);
    // Chains the data sectors from sector 2 on. For 4096 bytes there are eight: entries 2 to 8
    // each name the next sector and entry 9 ends the chain. A single FAT sector has room for 126
    // data sectors, so data must not exceed 64512 bytes.
    for (size_t i = 0; i < sectors; ++i)
        fat += Le32(i + 1 == sectors ? kEnd : static_cast<uint32_t>(3 + i));
    fat.resize(512, '\xFF');
    // Builds one 128-byte directory entry: the name as UTF-16 in 64 bytes, then its length, type
    // and links, zeros up to byte 116, and last the start and size. Type 5 is the root, whose
    // child link points to entry 1, the stream.
    auto entry = [](const std::string& name, int type, uint32_t start, uint32_t size) {
        std::string e;
        for (char c : name)
            e += std::string{c, '\0'};
        e.resize(64, '\0');
        // The length is in bytes and includes the terminator, so "Book" gives 10.
        e += Le16(static_cast<uint32_t>(2 * (name.size() + 1)));
        e += static_cast<char>(type);
        e += '\x01';
        e += Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le32(type == 5 ? 1 : 0xFFFFFFFF);
        e.resize(116, '\0');
        e += Le32(start) + Le32(size) + Le32(0);
        return e;
    };
    // For small data the root entry owns the mini stream, which starts at sector 2 and is declared
    // 64 bytes long, so a small stream must fit in 64 bytes; its own start, 0, counts mini
    // sectors. Larger data starts directly at sector 2.
    std::string directory =
        entry("Root Entry", 5, small ? 2 : kEnd, small ? 64 : 0) +
        entry(stream_name, 2, small ? 0 : 2, static_cast<uint32_t>(data.size()));
    directory.resize(512, '\0');
    std::string body = data;
    body.resize(sectors * 512, '\0');
    return header + fat + directory + body;
}

TEST(Recognition, TheFirstRecognitionLibraryNamesTheFormat) {
    // Exactly 4096 bytes, the smallest size that CompoundFile stores in ordinary sectors.
    std::string word(4096, 'w');
    word[0] = '\xDC';
    word[1] = '\xA5';
    std::string word97 = word;
    // The two Word samples differ in this one byte only, yet the first is reported as 49 and the
    // second as 0.
    word97[0] = '\xEC';
    // The picture data follows 512 zero bytes: a size word, the box 0, 0, 100, 200 and the version
    // opcode.
    std::string pict(512, '\0');
    pict += Le16(0) + std::string("\x00\x00\x00\x00\x00\x64\x00\xC8", 8) + "\x11\x01";
    // Binary samples are given with explicit lengths, because a literal alone would stop at its
    // first zero byte. An expected 0 means that no format is reported.
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"rtf", "{\\rtf1\\ansi hello}", 19},
        {"word 6", CompoundFile("WordDocument", word), 49},
        {"word 97", CompoundFile("WordDocument", word97), 0},
        {"excel 5 workbook",
         CompoundFile("Book", std::string("\x09\x08\x08\x00\x00\x05\x05\x00", 8)), 21},
        {"excel 4 sheet", std::string("\x09\x04\x06\x00\x00\x00\x10\x00", 8), 21},
        {"wordperfect 6",
         std::string("\xFFWPC\x10\x00\x00\x00\x01\x0A\x02\x01\x00\x00\x00\x00", 16), 48},
        {"tarnly", "[ver]\r\n\t4\r\n[edoc]", 33},
        {"metafile", siblingtest::PlainMetafile(), 610},
        {"placeable metafile", siblingtest::PlaceableMetafile(100, 100, 1440), 610},
        {"png", siblingtest::PngHeader(10, 20), 620},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), 621},
        {"bitmap", siblingtest::BitmapFile(2, 2), 513},
        {"wordperfect graphic",
         std::string("\xFFWPC\x10\x00\x00\x00\x01\x16\x01\x00\x00\x00\x00\x00", 16), 606},
        {"macintosh picture", pict, 602},
        {"text", "just some words", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string path = s.Write("file.bin", c.bytes);
        // Starts at a value the call would not produce, so the 0 checked below proves that the
        // call wrote it.
        int second = -7;
        int kind = -1;
        testfilter::RunInside(
            [&](int, char**) { kind = pvx::DetectFileKind(path.c_str(), &second); });
        EXPECT_EQ(kind, c.expected) << c.name;
        EXPECT_EQ(second, 0) << c.name;
    }
    // A file that cannot be opened gives 0 like an unknown format, and the second result may be
    // left out by passing null.
    int kind = -1;
    testfilter::RunInside(
        [&](int, char**) { kind = pvx::DetectFileKind("/nonexistent/vorlin/x", nullptr); });
    EXPECT_EQ(kind, 0);
}

// A filter library in a directory of its own, with or without the stand-ins beside it.
class OwnDirectory : public testing::Test {
  protected:
    // The result is the path of PVX96F.so whatever the list holds, so the list has to include it.
    // Siblings are looked for beside the filter, which lets a test decide what the filter finds by
    // what it copies here.
    std::string Install(const std::vector<std::string>& libraries) {
        for (const std::string& lib : libraries) {
            fs::copy_file(pvx::FilterDirectory() + lib, fs::path(dir_.path()) / lib);
        }
        return dir_.File("PVX96F.so");
    }

    // Runs the installed PVX96F over source through its PLXfrom export.
    std::string Convert(const std::string& filter, const std::string& source, int& result) {
        // The copy is a file of its own, so it is loaded separately from the library beside the
        // test program, and RTLD_LOCAL keeps its symbols from being used by libraries loaded
        // later.
        void* library = dlopen(filter.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        // EXPECT_NE does not end the function, so this return is needed. It leaves result as the
        // caller set it, and the callers start with -1 so that the failure shows.
        if (library == nullptr) return {};
        auto from = reinterpret_cast<decltype(&PLXfrom)>(dlsym(library, "PLXfrom"));
        std::string in = dir_.File("doc.src");
        std::string out = dir_.File("doc.int");
        testfilter::WriteFile(in, source);
        // The option list ends with a null pointer; this one is empty.
        const char* options[] = {nullptr};
        result = from(in.c_str(), out.c_str(), "", options, nullptr);
        dlclose(library);
        return testfilter::ReadFile(out);
    }

    testfilter::TempDir dir_;
};

TEST_F(OwnDirectory, AnEmbeddedPictureGoesThroughTheGraphicsFilterBesideTheFilter) {
    std::string filter = Install({"PVX96F.so", "G610F32W.so", "SNIF32W.so"});
    int result = -1;
    std::string stream = Convert(filter, siblingtest::PlaceableMetafile(1440, 720, 1440), result);
    EXPECT_EQ(result, 0);
    // Converted (kind 0); its size, which the document did not give, is what the graphics
    // filter reported through the parent block.
    EXPECT_EQ(stream, Record("DID", {"96"}) +
                          Record("PDS", {"0", "0", "0", "0", "1440", "720", "1440", "720"}) +
                          Record("PCT", {Hex(siblingtest::PlainMetafile(false)).c_str()}));
    // Nothing of the run's temporaries is left beside the intermediate file.
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"G610F32W.so", "PVX96F.so", "SNIF32W.so",
                                                     "doc.int", "doc.src"}));
}

TEST_F(OwnDirectory, WithoutItsSiblingsThePictureGoesOutRawAsUnknown) {
    std::string filter = Install({"PVX96F.so"});
    int result = -1;
    // Kept in a variable because the same bytes, placeable header included, must come out again in
    // the PCT record.
    std::string picture = siblingtest::PlaceableMetafile(1440, 720, 1440);
    std::string stream = Convert(filter, picture, result);
    EXPECT_EQ(result, 0);
    // Here the kind is 699 and the sizes are zero, where the run with siblings gives kind 0 and
    // the reported 1440 by 720.
    EXPECT_EQ(stream, Record("DID", {"96"}) +
                          Record("PDS", {"699", "0", "0", "0", "0", "0", "0", "0"}) +
                          Record("PCT", {Hex(picture).c_str()}));
}

}  // namespace

namespace {

TEST(Siblings, ARunWithAnInstanceValueCallsTheInstanceExports) {
    Scratch s;
    std::string picture = s.Write("pic.wmf", siblingtest::PlaceableMetafile(10, 10, 1440));
    testfilter::SetLaterRuntime(true);
    // Only the address of this variable is used, as a non-null instance value for the run.
    int instance_host = 0;
    testfilter::RunSpec spec;
    spec.first = s.Path("in.int");
    spec.second = s.Path("out.doc");
    spec.instance = &instance_host;
    testfilter::RunFilter(spec, [&](int, char**) {
        std::string out = s.Path("pic.out");
        // The "to" graphics filter has iPLXtoIFS; no "from" filter has an instance form.
        EXPECT_EQ(pvx::RunSiblingFilterResult(610, 1, picture.c_str(), out.c_str(), "0"), 0);
        EXPECT_EQ(testfilter::ReadFile(out), siblingtest::PlainMetafile(false));
        // The filter for this direction exists and converts in a run without an instance; with
        // one, it gives the same -1 as a filter that is missing.
        EXPECT_EQ(pvx::RunSiblingFilterResult(610, 0, picture.c_str(), out.c_str(), "0"), -1);
    });
    // The setting outlives the run, so it is put back for the tests that follow.
    testfilter::SetLaterRuntime(false);
}

}  // namespace
