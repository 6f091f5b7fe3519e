// The compound-file library: documents cfbwrite makes, read back by olefile, gsf and cfbcat;
// the library's own edge cases inside runs; read mode over files gsf makes; a file that cannot
// be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb_read.h"
#include "cfb_support.h"
#include "cfb_write.h"
#include "host_process.h"
#include "pvx/runtime.h"

namespace {

using namespace cfbtest;

// Error codes in the order the library reports them. Tests compare the whole list, so both the
// number and the order of reports count, and a test must clear it before the calls it wants to
// judge; InLibraryRun does so on entry.
std::vector<int> g_codes;
void Record(int code) {
    g_codes.push_back(code);
}

// Little-endian: the loop takes the highest byte first and shifts it up, so FE FF FF FF gives
// 0xFFFFFFFE. The cast keeps bytes above 0x7F from being sign-extended over the others, and at()
// throws on a short file instead of reading past its end.
uint32_t Value32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(offset + static_cast<size_t>(i)));
    return v;
}

// Only the output is handed back, not the exit status, so a failing gsf shows up as a content
// mismatch in the caller. Callers check HaveGsf first.
std::string GsfCat(const std::string& file, const std::string& stream) {
    return hosttest::RunProgram("/usr/bin/gsf", {"cat", file, stream}).out;
}

