// The compound-file reader: files made by gsf and read back by olefile, damaged files built by
// hand, the corpus, a gnumeric workbook as the run's input, and cfbcat as a user runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "cfb_read.h"
#include "cfb_support.h"
#include "files_internal.h"
#include "host_process.h"
#include "memory_internal.h"
#include "pvx/runtime.h"

namespace {

using namespace cfbtest;

// Codes reported by the reader, in order. The GsfFiles fixture clears the list before each test;
// tests outside it that look at the codes clear it themselves.
std::vector<int> g_codes;
void Record(int code) {
    g_codes.push_back(code);
}

// The limit is checked before the next byte is fetched, so no more than cap bytes are consumed.
// That keeps a test finite even if a looping chain never ends; a result of exactly cap bytes may
// therefore be cut short.
std::string ReadAll(int stream, size_t cap = 64 << 20) {
    std::string bytes;
    for (int b; bytes.size() < cap && (b = cfb::CfbReadByte(stream)) >= 0;)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// A path for CfbReadFindStream: each name and a NUL, then an empty name.
std::string FindPath(const std::vector<std::string>& names) {
    // {"A", "B"} becomes A, NUL, B, NUL, NUL. The NUL is added as a character because appending
    // the literal "\0" would add nothing. Callers keep the result in a named string, since they
    // pass its writable data().
    std::string path;
    for (const std::string& n : names)
        path += n + '\0';
    return path + '\0';
}

// Little-endian value from the file's header. Each byte goes through unsigned char first, or one
// above 0x7F would be sign-extended and spoil the bytes above it.
uint32_t HeaderValue(const std::string& file, size_t offset) {
    std::string bytes = ReadFile(file).substr(offset, 4);
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

// Shared ground for the tests that need files made by gsf: one temporary directory per test and an
// empty code list.
class GsfFiles : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the tests themselves need not ask for
    // the programs.
    void SetUp() override {
        if (!HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
        if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
        g_codes.clear();
    }
    // 100, 4095, 4096 and 5000 bytes, and a picture stream below two storages.
    std::string Sizes() {
        // The sizes lie around the 4096 limit: 4095 is the largest stream kept in the mini-stream,
        // 4096 the smallest with ordinary sectors. In the last path the hex escape ends at P,
        // which is no hex digit, so the name is byte 3 followed by PIC.
        std::string file = GsfCompound(dir_, "sizes.cfb",
                                       {{"s100", Pattern(100)},
                                        {"s4095", Pattern(4095)},
                                        {"s4096", Pattern(4096)},
                                        {"s5000", Pattern(5000)},
                                        {"ObjectPool/_12/\x03PIC", Pattern(3000)}});
        // ASSERT cannot be used in a function that returns a value, so a failure is noted here and
        // the test goes on with an empty file name.
        EXPECT_FALSE(file.empty());
        return file;
    }
    TempDir dir_;
};

TEST_F(GsfFiles, CfbcatGivesWhatOlefileReadsForEveryStream) {
    std::string file = Sizes();
    // path is what the user types, with the control character written out as backslash, x, 03 for
    // cfbcat to translate; parts holds the real byte for olefile.
    struct Case {
        std::string path;
        std::vector<std::string> parts;
        size_t size;
    } cases[] = {{"s100", {"s100"}, 100},
                 {"s4095", {"s4095"}, 4095},
                 {"s4096", {"s4096"}, 4096},
                 {"s5000", {"s5000"}, 5000},
                 {"ObjectPool/_12/\\x03PIC", {"ObjectPool", "_12", "\x03PIC"}, 3000}};
    for (const Case& c : cases) {
        Ran cat = RunWithTmpdir(Cfbcat(), {file, c.path}, dir_.path());
        EXPECT_EQ(cat.status, 0) << c.path << ": " << cat.err;
        // The fallback text matches no expected content, so an olefile failure cannot pass as
        // agreement. The check against Pattern below then rules out both readers being wrong in
        // the same way.
        EXPECT_EQ(cat.out, OlefileStream(file, c.parts).value_or("(olefile failed)")) << c.path;
        EXPECT_EQ(cat.out, Pattern(c.size)) << c.path;
    }
    EXPECT_TRUE(Temporaries(dir_).empty());
}

// Follows one open file through the reader's calls and counts its temporaries as it goes: one for
// the directory, one for each open stream with a chain of its own, and none once the file is
// closed.
TEST_F(GsfFiles, StreamsReadInARunEndAtTheirSize) {
    std::string file = Sizes();
    int result = InFromRun(file, dir_.path(), [&] {
        ASSERT_EQ(pvx::CacheInit(18, nullptr), 0);
        int f = cfb::CfbReadOpen(file.c_str(), Record);
        ASSERT_EQ(f, 0);
        // The directory keeps its chain in a table cache of its own.
        EXPECT_EQ(Temporaries(dir_).size(), 1u);
        int large = cfb::CfbReadOpenStream(f, "s5000");
        ASSERT_GE(large, 0);
        EXPECT_EQ(cfb::CfbReadSize(large), 5000);
        EXPECT_EQ(ReadAll(large), Pattern(5000));
        // Reading at the end gives -1 as often as it is tried and does not move the position,
        // which stays at 5000.
        EXPECT_EQ(cfb::CfbReadByte(large), -1);
        EXPECT_EQ(cfb::CfbReadTell(large), 5000);
        // Anywhere inside, past the end, and before the start.
        struct Seek {
            int64_t to;
            int expect;
        } seeks[] = {{4999, static_cast<unsigned char>(Pattern(5000)[4999])},
                     {512, static_cast<unsigned char>(Pattern(5000)[512])},
                     {0, 0},
                     {5000, -1},
                     {5119, -1},
                     {6000, -1},
                     {-1, -1}};
        // A seek accepts any position, even -1, and it is the read that refuses. 5119 is the
        // telling case: 5000 bytes take ten sectors, or 5120 bytes, so that byte exists on disk
        // but lies beyond the stream's size. Byte 4999 is 4999 mod 251 = 230, which is why the
        // expected values are cast to unsigned.
        for (const Seek& s : seeks) {
            EXPECT_EQ(cfb::CfbReadSeek(large, s.to), s.to);
            EXPECT_EQ(cfb::CfbReadByte(large), s.expect) << s.to;
        }
        // 4095 bytes come whole from the mini-stream: no chain cache. 4096 go through one.
        int below = cfb::CfbReadOpenStream(f, "s4095");
        // Two are the directory's and that of s5000, so opening s4095 added none; s4096 then
        // brings the third.
        EXPECT_EQ(Temporaries(dir_).size(), 2u);
        int at = cfb::CfbReadOpenStream(f, "s4096");
        EXPECT_EQ(Temporaries(dir_).size(), 3u);
        EXPECT_EQ(ReadAll(below), Pattern(4095));
        EXPECT_EQ(ReadAll(at), Pattern(4096));
        int small = cfb::CfbReadOpenStream(f, "s100");
        EXPECT_EQ(ReadAll(small), Pattern(100));
        EXPECT_EQ(cfb::CfbReadByte(small), -1);
        EXPECT_EQ(cfb::CfbReadSeek(small, 99), 99);
        EXPECT_EQ(cfb::CfbReadByte(small), 99);
        uint8_t some[300];
        cfb::CfbReadSeek(small, 0);
        // Asking for 300 of 100 bytes returns what there is.
        EXPECT_EQ(cfb::CfbReadBytes(small, some, 300), 100);
        // A path below storages; a missing name on the way is no report.
        std::string picture_path = FindPath({"ObjectPool", "_12", "\x03PIC"});
        int picture = cfb::CfbReadFindStream(f, picture_path.data());
        ASSERT_GE(picture, 0);
        EXPECT_EQ(ReadAll(picture), Pattern(3000));
        std::string missing_path = FindPath({"ObjectPool", "_13", "\x03PIC"});
        EXPECT_EQ(cfb::CfbReadFindStream(f, missing_path.data()), -1);
        // Covers everything so far: reads past the end, odd seeks and the missing storage _13 were
        // all answered without a report.
        EXPECT_TRUE(g_codes.empty());
        // CfbReadOpenStream finds a stream at any depth; a missing name is reported with 9.
        int by_name = cfb::CfbReadOpenStream(f, "\x03PIC");
        EXPECT_EQ(ReadAll(by_name), Pattern(3000));
        // Names are compared with regard to case: s100 exists, S100 does not.
        EXPECT_EQ(cfb::CfbReadOpenStream(f, "S100"), -1);
        EXPECT_EQ(g_codes, std::vector<int>{9});
        for (int s : {large, below, at, small, picture, by_name})
            cfb::CfbReadCloseStream(s);
        // Closing the streams removes their chain caches at once and leaves the directory's, which
        // goes with CfbReadClose. Both counts are taken before CacheCloseAll, so they show the
        // reader cleaning up and not the cache.
        EXPECT_EQ(Temporaries(dir_).size(), 1u);
        cfb::CfbReadClose(f);
        EXPECT_TRUE(Temporaries(dir_).empty());
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(result, 0);
}

// There are two file slots and 16 stream slots, the latter shared by both files. Running out of
// either is reported with 5, and closing a file gives back its own slot along with those of its
// streams.
TEST_F(GsfFiles, SlotsRunOutWithFiveAndComeBackWhenClosed) {
    std::string file = Sizes();
    int result = InFromRun(file, dir_.path(), [&] {
        pvx::CacheInit(40, nullptr);
        int a = cfb::CfbReadOpen(file.c_str(), Record);
        int b = cfb::CfbReadOpen(file.c_str(), Record);
        EXPECT_EQ(cfb::CfbReadOpen(file.c_str(), Record), -1);
        EXPECT_EQ(g_codes, std::vector<int>{5});
        // Two directories hold two of the 16 stream slots.
        std::vector<int> streams;
        streams.reserve(14);
        for (int i = 0; i < 14; ++i)
            streams.push_back(cfb::CfbReadOpenStream(i % 2 == 0 ? a : b, "s100"));
        // Slots count from 0, so 15 is the last of the 16: two directories and fourteen streams.
        EXPECT_EQ(streams.back(), 15);
        EXPECT_EQ(cfb::CfbReadOpenStream(a, "s100"), -1);
        EXPECT_EQ(g_codes, (std::vector<int>{5, 5}));
        // Frees eight stream slots without closing the streams one by one: the directory of a and
        // the seven streams opened with even i.
        cfb::CfbReadClose(a);
        EXPECT_GE(cfb::CfbReadOpenStream(b, "s5000"), 0);
        // The freed file slot is handed out again under the same number.
        EXPECT_EQ(cfb::CfbReadOpen(file.c_str(), Record), a);
        cfb::CfbReadClose(a);
        cfb::CfbReadClose(b);
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(result, 0);
}

// The gate decides by size which allocations succeed; returning false makes one fail. Each failure
// must be reported with 8 and must leave no file handle, slot or temporary behind.
TEST_F(GsfFiles, MemoryRunningOutIsReportedWithEight) {
    std::string file = Sizes();
    int result = InFromRun(file, dir_.path(), [&] {
        // Done before the gate is in place, so that setting up the cache is not what fails.
        pvx::CacheInit(18, nullptr);
        // No block cache: the open fails, the file closed again.
        auto old = pvx::detail::SetMemAllocGate([](size_t size) { return size != 4096; });
        EXPECT_EQ(cfb::CfbReadOpen(file.c_str(), Record), -1);
        // The file had been opened before the memory ran out, so the failing path has to close it.
        EXPECT_EQ(pvx::detail::OpenedHandleCount(), 0u);
        // Put back before the ASSERT below, which would leave the lambda on failure and keep the
        // gate in force for later tests.
        pvx::detail::SetMemAllocGate(old);
        int f = cfb::CfbReadOpen(file.c_str(), Record);
        ASSERT_EQ(f, 0);
        // No page for a chain cache, nor a small stream's buffer: reported by both opens.
        pvx::detail::SetMemAllocGate([](size_t size) { return size != 2048 && size != 4096; });
        std::string path = FindPath({"s5000"});
        EXPECT_EQ(cfb::CfbReadFindStream(f, path.data()), -1);
        EXPECT_EQ(cfb::CfbReadOpenStream(f, "s100"), -1);
        pvx::detail::SetMemAllocGate(old);
        // One for the failed file open and one for each stream open. CfbReadFindStream keeps quiet
        // about a missing name but does report lack of memory.
        EXPECT_EQ(g_codes, (std::vector<int>{8, 8, 8}));
        // What failed holds no slot.
        int s = cfb::CfbReadOpenStream(f, "s5000");
        // Slot 0 is the directory's, so getting 1 shows that neither failed open kept its slot.
        EXPECT_EQ(s, 1);
        EXPECT_EQ(ReadAll(s), Pattern(5000));
        cfb::CfbReadClose(f);
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Temporaries(dir_).empty());
}

TEST_F(GsfFiles, TheRootStorageStreamComesBeforeAnEmbeddedOne) {
    std::string file = GsfCompound(
        dir_, "embedded.cfb",
        {{"ObjectPool/_1/WordDocument", "embedded document"}, {"WordDocument", "the document"}});
    ASSERT_FALSE(file.empty());
    Ran list = RunWithTmpdir(Cfbcat(), {"--list", file}, dir_.path());
    ASSERT_EQ(list.status, 0) << list.err;
    // The embedded stream is the first of that name in directory order.
    size_t embedded = list.out.find("ObjectPool/_1/WordDocument");
    // The tab in front restricts the match to the stream at the root, since in the embedded path a
    // slash comes before the name.
    size_t own = list.out.find("\tWordDocument\n");
    ASSERT_NE(embedded, std::string::npos);
    ASSERT_NE(own, std::string::npos);
    // Checks the premise: if the root's stream came first anyway, the next expectation would prove
    // nothing about which one is preferred.
    EXPECT_LT(embedded, own);
    EXPECT_EQ(RunWithTmpdir(Cfbcat(), {file, "WordDocument"}, dir_.path()).out, "the document");

    std::string only = GsfCompound(dir_, "only.cfb", {{"ObjectPool/_1/WordDocument", "deep"}});
    // With no such stream at the root, the one deeper down is taken.
    EXPECT_EQ(RunWithTmpdir(Cfbcat(), {only, "WordDocument"}, dir_.path()).out, "deep");
}

TEST_F(GsfFiles, ListingGivesNumberTypeSizeAndPath) {
    std::string file = Sizes();
    Ran list = RunWithTmpdir(Cfbcat(), {"--list", file}, dir_.path());
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines = hosttest::Lines(list.out);
    // The root, the two storages ObjectPool and _12, and five streams make eight entries.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].substr(0, 7), "0\troot\t");
    EXPECT_NE(lines[0].find("\tRoot Entry"), std::string::npos);
    EXPECT_NE(list.out.find("\tstream\t5000\ts5000\n"), std::string::npos);
    EXPECT_NE(list.out.find("\tstorage\t0\tObjectPool/_12\n"), std::string::npos);
    // The control character is printed in the same escaped form that cfbcat accepts as an
    // argument, so a listed path can be passed back to it.
    EXPECT_NE(list.out.find("\tstream\t3000\tObjectPool/_12/\\x03PIC\n"), std::string::npos);
}

TEST_F(GsfFiles, SeventeenMegabytesThroughTwoDifatSectors) {
    // 17 MB are 34816 sectors, which need at least 272 FAT sectors of 128 entries. The header
    // names 109 and one DIFAT sector 127, together 236, so a second DIFAT sector is needed and the
    // reader has to follow the link between them.
    std::string big = Pattern(17 << 20);
    std::string file = GsfCompound(dir_, "big.cfb", {{"Big", big}});
    ASSERT_FALSE(file.empty());
    // More FAT sectors than the header and one DIFAT sector hold.
    EXPECT_GT(HeaderValue(file, 44), 236u);
    EXPECT_EQ(HeaderValue(file, 72), 2u);
    Ran cat = RunWithTmpdir(Cfbcat(), {file, "Big"}, dir_.path());
    EXPECT_EQ(cat.status, 0) << cat.err;
    EXPECT_TRUE(cat.out == big) << cat.out.size();
    EXPECT_TRUE(cat.out == OlefileStream(file, {"Big"}).value_or(""));
    EXPECT_TRUE(Temporaries(dir_).empty());
}

TEST(CfbcatExit, GivesTheReadersCodes) {
    TempDir dir;
    WriteFile(dir.File("seven"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7));
    WriteFile(dir.File("plain.txt"), std::string(2048, 'x'));
    Crafted crafted(4);
    WriteFile(dir.File("crafted.cfb"), crafted.Bytes());
    // 1 means the file cannot be opened, 9 that it is no compound file or has no such stream, and
    // 64 that the arguments make no request: no stream given, a path without any name in it, or
    // --list without a file.
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{dir.File("absent.cfb"), "x"}, 1},
                 {{dir.File("seven"), "x"}, 9},
                 {{dir.File("plain.txt"), "x"}, 9},
                 {{dir.File("crafted.cfb"), "nothing"}, 9},
                 {{dir.File("crafted.cfb"), "a/b"}, 9},
                 {{"--list", dir.File("crafted.cfb")}, 0},
                 {{dir.File("crafted.cfb")}, 64},
                 {{dir.File("crafted.cfb"), "/"}, 64},
                 {{"--list"}, 64}};
    for (const Case& c : cases) {
        Ran r = RunWithTmpdir(Cfbcat(), c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    }
    // Without a place for its temporaries it says so rather than blaming the file.
    Ran no_tmp = RunWithTmpdir(Cfbcat(), {"--list", dir.File("crafted.cfb")}, dir.File("none"));
    // The file is the one listed with status 0 above, so the missing directory is the sole
    // difference.
    EXPECT_EQ(no_tmp.status, 3);
    EXPECT_NE(no_tmp.err.find("TMPDIR"), std::string::npos);
    EXPECT_TRUE(Temporaries(dir).empty());
}

// --- Damaged files ---------------------------------------------------------------------------

struct Damaged {
    const char* what;
    // Called when the case is run, so each file is built just before it is used.
    std::function<std::string()> make;
    int open_code;                 // 0: the file opens
    const char* stream = nullptr;  // the stream read when it opens
    size_t most = 0;               // at most this many bytes come out of it
};

// A directory whose entry 1 is the stream "Big" of size bytes from sector 2.
Crafted WithBig(int sectors, uint32_t size) {
    // Only the directory is filled in. The caller still has to lay the FAT chain from sector 2,
    // sound or damaged, with Chain or Fat.
    Crafted c(sectors);
    c.Entry(0, "Root Entry", 5, -1, -1, 1, -2, 0);
    c.Entry(1, "Big", 2, -1, -1, -1, 2, size);
    return c;
}

// Two kinds of damage: files refused at the open with 9, and files that open because the damage
// lies further in. For the latter, most is what the sound part can yield, worked out from the
// sectors actually reachable.
std::vector<Damaged> DamagedFiles() {
    return {
        {"seven bytes", [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7); }, 9},
        {"wrong signature",
         [] {
             Crafted c(4);
             c.Header()[7] = 0xE0;
             return c.Bytes();
         },
         9},
        {"FAT count 0x7FFFFFFF",
         [] {
             Crafted c(4);
             // Multiplied by the sector size this count no longer fits 32 bits, so it has to be
             // refused for what it is and not after a product has wrapped.
             c.Put32(44, 0x7FFFFFFF);
             return c.Bytes();
         },
         9},
        {"more FAT sectors than the file has",
         [] {
             Crafted c(4);
             c.Put32(44, 5);
             return c.Bytes();
         },
         9},
        {"directory beyond the file",
         [] {
             Crafted c(4);
             c.Put32(48, 5000);
             return c.Bytes();
         },
         9},
        {"first entry no root",
         [] {
             Crafted c(4);
             // Both the type and the name are wrong here. The next case opens with a different
             // name and type 5, so it is the type that decides.
             c.Entry(0, "Root Entrx", 1, -1, -1, -1, -2, 0);
             return c.Bytes();
         },
         9},
        {"root entry named otherwise (as Macintosh Word writes it)",
         [] {
             Crafted c = WithBig(6, 1024);
             c.Entry(0, std::string("\0R", 2), 5, -1, -1, 1, -2, 0);
             c.Chain(2, 3);
             return c.Bytes();
         },
         0, "Big", 1024},
        {"DIFAT sector linking to itself",
         [] {
             Crafted c = WithBig(300, 1024);
             c.Chain(2, 3);
             // More than 109 FAT sectors send the reader to the DIFAT, and 250 is still below the
             // 300 sectors of the file, so the count itself is no reason to refuse it.
             c.Put32(44, 250);
             c.Put32(68, 10);
             c.Put32(72, 2);
             for (int i = 0; i < 128; ++i)
                 c.Put32(size_t{11} * 512 + 4 * static_cast<size_t>(i), 0xFFFFFFFF);
             // The last word of sector 10, at 11 * 512, links back to sector 10. The stream
             // remains readable because FAT sector 0, named in the header, already covers sectors
             // 0 to 127.
             c.Put32(11 * 512 + 508, 10);
             return c.Bytes();
         },
         0, "Big", 1024},
        {"DIFAT chain looping through two sectors",
         [] {
             Crafted c = WithBig(700, 1024);
             c.Chain(2, 3);
             c.Put32(44, 600);
             c.Put32(68, 10);
             for (int i = 0; i < 128; ++i) {
                 c.Put32(size_t{11} * 512 + 4 * static_cast<size_t>(i), 0xFFFFFFFF);
                 c.Put32(size_t{12} * 512 + 4 * static_cast<size_t>(i), 0xFFFFFFFF);
             }
             // Sector 10 links to 11 and 11 back to 10, so a check for a sector naming itself
             // would not notice this loop.
             c.Put32(11 * 512 + 508, 11);
             c.Put32(12 * 512 + 508, 10);
             return c.Bytes();
         },
         0, "Big", 1024},
        {"DIFAT beyond the file",
         [] {
             Crafted c = WithBig(200, 1024);
             c.Chain(2, 3);
             c.Put32(44, 150);
             c.Put32(68, 90000);
             return c.Bytes();
         },
         0, "Big", 1024},
        {"FAT loop in a stream's chain",
         [] {
             Crafted c = WithBig(6, 100000);
             // The entry claims 100000 bytes, but 2 and 3 lead to each other for ever. The limit
             // of 6 * 512 is the number of sectors in the file: no honest chain can be longer.
             c.Fat(2, 3);
             c.Fat(3, 2);
             return c.Bytes();
         },
         0, "Big", 6 * 512},
        {"chain into a sector beyond the file",
         [] {
             Crafted c = WithBig(6, 100000);
             // Sector 2 itself is good, so its 512 bytes may come out before the chain leaves the
             // file.
             c.Fat(2, 4000);
             return c.Bytes();
         },
         0, "Big", 512},
        {"stream starting beyond the file",
         [] {
             Crafted c = WithBig(6, 100000);
             c.Entry(1, "Big", 2, -1, -1, -1, 9000, 100000);
             return c.Bytes();
         },
         0, "Big", 0},
        {"directory chain looping on itself",
         [] {
             Crafted c = WithBig(6, 8192);
             c.Chain(2, 5);
             // The directory's only sector names itself as the next. The stream is found in it all
             // the same, and it ends after the four sectors chained, although its entry claims
             // 8192 bytes.
             c.Fat(1, 1);
             return c.Bytes();
         },
         0, "Big", 4 * 512},
        {"directory tree in a cycle, numbers outside it",
         [] {
             Crafted c(4);
             c.Entry(0, "Root Entry", 5, -1, -1, 1, -2, 0);
             // Entry 1 points left to 2 and right to 70000, which does not exist; entry 2 points
             // back to 1 and to itself. The name looked for is absent, so the search cannot stop
             // early and must cope with each of these links.
             c.Entry(1, "A", 2, 2, 70000, -1, 2, 4096);
             c.Entry(2, "B", 2, 1, 2, 1, 2, 4096);
             c.Chain(2, 3);
             return c.Bytes();
         },
         0, "C", 0},
        {"name without its zero unit",
         [] {
             Crafted c(4);
             c.Entry(0, "Root Entry", 5, -1, -1, 1, -2, 0);
             c.Entry(1, std::string(32, 'A'), 2, -1, -1, -1, 2, 4096);
             c.Chain(2, 3);
             return c.Bytes();
         },
         0, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0},
        {"mini chain running off the mini-stream",
         [] {
             Crafted c(6);
             // The mini-stream is sector 3, the mini-FAT sector 4: 0 -> 1 -> far away.
             c.Entry(0, "Root Entry", 5, -1, -1, 1, 3, 512);
             c.Entry(1, "s", 2, -1, -1, -1, 0, 200);
             c.Fat(3, -2);
             c.Fat(4, -2);
             c.Put32(60, 4);
             c.Put32(64, 1);
             for (int i = 0; i < 128; ++i)
                 c.Put32(size_t{5} * 512 + 4 * static_cast<size_t>(i), 0xFFFFFFFF);
             // Mini-sector 0 leads to 1 and 1 to 90000. Two mini-sectors of 64 bytes are
             // reachable, hence at most 128 of the 200 bytes claimed.
             c.Put32(5 * 512, 1);
             c.Put32(5 * 512 + 4, 90000);
             return c.Bytes();
         },
         0, "s", 128},
        {"mini chain looping",
         [] {
             Crafted c(6);
             c.Entry(0, "Root Entry", 5, -1, -1, 1, 3, 512);
             c.Entry(1, "s", 2, -1, -1, -1, 0, 4000);
             c.Fat(3, -2);
             // Two loops at once: the mini-FAT's own sector chain returns to sector 4, and below
             // each of its entries is 0, leading back to mini-sector 0. The stream may repeat that
             // data, but not beyond its size of 4000.
             c.Fat(4, 4);
             c.Put32(60, 4);
             for (int i = 0; i < 128; ++i)
                 c.Put32(size_t{5} * 512 + 4 * static_cast<size_t>(i), 0);
             return c.Bytes();
         },
         0, "s", 4000},
    };
}

TEST(DamagedFiles, EndWithNineOrAShortStreamQuickly) {
    for (const Damaged& d : DamagedFiles()) {
        // A directory for each case, so that a leftover temporary is blamed on the right one.
        TempDir dir;
        std::string file = dir.File("damaged.cfb");
        WriteFile(file, d.make());
        g_codes.clear();
        // The processor time of the run: a busy machine stretches the clock's, not this.
        const std::clock_t began = std::clock();
        int result = InFromRun(file, dir.path(), [&] {
            pvx::CacheInit(18, nullptr);
            int f = cfb::CfbReadOpen(file.c_str(), Record);
            if (d.open_code != 0) {
                EXPECT_EQ(f, -1) << d.what;
                EXPECT_EQ(g_codes, std::vector<int>{d.open_code}) << d.what;
                // The file is closed again.
                EXPECT_EQ(pvx::detail::OpenedHandleCount(), 0u) << d.what;
                return;
            }
            ASSERT_GE(f, 0) << d.what;
            // The listing walks every entry.
            int count = cfb::CfbReadEntryCount(f);
            // What the entries hold does not matter; the walk merely has to come to an end on a
            // damaged directory.
            for (int i = 0; i < count; ++i) {
                cfb::CfbEntry e;
                cfb::CfbReadEntryAt(f, i, e);
            }
            // The stream is looked up both by name at any depth and by path from the root, since
            // the two searches may meet the damage differently. Either may fail, and then there is
            // nothing to read.
            int s = cfb::CfbReadOpenStream(f, d.stream);
            std::string path = FindPath({d.stream});
            int t = cfb::CfbReadFindStream(f, path.data());
            for (int stream : {s, t}) {
                if (stream >= 0) {
                    // One byte more than allowed is enough to fail the check, so an endless stream
                    // is caught without being read on.
                    EXPECT_LE(ReadAll(stream, d.most + 1).size(), d.most) << d.what;
                }
            }
            // The streams are left open on purpose of the check below: closing the file has to
            // remove their temporaries too.
            cfb::CfbReadClose(f);
            pvx::CacheCloseAll();
        });
        const double seconds = static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
        EXPECT_EQ(result, 0) << d.what;
        EXPECT_LT(seconds, 1.0) << d.what;
        EXPECT_TRUE(Temporaries(dir).empty()) << d.what;
    }
}

TEST(DamagedFiles, NamesWithoutTheirZeroUnitMatchNothing) {
    TempDir dir;
    Crafted c(4);
    c.Entry(0, "Root Entry", 5, -1, -1, 1, -2, 0);
    c.Entry(1, std::string(32, 'A'), 2, -1, -1, -1, 2, 4096);
    c.Chain(2, 3);
    std::string file = dir.File("names.cfb");
    WriteFile(file, c.Bytes());
    g_codes.clear();
    InFromRun(file, dir.path(), [&] {
        pvx::CacheInit(18, nullptr);
        int f = cfb::CfbReadOpen(file.c_str(), Record);
        // 32 is the text in the field itself; 31 would match if the last unit were taken for the
        // closing zero, and 33 if the comparison ran on past the field. Each miss is reported with
        // 9.
        for (size_t n : {31, 32, 33})
            EXPECT_EQ(cfb::CfbReadOpenStream(f, std::string(n, 'A').c_str()), -1) << n;
        EXPECT_EQ(g_codes, (std::vector<int>{9, 9, 9}));
        cfb::CfbReadClose(f);
        pvx::CacheCloseAll();
    });
}

// --- The corpus --------------------------------------------------------------------------

TEST(CorpusCompoundFiles, EveryStreamReadsAsOlefileReadsIt) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    std::vector<std::string> files = CompoundFilesIn(CorpusDir());
    if (files.empty()) GTEST_SKIP() << "no compound files under " << CorpusDir();
    TempDir dir;
    size_t streams = 0;
    for (const std::string& file : files) {
        auto expected = OlefileStreams(file);
        if (expected.empty()) continue;  // olefile refuses it: nothing to compare with
        g_codes.clear();
        int result = InFromRun(file, dir.path(), [&] {
            pvx::CacheInit(18, nullptr);
            int f = cfb::CfbReadOpen(file.c_str(), Record);
            ASSERT_GE(f, 0) << file;
            for (const auto& [parts, bytes] : expected) {
                std::string path = FindPath(parts);
                // The full path is used because the same name can occur in several storages.
                int s = cfb::CfbReadFindStream(f, path.data());
                ASSERT_GE(s, 0) << file << " " << parts.back();
                EXPECT_EQ(cfb::CfbReadSize(s), static_cast<int64_t>(bytes.size()));
                EXPECT_TRUE(ReadAll(s) == bytes) << file << " " << parts.back();
                cfb::CfbReadCloseStream(s);
                ++streams;
            }
            cfb::CfbReadClose(f);
            pvx::CacheCloseAll();
        });
        EXPECT_EQ(result, 0) << file;
        EXPECT_TRUE(g_codes.empty()) << file;
    }
    // Guards against a pass that compared next to nothing, for example because olefile refused
    // nearly all the files.
    EXPECT_GT(streams, 50u);
    EXPECT_TRUE(Temporaries(dir).empty());
}

// --- The Excel reader's way in ------------------------------------------------------------

TEST(AttachedStream, AWorkbooksBookIsTheRunsInput) {
    if (::access("/usr/bin/ssconvert", X_OK) != 0) GTEST_SKIP() << "gnumeric is not installed";
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    TempDir dir;
    std::string csv;
    // Rows such as "1,row 1,7", enough of them to carry the Book stream past 4096 bytes.
    for (int row = 1; row <= 2000; ++row)
        csv += std::to_string(row) + ",row " + std::to_string(row) + "," + std::to_string(row * 7) +
               "\n";
    WriteFile(dir.File("rows.csv"), csv);
    std::string book = dir.File("rows.xls");
    hosttest::Outcome made = hosttest::RunProgram(
        "/usr/bin/ssconvert", {"-T", "Gnumeric_Excel:excel_biff7", dir.File("rows.csv"), book});
    ASSERT_EQ(made.status, 0) << made.err;
    // A failed read becomes an empty string, which the size check on the next line catches.
    std::string expected = OlefileStream(book, {"Book"}).value_or("");
    ASSERT_GT(expected.size(), 4096u);  // a large stream, read through its chain
    std::string got;
    int result = InFromRun(book, dir.path(), [&] {
        // From here on InByte delivers the bytes of the stream instead of those of the file, so
        // code that reads the run's input needs to know nothing of compound files.
        ASSERT_GE(cfb::CfbReadAttach(book.c_str(), "Book"), 0);
        for (int b; (b = pvx::InByte()) != -1;)
            got.push_back(static_cast<char>(b));
        // The end is lasting: a further read gives -1 again and does not fall back to the file
        // around the stream.
        EXPECT_EQ(pvx::InByte(), -1);
        cfb::CfbReadCloseAll();
    });
    EXPECT_EQ(result, 0);
    ASSERT_GE(got.size(), 2u);
    // The input starts with the stream's first record and not with the signature of the compound
    // file.
    EXPECT_EQ(got.substr(0, 2), "\x09\x08");
    EXPECT_TRUE(got == expected) << got.size() << " " << expected.size();
    EXPECT_TRUE(Temporaries(dir).empty());
}

// Attaching is also a way to ask whether the input is a compound file. A no comes back as -1 with
// no warning raised and no handle left open, so the caller can go on to read the file as it is.
TEST(AttachedStream, APlainWorkbookIsNoCompoundFileAndNoReport) {
    std::string plain = CorpusDir() + "/poi/testEXCEL_4.xls";
    if (!testfiles::Exists(plain)) GTEST_SKIP() << plain << " is not there";
    TempDir dir;
    int result = InFromRun(plain, dir.path(), [&] {
        EXPECT_EQ(cfb::CfbReadAttach(plain.c_str(), "Book"), -1);
        EXPECT_FALSE(pvx::WarningFlag());
        EXPECT_EQ(pvx::detail::OpenedHandleCount(), 0u);
        cfb::CfbReadCloseAll();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Temporaries(dir).empty());
}

}  // namespace