TEST(Cfbwrite, DocumentsReadBackInEveryReader) {
    if (!HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    TempDir dir;
    // The sizes pick the layouts: 10 is padded, 4096 is the first size that is not, 3 MB still
    // fits the FAT sector numbers in the header (6144 sectors need about 48 FAT sectors), and 20
    // MB needs at least 320 of them, more than the 109 the header holds.
    for (size_t size : {size_t{10}, size_t{4096}, size_t{3} << 20, size_t{20} << 20}) {
        std::string payload = Pattern(size);
        std::string input = dir.File("payload");
        std::string out = dir.File("out.doc");
        WriteFile(input, payload);
        // With TMPDIR set to the test's own directory, whatever the program leaves behind is found
        // by the Temporaries check after the loop.
        Ran made = RunWithTmpdir(Cfbwrite(), {out, "WordDocument", input}, dir.path());
        ASSERT_EQ(made.status, 0) << size << ": " << made.err;
        EXPECT_EQ(OlefileListing(out), "[['WordDocument']]\n") << size;
        std::string expected = payload;
        // A stream below 4096 bytes is padded to 4096 with 0xCC.
        if (size < 4096) expected += std::string(4096 - size, '\xCC');
        std::string gsf = GsfCat(out, "WordDocument");
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes; the size is shown
        // instead.
        EXPECT_TRUE(gsf == expected) << size << ": " << gsf.size();
        EXPECT_TRUE(OlefileStream(out, {"WordDocument"}).value_or("") == expected) << size;
        std::string file = ReadFile(out);
        // The literal contains zero bytes, so its length is given; without it the string would end
        // after the first byte. The 9 near the end is the sector shift: 2^9 = 512 bytes a sector.
        EXPECT_EQ(file.substr(24, 8), std::string("\x3B\x00\x03\x00\xFE\xFF\x09\x00", 8));
        Ran cat = RunWithTmpdir(Cfbcat(), {out, "WordDocument"}, dir.path());
        EXPECT_TRUE(cat.out == gsf) << size;
        uint32_t fat_sectors = Value32(file, 44);
        uint32_t difat_sectors = Value32(file, 72);
        // The header lists 109 FAT sectors and each DIFAT sector 127 more, its last word being the
        // link to the next; adding 126 rounds up. 110 gives 127 / 127 = 1, 236 gives 253 / 127 =
        // 1, 237 gives 254 / 127 = 2. The counts are unsigned, so the condition also keeps a small
        // count from wrapping around in the subtraction.
        EXPECT_EQ(difat_sectors, fat_sectors > 109 ? (fat_sectors - 109 + 126) / 127 : 0) << size;
        // Makes sure the largest case really reaches the DIFAT; otherwise the formula above could
        // hold with zero on both sides for all sizes.
        if (size == size_t{20} << 20) {
            EXPECT_GT(difat_sectors, 0u);
        }
        // Without DIFAT sectors the first-DIFAT field must hold the end-of-chain mark -2, not 0,
        // which would name a real sector.
        if (difat_sectors == 0) {
            EXPECT_EQ(Value32(file, 68), 0xFFFFFFFEu);
        }
        // No mini-stream: the mini-FAT start is -2.
        EXPECT_EQ(Value32(file, 60), 0xFFFFFFFEu);
    }
    EXPECT_TRUE(Temporaries(dir).empty());
}

// Each kind of failure has its own exit status: 4 for a write that fails midway, 1 for an input or
// output that cannot be opened, 3 for an unusable TMPDIR, 64 for arguments that are refused.
TEST(Cfbwrite, AFileThatCannotBeWrittenFailsAndIsRemoved) {
    TempDir dir;
    std::string input = dir.File("payload");
    WriteFile(input, Pattern(3 << 20));
    std::string out = dir.File("out.doc");
    // Files of this process may not grow past 256 KB; a write beyond fails instead of killing.
    hosttest::Outcome r = hosttest::RunProgram(
        "/bin/sh",
        {"-c", "ulimit -f 256; exec \"$0\" \"$@\"", Cfbwrite(), out, "WordDocument", input});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_FALSE(testfiles::Exists(out));
    Ran missing = RunWithTmpdir(Cfbwrite(), {out, "WordDocument", dir.File("absent")}, dir.path());
    EXPECT_EQ(missing.status, 1);
    Ran no_dir =
        RunWithTmpdir(Cfbwrite(), {dir.File("no/such/dir.doc"), "WordDocument", input}, dir.path());
    EXPECT_EQ(no_dir.status, 1);
    // Writing the input over itself would lose it.
    EXPECT_EQ(RunWithTmpdir(Cfbwrite(), {input, "WordDocument", input}, dir.path()).status, 64);
    // Status 64 alone would not show that the input survived; this proves the refusal came before
    // the output was opened and emptied.
    EXPECT_EQ(ReadFile(input), Pattern(3 << 20));
    EXPECT_EQ(RunWithTmpdir(Cfbwrite(), {out, "WordDocument", input}, dir.File("none")).status, 3);
    // One name is empty, the other has 34 characters; the longest a directory entry takes is 31.
    for (const char* name : {"", "0123456789012345678901234567890123"}) {
        EXPECT_EQ(RunWithTmpdir(Cfbwrite(), {out, name, input}, dir.path()).status, 64) << name;
    }
}

// Runs body in a "to" run with a paged cache, the library's errors recorded.
void InLibraryRun(const TempDir& dir, const std::function<void()>& body) {
    g_codes.clear();
    int result = InToRun(dir.File("target.doc"), dir.path(), [&] {
        // A failed ASSERT returns from the innermost function only. One inside body therefore
        // still reaches CacheCloseAll, while a failed CacheInit skips body altogether; in both
        // cases the test goes on after the run.
        ASSERT_EQ(pvx::CacheInit(8, nullptr), 0);
        body();
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(result, 0);
}

// Fixes the exact bytes of the smallest document: header, FAT sector, directory sector and one
// padded stream. File offsets follow from sector s lying at (s + 1) * 512, so the FAT is at 512,
// the directory at 1024 and the stream at 1536.
TEST(CompoundFileLibrary, ANewDocumentsLayout) {
    TempDir dir;
    std::string path = dir.File("new.cfb");
    InLibraryRun(dir, [&] {
        int f = cfb::CfbOpen(path.c_str(), cfb::kCfbModeCreate, 0, Record);
        ASSERT_EQ(f, 0);
        int s = cfb::CfbOpenStream(f, "WordDocument", cfb::kStreamCreate, 0);
        ASSERT_EQ(s, 0);
        EXPECT_EQ(cfb::CfbWrite(f, s, "0123456789", 10), 10);
        // The size is still the 10 bytes written; padding to 4096 comes with the close.
        EXPECT_EQ(cfb::CfbSize(f, s), 10);
        // The stream is still open here, so closing the file has to finish it as well: pad it and
        // put its size and chain on disk.
        cfb::CfbClose(f);
    });
    EXPECT_TRUE(g_codes.empty());
    std::string file = ReadFile(path);
    // Sector 0 is the FAT (its own entry -3), the directory sector 1, the stream from 2 on,
    // padded to 4096 bytes of 0xCC: eight sectors.
    EXPECT_EQ(file.size(), 512u * 11);
    EXPECT_EQ(Value32(file, 44), 1u);
    // The first FAT sector number in the header; the FAT is sector 0.
    EXPECT_EQ(Value32(file, 76), 0u);
    EXPECT_EQ(Value32(file, 48), 1u);
    EXPECT_EQ(Value32(file, 512), 0xFFFFFFFDu);
    EXPECT_EQ(Value32(file, 512 + 4), 0xFFFFFFFEu);
    // Entries 2 to 8 each name the following sector and entry 9 ends the chain: eight sectors,
    // 4096 bytes.
    for (uint32_t s = 2; s < 9; ++s)
        EXPECT_EQ(Value32(file, 512 + 4 * s), s + 1) << s;
    EXPECT_EQ(Value32(file, 512 + 4 * 9), 0xFFFFFFFEu);
    EXPECT_EQ(file.substr(1024, 20), std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
    EXPECT_EQ(Value32(file, 1024 + 116), 0xFFFFFFFEu);  // the root: no mini-stream
    // The root's child link: entry 1, the stream. Entries are 128 bytes long, so its fields follow
    // at 1024 + 128.
    EXPECT_EQ(Value32(file, 1024 + 76), 1u);
    EXPECT_EQ(Value32(file, 1024 + 128 + 116), 2u);
    // The directory records the padded size; the original length of 10 is not kept in the file.
    EXPECT_EQ(Value32(file, 1024 + 128 + 120), 4096u);
    EXPECT_EQ(file.substr(1536, 10), "0123456789");
    // Taking everything up to the end of the file also shows that nothing follows the padding.
    EXPECT_EQ(file.substr(1536 + 10), std::string(4086, '\xCC'));
}

TEST(CompoundFileLibrary, RefusesWhatItCannotDoWithFive) {
    TempDir dir;
    std::string path = dir.File("edges.cfb");
    InLibraryRun(dir, [&] {
        int f = cfb::CfbOpen(path.c_str(), cfb::kCfbModeCreate, 0, Record);
        ASSERT_EQ(f, 0);
        // A name field has room for 32 units including the closing zero, so 31 characters pass and
        // 32 do not. "Root Entry" is already taken by entry 0. The order matters for the last two:
        // the first "WordDocument" is made, which turns the second into a duplicate.
        struct Case {
            std::string name;
            bool made;
        } names[] = {{std::string(31, 'n'), true},  {std::string(32, 'n'), false},
                     {std::string(33, 'n'), false}, {"", false},
                     {"Root Entry", false},         {"WordDocument", true},
                     {"WordDocument", false}};
        for (const Case& c : names) {
            g_codes.clear();
            int s = cfb::CfbOpenStream(f, c.name.c_str(), cfb::kStreamCreate, 0);
            EXPECT_EQ(s >= 0, c.made) << c.name;
            EXPECT_EQ(g_codes, c.made ? std::vector<int>{} : std::vector<int>{5}) << c.name;
        }
        int s = cfb::CfbOpenStream(f, "Seek", cfb::kStreamCreate, 0);
        std::string bytes = Pattern(500);
        EXPECT_EQ(cfb::CfbWrite(f, s, bytes.data(), 500), 500);
        g_codes.clear();
        // Origins are 0 for the start, 1 for the current position and 2 for the end of the 500
        // bytes. The rows run in order on one position: -500 from the end gives 0, the refused 1
        // past the end leaves it there, so 10 from the current position gives 10, and -11 would
        // then fall before the start. Origin 3 does not exist.
        struct Seek {
            int32_t offset;
            int origin;
            int32_t result;
        } seeks[] = {{501, 0, -1}, {500, 0, 500}, {-501, 2, -1}, {-500, 2, 0},
                     {1, 2, -1},   {10, 1, 10},   {-11, 1, -1},  {0, 3, -1}};
        for (const Seek& k : seeks)
            EXPECT_EQ(cfb::CfbSeek(f, s, k.offset, k.origin), k.result) << k.offset;
        // Five refused seeks, five reports. The parentheses matter: they make five fives, where
        // braces would make two.
        EXPECT_EQ(g_codes, std::vector<int>(5, 5));
        g_codes.clear();
        EXPECT_EQ(cfb::CfbSetPos(f, s, 501), -1);
        EXPECT_EQ(cfb::CfbTell(f, 12), -1);
        // A file not open has no callback to report to.
        EXPECT_EQ(cfb::CfbTell(1, 0), -1);
        EXPECT_EQ(cfb::CfbTell(2, 0), -1);
        EXPECT_EQ(g_codes, std::vector<int>(2, 5));
        // Ten bytes at 500 of a 500-byte stream: the size becomes 510.
        EXPECT_EQ(cfb::CfbSetPos(f, s, 500), 500);
        EXPECT_EQ(cfb::CfbWrite(f, s, "ABCDEFGHIJ", 10), 10);
        EXPECT_EQ(cfb::CfbSize(f, s), 510);
        // Five bytes inside the last sector leave the size as it is.
        EXPECT_EQ(cfb::CfbSetPos(f, s, 100), 100);
        EXPECT_EQ(cfb::CfbWrite(f, s, "vwxyz", 5), 5);
        EXPECT_EQ(cfb::CfbSize(f, s), 510);
        char back[600] = {};
        EXPECT_EQ(cfb::CfbSetPos(f, s, 0), 0);
        // More is asked for than there is: the read returns the 510 bytes present, and the next
        // one returns 0, not -1, because reaching the end is no error. The file is not closed yet,
        // so no padding shows.
        EXPECT_EQ(cfb::CfbRead(f, s, back, 600), 510);
        std::string expect = bytes.substr(0, 100) + "vwxyz" + bytes.substr(105) + "ABCDEFGHIJ";
        EXPECT_EQ(std::string(back, 510), expect);
        EXPECT_EQ(cfb::CfbRead(f, s, back, 600), 0);
        cfb::CfbClose(f);
    });
}

TEST(CompoundFileLibrary, StreamsWrittenAnywhereReadBackWhole) {
    TempDir dir;
    std::string path = dir.File("streams.cfb");
    std::vector<std::string> contents;
    InLibraryRun(dir, [&] {
        int f = cfb::CfbOpen(path.c_str(), cfb::kCfbModeCreate, 0, Record);
        // Six streams grow the directory by a sector; each is written in two runs, the second
        // after the others, so their sectors interleave.
        std::vector<int> streams;
        // Stream i is 3000 * (i + 1) bytes long. The first run stops at 1500, which is 476 bytes
        // into the third sector, so the second run has to continue a partly filled sector before
        // it takes new ones.
        for (int i = 0; i < 6; ++i) {
            std::string name = "s" + std::to_string(i);
            streams.push_back(cfb::CfbOpenStream(f, name.c_str(), cfb::kStreamCreate, 0));
            contents.push_back(Pattern(size_t{3000} * static_cast<size_t>(i + 1)));
            ASSERT_EQ(cfb::CfbWrite(f, streams.back(), contents.back().data(), 1500), 1500);
        }
        for (int i = 0; i < 6; ++i) {
            const std::string& c = contents[static_cast<size_t>(i)];
            int32_t rest = static_cast<int32_t>(c.size()) - 1500;
            ASSERT_EQ(cfb::CfbWrite(f, streams[static_cast<size_t>(i)], c.data() + 1500, rest),
                      rest);
        }
        // Back to the start of one of them for a change across a sector boundary.
        ASSERT_EQ(cfb::CfbSetPos(f, streams[2], 1000), 1000);
        std::string patch(700, 'P');
        // Bytes 1000 to 1699 touch three sectors, crossing the boundaries at 1024 and 1536. The
        // change lies inside the stream's 9000 bytes, so its size stays.
        ASSERT_EQ(cfb::CfbWrite(f, streams[2], patch.data(), 700), 700);
        contents[2].replace(1000, 700, patch);
        cfb::CfbClose(f);
    });
    EXPECT_TRUE(g_codes.empty());
    // Closing padded the short one to 4096 bytes.
    contents[0] += std::string(4096 - contents[0].size(), '\xCC');
    // The reader finds every stream in directory order, and the library reads them back.
    InFromRun(path, dir.path(), [&] {
        pvx::CacheInit(18, nullptr);
        // The same file is opened twice in one run, by the reader and by the library in read mode,
        // and each stream is compared through both.
        int f = cfb::CfbReadOpen(path.c_str(), Record);
        int lib = cfb::CfbOpen(path.c_str(), cfb::kCfbModeRead, 0, Record);
        for (int i = 0; i < 6; ++i) {
            std::string name = "s" + std::to_string(i);
            const std::string& c = contents[static_cast<size_t>(i)];
            int s = cfb::CfbReadOpenStream(f, name.c_str());
            std::string got;
            for (int b; (b = cfb::CfbReadByte(s)) >= 0;)
                got.push_back(static_cast<char>(b));
            EXPECT_TRUE(got == c) << name;
            cfb::CfbReadCloseStream(s);
            int t = cfb::CfbOpenStream(lib, name.c_str(), cfb::kStreamOpen, 0);
            // Ten bytes more than the stream holds are requested, so a return equal to its size
            // shows that reading stops at the end.
            std::string read(c.size() + 10, '\0');
            EXPECT_EQ(cfb::CfbRead(lib, t, read.data(), static_cast<int32_t>(read.size())),
                      static_cast<int32_t>(c.size()));
            EXPECT_TRUE(read.substr(0, c.size()) == c) << name;
            cfb::CfbCloseStream(lib, t);
        }
        cfb::CfbClose(lib);
        cfb::CfbReadClose(f);
        pvx::CacheCloseAll();
    });
    EXPECT_TRUE(g_codes.empty());
    EXPECT_TRUE(Temporaries(dir).empty());
}

TEST(CompoundFileLibrary, ReadModeOverFilesGsfMakes) {
    if (!HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    TempDir dir;
    std::string file = GsfCompound(
        dir, "read.cfb", {{"s100", Pattern(100)}, {"s5000", Pattern(5000)}, {"s3", "abc"}});
    ASSERT_FALSE(file.empty());
    g_codes.clear();
    // In a run into the intermediate format a small stream comes from the mini-stream.
    int result = InFromRun(file, dir.path(), [&] {
        pvx::CacheInit(8, nullptr);
        int f = cfb::CfbOpen(file.c_str(), cfb::kCfbModeRead, 0, Record);
        ASSERT_EQ(f, 0);
        // The first element is spelled out as a pair because it fixes the type of the list; the
        // braces after it could not be deduced alone.
        for (auto [name, size] : {std::pair{"s100", 100}, {"s5000", 5000}, {"s3", 3}}) {
            int s = cfb::CfbOpenStream(f, name, cfb::kStreamOpen, 0);
            ASSERT_GE(s, 0) << name;
            EXPECT_EQ(cfb::CfbSize(f, s), size);
            std::string got(static_cast<size_t>(size) + 100, '\0');
            // In pieces that cross mini-sector and sector boundaries.
            int32_t n = 0;
            // 77 divides neither 64 nor 512, so pieces straddle both kinds of sector. The 100
            // spare bytes in the buffer leave room for a full 77-byte request once the stream is
            // used up.
            for (int32_t piece; (piece = cfb::CfbRead(f, s, got.data() + n, 77)) > 0;)
                n += piece;
            EXPECT_EQ(n, size) << name;
            std::string expect = std::string(name) == "s3" ? "abc" : Pattern(size_t(size));
            EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), expect) << name;
            cfb::CfbCloseStream(f, s);
        }
        EXPECT_EQ(cfb::CfbWrite(f, 0, "x", 1), -1);  // no stream 0 open: 5
        int s = cfb::CfbOpenStream(f, "s5000", cfb::kStreamOpen, 0);
        EXPECT_EQ(cfb::CfbWrite(f, s, "x", 1), -1);  // a file opened for reading: 5
        // The library reports a missing name with 5, whereas the reader's CfbReadOpenStream
        // reports it with 9.
        EXPECT_EQ(cfb::CfbOpenStream(f, "none", cfb::kStreamOpen, 0), -1);
        EXPECT_EQ(g_codes, std::vector<int>(3, 5));
        cfb::CfbClose(f);
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Temporaries(dir).empty());
    // Not a compound file: 9, then 5.
    WriteFile(dir.File("plain"), std::string(1024, 'x'));
    g_codes.clear();
    InFromRun(dir.File("plain"), dir.path(), [&] {
        pvx::CacheInit(8, nullptr);
        // The 1024 bytes are more than a whole header, so it is the content and not the length
        // that is refused.
        EXPECT_EQ(cfb::CfbOpen(dir.File("plain").c_str(), cfb::kCfbModeRead, 0, Record), -1);
        pvx::CacheCloseAll();
    });
    EXPECT_EQ(g_codes, (std::vector<int>{9, 5}));
}

// These calls take no file handle: streams are opened by name on the one output or input document
// currently bound.
TEST(DocfileBinding, ReadsBackWhatItWrote) {
    TempDir dir;
    std::string path = dir.File("bound.doc");
    std::string payload = Pattern(50000);
    InLibraryRun(dir, [&] {
        ASSERT_EQ(cfb::OpenOutputDocfile(path.c_str(), Record), 0);
        int h = cfb::OpenDocfileStreamCached("WordDocument", 20000);
        ASSERT_GE(h, 0);
        EXPECT_EQ(cfb::DocStreamWrite(h, payload.data(), 30000), 30000);
        // Back into the first page and on past the end, as the writer patches its tables.
        EXPECT_EQ(cfb::DocStreamSeek(h, 10), 10);
        EXPECT_EQ(cfb::DocStreamWrite(h, "patched", 7), 7);
        // Without this seek the next write would start at 17, right after the patch, and overwrite
        // the data instead of extending it.
        EXPECT_EQ(cfb::DocStreamSeek(h, 30000), 30000);
        EXPECT_EQ(cfb::DocStreamWrite(h, payload.data() + 30000, 20000), 20000);
        EXPECT_EQ(cfb::DocStreamSize(h), 50000);
        EXPECT_EQ(cfb::DocStreamTell(h), 50000);
        EXPECT_EQ(cfb::DocStreamClose(h), 0);
        // The output must be closed before the same path is opened as input, so that the directory
        // and FAT on disk are complete.
        cfb::CloseOutputDocfile();
        ASSERT_EQ(cfb::OpenInputDocfile(path.c_str(), Record), 0);
        int r = cfb::OpenDocfileStreamCachedRead("WordDocument", 20000);
        ASSERT_GE(r, 0);
        std::string got;
        for (int b; (b = cfb::DocStreamGetByte(r)) >= 0;)
            got.push_back(static_cast<char>(b));
        // The expected bytes are patched only now, since payload was also the source of the
        // writes. At 50000 bytes the stream gets no padding, so the comparison is exact.
        payload.replace(10, 7, "patched");
        EXPECT_TRUE(got == payload) << got.size();
        cfb::DocStreamClose(r);
        cfb::CloseInputDocfile();
    });
    EXPECT_TRUE(g_codes.empty());
    EXPECT_TRUE(Temporaries(dir).empty());
}

}  // namespace
