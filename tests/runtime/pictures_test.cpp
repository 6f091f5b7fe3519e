// Pictures into the intermediate stream and back out, through the stand-in graphics filters
// built beside this program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_internal.h"
#include "pvx/runtime.h"
#include "record_text.h"
#include "sibling_fixture.h"
#include "test_filter.h"

namespace {

using recordtext::Record;
using siblingtest::Captured;
using siblingtest::Hex;
using siblingtest::Le16;
using siblingtest::Le32;
using siblingtest::OpenStreams;
using siblingtest::RunFromIn;
using siblingtest::Scratch;
namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Reads the little-endian 16-bit word at byte offset at. There is no bounds check, so b must hold
// at least at + 2 bytes; the metafile test asserts the header's length before it calls this.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Sizes that are left out become 0, which the routines under test treat as missing. value1 to
// value3 keep the defaults of PictureInfo, and HeaderRecord prints whatever they hold.
pvx::PictureInfo Info(int kind, int width = 0, int height = 0, int goal_width = 0,
                      int goal_height = 0) {
    pvx::PictureInfo info;
    info.kind = kind;
    info.width = width;
    info.height = height;
    info.goal_width = goal_width;
    info.goal_height = goal_height;
    return info;
}

std::string Decimal(int v) {
    return std::to_string(v);
}

// The PictureHeader record of an info, as the writer frames it.
std::string HeaderRecord(int kind, const pvx::PictureInfo& i) {
    // The kind comes from the parameter and not from i.kind, because a conversion can change it:
    // an info made with kind -1 is expected in the output under 699 or 0.
    std::vector<std::string> v = {Decimal(kind),         Decimal(i.value1),     Decimal(i.value2),
                                  Decimal(i.value3),     Decimal(i.width),      Decimal(i.height),
                                  Decimal(i.goal_width), Decimal(i.goal_height)};
    // Each of the eight values ends with 0x1F, the last one included, and 0x1E then closes the
    // record. The escape \x1D stops before the P because P is not a hex digit; a tag starting with
    // A to F would be swallowed into it.
    std::string r = "\x1B\x1DPDS";
    for (const auto& p : v)
        r += p + "\x1F";
    return r + "\x1E";
}

// Kinds 1 and 2 are translated to 610 and 602, numbers such as 513, 606 and 699 come back as they
// are, and 0 and -1 give 0, which means there is no filter.
TEST(Pictures, KindsNameTheirGraphicsFilters) {
    struct Case {
        int kind, filter;
    } cases[] = {{1, 610}, {2, 602}, {606, 606}, {-1, 0}, {0, 0}, {513, 513}, {699, 699}};
    for (auto c : cases)
        EXPECT_EQ(pvx::PictureKindToFilter(c.kind), c.filter) << c.kind;
}

// The bounds and the units per inch have to be derived by walking the metafile's records, with the
// goal sizes of the info as the second source and fixed defaults as the last.
TEST(PictureFileHeaders, AMetafileGetsAPlaceableHeaderFromItsRecords) {
    // Sizes in a metafile count 16-bit words: two for the size itself, one for the function and
    // one for each coordinate make 5. The y value is stored before x, so record(f, 1000, 2000) is
    // 2000 wide and 1000 high.
    auto record = [](int function, int16_t y, int16_t x) {
        return Le32(5) + Le16(static_cast<uint32_t>(function)) + Le16(static_cast<uint16_t>(y)) +
               Le16(static_cast<uint16_t>(x));
    };
    // The fixed header is 18 bytes long, the 9 words its second field states, so the records start
    // at byte 18. The closing record has size 3 and function 0.
    auto metafile = [](const std::string& records) {
        return Le16(1) + Le16(9) + Le16(0x0300) + Le32(0) + Le16(0) + Le32(5) + Le16(0) + records +
               Le32(3) + Le16(0);
    };
    // Values 6 and 7 are the goal width and height, counted from 0 in the PictureHeader record.
    // With an extent of 2000 by 1000, a goal height of 1440 gives 1000 * 1440 / 1440 = 1000 units
    // per inch, and a goal width of 1000 gives 2000 * 1440 / 1000 = 2880. An origin shifts the far
    // corner: -60 + 200 = 140 and -50 + 100 = 50. In the three cases with a bad size a valid
    // extent of 200 by 100 follows, so the defaults of 3000 by 2000 prove that the walk stopped.
    struct Case {
        const char* name;
        std::string data;
        int goal_width, goal_height;
        int16_t left, top, right, bottom;
        uint16_t inch;
    } cases[] = {
        {"window extent over value 7", metafile(record(0x020C, 1000, 2000)), 0, 1440, 0, 0, 2000,
         1000, 1000},
        {"over value 6 without value 7", metafile(record(0x020C, 1000, 2000)), 1000, 0, 0, 0, 2000,
         1000, 2880},
        {"no extent: the defaults", metafile(""), 0, 0, 0, 0, 3000, 2000, 1000},
        {"no extent: the goal size", metafile(record(0x020B, 10, 20)), 500, 400, 20, 10, 520, 410,
         1000},
        {"the first window extent stays",
         metafile(record(0x020C, 100, 200) + record(0x020C, 300, 400)), 0, 0, 0, 0, 200, 100, 1000},
        {"a viewport extent replaces it",
         metafile(record(0x020C, 100, 200) + record(0x020E, 300, 400)), 0, 0, 0, 0, 400, 300, 1000},
        {"origin and extent", metafile(record(0x020B, -50, -60) + record(0x020C, 100, 200)), 0, 0,
         -60, -50, 140, 50, 1000},
        {"a record of size 0 ends the walk",
         metafile(Le32(0) + Le16(0x0103) + Le32(0) + record(0x020C, 100, 200)), 0, 0, 0, 0, 3000,
         2000, 1000},
        {"a record past the end ends the walk",
         metafile(Le32(0x7FFFFFFF) + Le16(0x0103) + Le32(0) + record(0x020C, 100, 200)), 0, 0, 0, 0,
         3000, 2000, 1000},
        {"a negative size ends the walk",
         metafile(Le32(0xFFFFFFF0) + Le16(0x0103) + Le32(0) + record(0x020C, 100, 200)), 0, 0, 0, 0,
         3000, 2000, 1000},
    };
    for (const Case& c : cases) {
        auto data = Bytes(c.data);
        std::vector<uint8_t> h =
            pvx::PictureFileHeader(610, data, Info(1, 0, 0, c.goal_width, c.goal_height));
        // Fatal on purpose: the reads below go up to byte 21 and would run past the end of a
        // shorter vector.
        ASSERT_EQ(h.size(), 22u) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 6),
                  (std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}))
            << c.name;
        EXPECT_EQ(static_cast<int16_t>(Word(h, 6)), c.left) << c.name;
        EXPECT_EQ(static_cast<int16_t>(Word(h, 8)), c.top) << c.name;
        EXPECT_EQ(static_cast<int16_t>(Word(h, 10)), c.right) << c.name;
        EXPECT_EQ(static_cast<int16_t>(Word(h, 12)), c.bottom) << c.name;
        EXPECT_EQ(Word(h, 14), c.inch) << c.name;
        // The last word holds the XOR of the ten before it, so folding it in as well cancels to 0.
        // That checks the checksum without computing it a second time.
        uint16_t all = 0;
        for (size_t i = 0; i < 22; i += 2)
            all ^= Word(h, i);
        EXPECT_EQ(all, 0) << c.name << ": the checksum makes the XOR of all eleven words 0";
    }
}

TEST(PictureFileHeaders, OtherFormatsGetTheirHeaderOnlyWhenTheyLackIt) {
    // The version opcode of a Macintosh picture sits 10 bytes into it, after a 2-byte size and an
    // 8-byte frame. Behind the 512-byte preamble that is offset 522, and finding it there shows
    // that the preamble is already present.
    std::string pict_v1 = std::string(522, '\0') + "\x11\x01";
    // The length is passed explicitly because the literal starts with a NUL, and the constructor
    // without a length would make an empty string of it.
    std::string pict_v2 = std::string(522, '\0') + std::string("\x00\x11\x02\xFF\x0C\x00", 6);
    std::string wpg = std::string("\xFFWPC\x10\x00\x00\x00\x01\x16\x01\x00\x00\x00\x00\x00", 16);
    // An empty header means that nothing is to be put in front of the data, either because the
    // data already has its header, because the format needs none, or because there is no data. The
    // two WordPerfect headers differ in the byte at offset 10, which is 1 for filter 606 and 2 for
    // 615.
    struct Case {
        const char* name;
        int filter;
        std::string data;
        std::string header;
    } cases[] = {
        {"placeable metafile", 610, siblingtest::PlaceableMetafile(10, 10, 1440), ""},
        {"mac picture with its preamble (1)", 602, pict_v1, ""},
        {"mac picture with its preamble (2)", 602, pict_v2, ""},
        {"mac picture without", 602, std::string("\x00\x10\x00\x00", 4), std::string(512, '\0')},
        {"wordperfect graphic with its header", 606, wpg + "x", ""},
        {"wordperfect graphic without", 606, "xx", wpg},
        {"wordperfect graphic 2 without", 615, "xx",
         std::string("\xFFWPC\x10\x00\x00\x00\x01\x16\x02\x00\x00\x00\x00\x00", 16)},
        {"a bitmap", 513, siblingtest::BitmapFile(1, 1), ""},
        {"empty metafile data", 610, "", ""},
    };
    for (const Case& c : cases) {
        auto data = Bytes(c.data);
        EXPECT_EQ(pvx::PictureFileHeader(c.filter, data, Info(1)), Bytes(c.header)) << c.name;
    }
}

// The first reported number goes with the height and the second with the width. If both sizes are
// missing they are taken straight from the report; if one is, it is scaled from the other: a width
// of 1440 with 2000 and 1000 gives a height of 1440 * 2000 / 1000 = 2880. Negative sizes count as
// missing, a reported 0 leaves the sizes alone, and a result too large for 32 bits is held at
// 0x7FFFFFFF.
TEST(Pictures, MissingSizesAreFilledFromTheReportedNumbers) {
    struct Case {
        int width, height, first, second, want_width, want_height;
    } cases[] = {
        {0, 0, 2000, 1000, 1000, 2000},
        {1440, 0, 2000, 1000, 1440, 2880},
        {0, 2880, 2000, 1000, 1440, 2880},
        {500, 600, 2000, 1000, 500, 600},
        {0, 0, 0, 1000, 0, 0},
        {-5, -5, 2000, 1000, 1000, 2000},
        {0x7FFFFFFF, 0, 0x7FFFFFFF, 1, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (auto c : cases) {
        // The function changes its arguments in place, so it works on copies and the failure
        // messages can still print the original sizes.
        int32_t w = c.width, h = c.height;
        pvx::detail::FillSizesFromReport(w, h, c.first, c.second);
        EXPECT_EQ(w, c.want_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.want_height) << c.width << "x" << c.height;
    }
}

// The picture routines inside a "from" run in a scratch directory; what they wrote.
struct Emitted {
    std::string output;
    // No case expects -2, so a run that ends before it reaches the picture routine shows up as a
    // wrong result.
    int result = -2;
    pvx::PictureInfo info;
    std::vector<std::string> temp_files;
};

// The info is taken by value: the routine may change its kind and sizes, and the caller still
// needs the original to build the expected record.
Emitted Emit(const Scratch& s, const std::vector<std::string>& options, pvx::PictureInfo info,
             const std::string& data) {
    Emitted e;
    RunFromIn(s, options, [&](int, char**) {
        OpenStreams();
        size_t at = 0;
        // Hands out one byte per call and -1 at the end. The cast to unsigned char keeps a data
        // byte of 0xFF apart from that end mark.
        pvx::ByteSource source = [&] {
            return at < data.size() ? static_cast<unsigned char>(data[at++]) : -1;
        };
        e.result = pvx::EmitPicture(info, source, 1);
        e.info = info;
        // The output and the list of temporary files are copied out while the run is still going
        // on, so the tests can compare them after it has ended.
        e.output = Captured();
        e.temp_files = pvx::Options().temp_files;
    });
    return e;
}

TEST(EmitPicture, TheOptionsChooseWhatIsWritten) {
    std::string wmf = siblingtest::PlaceableMetafile(1440, 720, 1440);
    std::string plain = siblingtest::PlainMetafile(false);
    std::string png = siblingtest::PngHeader(10, 20);
    // The goal size is twice the picture size, so a case can tell sizes kept from the document
    // (2880 by 1440) from sizes filled in by the filter's report (1440 by 720).
    pvx::PictureInfo sized = Info(1, 1440, 720, 2880, 1440);
    pvx::PictureInfo converted = Info(0, 1440, 720, 1440, 720);
    // In the raw Macintosh case the sizes are divided by 20 and the height comes first, so 2000 by
    // 1000 becomes 50 and 100, and each data byte is a field of its own. The recognised PNG of 10
    // by 20 pixels is reported at 15 units a pixel, which gives 150 by 300. Raw PCT data of a
    // known kind has a leading field 0, while converted data and data written under 699 do not.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        pvx::PictureInfo info;
        std::string data;
        std::string expected;
        // -1 means that no conversion was tried, not that nothing was written: the /G1 cases
        // return it along with complete records. 0 is a successful conversion, and 9 comes back
        // when the data was neither converted nor recognised and went out raw.
        int result;
    } cases[] = {
        {"/GX writes nothing", {"/GX"}, sized, wmf, "", -1},
        {"/GVX writes the header only", {"/GVX"}, sized, wmf, HeaderRecord(1, sized), -1},
        {"/G1 writes raw data",
         {"/G1"},
         sized,
         plain,
         HeaderRecord(1, sized) + Record("PCT", {"0", Hex(plain).c_str()}),
         -1},
        {"a raw macintosh picture",
         {"/G1"},
         Info(2, 2000, 1000),
         "AB",
         Record("PIC", {"0", "0", "0", "50", "100", "0", "41", "42"}),
         -1},
        {"the GTF kind is not converted",
         {"/GTF1"},
         sized,
         plain,
         HeaderRecord(1, sized) + Record("PCT", {"0", Hex(plain).c_str()}),
         -1},
        {"a metafile through its graphics filter",
         {},
         Info(1),
         wmf,
         HeaderRecord(0, converted) + Record("PCT", {Hex(plain).c_str()}),
         0},
        {"sizes the document gave stay",
         {},
         sized,
         wmf,
         HeaderRecord(0, Info(0, 1440, 720, 2880, 1440)) + Record("PCT", {Hex(plain).c_str()}),
         0},
        {"an unknown kind is recognised",
         {},
         Info(-1),
         png,
         HeaderRecord(0, Info(0, 150, 300, 150, 300)) + Record("PCT", {Hex(png).c_str()}),
         0},
        {"unknown and not recognised: raw as 699",
         {},
         Info(-1),
         "hello",
         HeaderRecord(699, Info(-1)) + Record("PCT", {Hex("hello").c_str()}),
         9},
        {"refused by its filter and not recognised",
         {},
         Info(1),
         "hello",
         HeaderRecord(699, Info(-1)) + Record("PCT", {Hex("hello").c_str()}),
         9},
    };
    for (const Case& c : cases) {
        Scratch s;
        Emitted e = Emit(s, c.options, c.info, c.data);
        EXPECT_EQ(e.result, c.result) << c.name;
        EXPECT_EQ(e.output, c.expected) << c.name;
        // No temporary of the conversion outlives the run.
        EXPECT_EQ(s.dir.List(), std::vector<std::string>{}) << c.name;
    }
}

// The name a PictureFile record of the output names.
std::string ReferencedFile(const std::string& output) {
    // The marker is five bytes long, two control bytes and the three letters, and the name runs
    // from there to the next 0x1F. Without such a record the result is empty, which the caller has
    // to check before using it as a path.
    size_t at = output.find("\x1B\x1DIGR");
    if (at == std::string::npos) return {};
    size_t start = at + 5;
    return output.substr(start, output.find('\x1F', start) - start);
}

TEST(EmitPicture, FileModesWriteTheDataToAFileThatStays) {
    std::string plain = siblingtest::PlainMetafile();
    pvx::PictureInfo sized = Info(1, 1440, 720, 2880, 1440);
    // header_record tells whether a PictureHeader record precedes the reference, and file_header
    // whether the 22-byte placeable header precedes the data in the file. The two are independent:
    // /GVR has just the first, /GER just the second and /GVRH both.
    struct Case {
        const char* option;
        bool header_record;
        bool file_header;
    } cases[] = {{"/GVR", true, false}, {"/GVRH", true, true}, {"/GER", false, true}};
    for (const Case& c : cases) {
        Scratch s;
        Emitted e = Emit(s, {c.option}, sized, plain);
        EXPECT_EQ(e.result, 0) << c.option;
        std::string file = ReferencedFile(e.output);
        ASSERT_FALSE(file.empty()) << c.option;
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(s.dir.path())) << c.option;
        std::string expected =
            (c.header_record ? HeaderRecord(1, sized) : "") + Record("IGR", {file.c_str()});
        EXPECT_EQ(e.output, expected) << c.option;
        // The file is on the list of temporary files and still has to exist after the run, because
        // the record in the output refers to it by name.
        EXPECT_EQ(e.temp_files, std::vector<std::string>{file}) << c.option;
        ASSERT_TRUE(testfilter::Exists(file)) << c.option << ": the record points at it";
        std::string bytes = testfilter::ReadFile(file);
        if (c.file_header) {
            // The length is asserted first because substr(22) throws on a string shorter than 22
            // bytes.
            ASSERT_EQ(bytes.size(), 22 + plain.size()) << c.option;
            EXPECT_EQ(bytes.substr(0, 4), "\xD7\xCD\xC6\x9A") << c.option;
            EXPECT_EQ(bytes.substr(22), plain) << c.option;
        } else {
            EXPECT_EQ(bytes, plain) << c.option;
        }
    }
}

// The same conversion leaves two files behind with /GD and none without it.
TEST(EmitPicture, GdKeepsTheTemporaryPictureFiles) {
    for (bool keep : {false, true}) {
        Scratch s;
        std::vector<std::string> options;
        if (keep) options.push_back("/GD");
        Emitted e = Emit(s, options, Info(1), siblingtest::PlaceableMetafile(100, 100, 1440));
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(s.dir.List().size(), keep ? 2u : 0u) << keep;
    }
}

// EmitPictureFile inside a run whose document is doc.src in the scratch directory.
Emitted EmitFile(const Scratch& s, const std::vector<std::string>& options, pvx::PictureInfo info,
                 const std::string& name) {
    // Only result and output are filled in here; info and temp_files keep their defaults.
    Emitted e;
    RunFromIn(s, options, [&](int, char**) {
        OpenStreams();
        e.result = pvx::EmitPictureFile(info, name.c_str(), 1);
        e.output = Captured();
    });
    return e;
}

// A name that leads out of the document's directory is not followed. Its base name is looked up
// beside the document instead, and if that fails too, nothing is written and the result is -1.
TEST(EmitPictureFile, ANamedFileIsReadOnlyInsideTheDocumentsDirectory) {
    Scratch outside;
    std::string elsewhere = outside.Write("pic.wmf", "outside bytes");
    // The last component of the other directory's path lets a case build "../" plus that name,
    // which reaches an existing file when both scratch directories have the same parent. The
    // refusal then cannot be put down to a missing file.
    std::string outside_dir = fs::path(outside.dir.path()).filename().string();
    pvx::PictureInfo info = Info(1, 1440, 720);
    struct Case {
        const char* name;
        std::string file_name;
        bool in_document_directory;  // the document's own pic.wmf exists
        std::string read;            // the file whose bytes go out; empty: nothing written
    } cases[] = {
        {"a bare name", "pic.wmf", true, "pic.wmf"},
        {"a name below the directory", "sub/pic.wmf", true, "sub/pic.wmf"},
        {"a Windows name below it", "sub\\pic.wmf", true, "sub/pic.wmf"},
        {"a missing file", "nothere.wmf", true, ""},
        {"a name that climbs out", "../" + outside_dir + "/pic.wmf", false, ""},
        {"climbing out falls back to the base name", "../" + outside_dir + "/pic.wmf", true,
         "pic.wmf"},
        {"an absolute name elsewhere", elsewhere, false, ""},
        {"an absolute name: its base name beside the document", elsewhere, true, "pic.wmf"},
        {"a drive name: its base name beside the document", "C:\\PICS\\pic.wmf", true, "pic.wmf"},
        {"a link out of the directory", "link.wmf", false, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        // The three files named pic.wmf have different contents, so the bytes in the output show
        // which one was read.
        if (c.in_document_directory) s.Write("pic.wmf", "document bytes");
        fs::create_directory(s.Path("sub"));
        s.Write("sub/pic.wmf", "sub bytes");
        // The link lies inside the directory and its target outside, so a check of the name alone
        // would let it through. The base name is no way out either, since it is the link again.
        fs::create_symlink(elsewhere, s.Path("link.wmf"));
        Emitted e = EmitFile(s, {"/GRER"}, info, c.file_name);
        if (c.read.empty()) {
            EXPECT_EQ(e.result, -1) << c.name;
            EXPECT_EQ(e.output, "") << c.name;
            continue;
        }
        // The record carries the full path of the file that was found, not the name as given:
        // sub\pic.wmf is expected as sub/pic.wmf below the scratch directory.
        std::string path = s.Path(c.read);
        EXPECT_EQ(e.result, 0) << c.name;
        EXPECT_EQ(e.output, Record("EGR", {path.c_str(), "1440", "720",
                                           Hex(testfilter::ReadFile(path)).c_str()}))
            << c.name;
    }
}

TEST(EmitPictureFile, TheOptionsChooseWhatIsWritten) {
    std::string wmf = siblingtest::PlaceableMetafile(1440, 720, 1440);
    // With /GRR the file need not exist, since the record merely repeats the given name. With
    // /GTF1 the whole file goes out unconverted, its placeable header included, yet the result is
    // 0, unlike the same option in the EmitPicture test.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string file_name;
        int result;
        std::string expected;  // with NAME for the resolved path
    } cases[] = {
        {"/GRR refers to the name as given",
         {"/GRR"},
         "missing.wmf",
         0,
         Record("IGR", {"missing.wmf", "1", "1440", "720"})},
        {"/GX writes nothing", {"/GX"}, "pic.wmf", -1, ""},
        {"/G1 clears the conversion flag", {"/G1"}, "pic.wmf", -1, ""},
        {"converted by the graphics filter",
         {},
         "pic.wmf",
         0,
         HeaderRecord(0, Info(0, 1440, 720, 1440, 720)) +
             Record("PCT", {Hex(siblingtest::PlainMetafile(false)).c_str()})},
        {"the GTF kind is taken as it is",
         {"/GTF1"},
         "pic.wmf",
         0,
         HeaderRecord(1, Info(1, 1440, 720)) + Record("PCT", {"0", Hex(wmf).c_str()})},
        {"no graphics filter for the kind", {}, "pic.wmf", -1, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.Write("pic.wmf", wmf);
        // The kind depends on how the case's name begins: "no graphics" selects 611, which has no
        // filter, and the others get 1. Renaming that case would change what it tests.
        pvx::PictureInfo info =
            Info(std::string(c.name).find("no graphics") == 0 ? 611 : 1, 1440, 720);
        Emitted e = EmitFile(s, c.options, info, c.file_name);
        EXPECT_EQ(e.result, c.result) << c.name;
        EXPECT_EQ(e.output, c.expected) << c.name;
        // The source picture must survive the run, and no temporary file may be left beside it.
        EXPECT_EQ(s.dir.List(), std::vector<std::string>{"pic.wmf"}) << c.name;
    }
}

TEST(EmitPictureFile, TheTarnlyWritersBuildRefersToTheFileItFinds) {
    // FOUND stands for the full path of pic.wmf, which is not known until the case has its scratch
    // directory. The drive name is found through its base name, and a file that is not found is
    // still referred to by the name as given.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string file_name;
        int result;
        std::string referred;  // empty: nothing written
    } cases[] = {
        {"found beside the document", {"/GRR"}, "C:\\PICS\\pic.wmf", 0, "FOUND"},
        {"found nowhere: the name as given", {"/GRR"}, "gone.wmf", 0, "gone.wmf"},
        {"/GVR refers as well", {"/GVR"}, "pic.wmf", 0, "FOUND"},
        {"without the conversion flag nothing", {"/G1", "/GRR"}, "pic.wmf", -1, ""},
    };
    // This setting outlasts a single run, so it is switched back after the loop. The checks in
    // between are EXPECT and not ASSERT, because a fatal failure would return early and leave it
    // on for the tests that follow.
    testfilter::SetLaterRuntime(true);
    for (const Case& c : cases) {
        Scratch s;
        s.Write("pic.wmf", "bytes");
        Emitted e = EmitFile(s, c.options, Info(1, 100, 50), c.file_name);
        EXPECT_EQ(e.result, c.result) << c.name;
        std::string referred = c.referred == "FOUND" ? s.Path("pic.wmf") : c.referred;
        EXPECT_EQ(e.output,
                  referred.empty() ? "" : Record("IGR", {referred.c_str(), "1", "100", "50"}))
            << c.name;
    }
    testfilter::SetLaterRuntime(false);
}

TEST(EmitPictureFile, TheNameGoesToTheDependentFileList) {
    Scratch s;
    EmitFile(s, {"/GRR", "/RL=" + s.Path("deps.lst")}, Info(1), "A.WMF");
    // The entry is the name, a NUL, the word graphic and a line end: 5 + 1 + 7 + 2 = 15 bytes. The
    // length must be given because the literal would otherwise be cut at the NUL. A.WMF is never
    // created, so a name is listed even when its file does not exist.
    EXPECT_EQ(testfilter::ReadFile(s.Path("deps.lst")), std::string("A.WMF\0graphic\r\n", 15));
}

// A "to" run in the scratch directory: the input stream holds the given bytes.
template <typename F>
void InsideTo(const Scratch& s, const std::vector<std::string>& options, const std::string& input,
              F body) {
    // The options are parsed and the streams opened before the body runs, since the export
    // routines depend on both. The body has to collect what it needs from the input stream itself,
    // before the run ends.
    testfilter::RunSpec spec;
    spec.first = s.Path("in.int");
    spec.second = s.Path("out.rtf");
    spec.options = options;
    testfilter::RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        OpenStreams(input);
        body();
    });
}

TEST(ExportPicture, PictureDataGoesThroughTheToGraphicsFilter) {
    std::string wmf = siblingtest::PlaceableMetafile(1440, 720, 1440);
    // Once the filter has been started, the hex data and its closing 0x1F are consumed, even if
    // the filter refuses the picture, and just the record end 0x1E is left. With a result of -1
    // nothing has been read, so the caller can still deal with the data in another way.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int kind;
        std::string data;
        int result;
        std::string written;
        std::string left;  // of the input afterwards
    } cases[] = {
        {"converted", {}, 1, Hex(wmf) + "\x1F\x1E", 0, siblingtest::PlainMetafile(false), "\x1E"},
        {"refused by the filter", {}, 1, Hex("hello") + "\x1F\x1E", 9, "", "\x1E"},
        {"no graphics flags", {"/G1"}, 1, "4142\x1F\x1E", -1, "", "4142\x1F\x1E"},
        {"no filter for the kind", {}, 611, "4142\x1F\x1E", -1, "", "4142\x1F\x1E"},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string written;
        int result = -2;
        pvx::PictureInfo info = Info(c.kind);
        std::string left;
        InsideTo(s, c.options, c.data, [&] {
            result = pvx::ExportPictureViaSibling(
                info, [&](int b) { written.push_back(static_cast<char>(b)); });
            left = siblingtest::UnreadInput();
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
        // The kind is reset to 0 only after a successful conversion; otherwise the caller finds
        // its own value unchanged.
        EXPECT_EQ(info.kind, c.result == 0 ? 0 : c.kind) << c.name;
        EXPECT_EQ(s.dir.List(), std::vector<std::string>{}) << c.name;
    }
}

TEST(ExportPicture, InlinePictureDataBecomesAFileBesideTheOutputThatStays) {
    // A usable base name is kept, with both slashes and backslashes taken as separators. A name
    // that is empty, starts with a dot or already exists is replaced by one from the counter.
    struct Case {
        const char* name;
        std::string record_name;
        std::string expected;  // the base name; "GR" for a name of the counter's
    } cases[] = {
        {"its own name", "pic.wmf", "pic.wmf"},
        {"only the base name of a path", "..\\..\\up\\evil.wmf", "evil.wmf"},
        {"an absolute path", "/etc/evil.wmf", "evil.wmf"},
        {"a hidden name", ".profile", "GR"},
        {"no name", "", "GR"},
        {"a name that is taken", "taken.wmf", "GR"},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.Write("taken.wmf", "old");
        std::string name;
        int result = -2;
        pvx::PictureInfo info = Info(1);
        // The fields are the name, the width, the height and the hex data. The literals are split
        // after each \x1F because a hex escape takes in all the hex digits that follow: "\x1F1440"
        // would be read as one oversized character.
        InsideTo(s, {},
                 c.record_name +
                     "\x1F"
                     "1440\x1F"
                     "720\x1F"
                     "0A0B\x1F\x1E",
                 [&] { result = pvx::ExportPictureToFile(info, s.Path("out.rtf").c_str(), name); });
        EXPECT_EQ(result, 0) << c.name;
        // The info started with sizes of 0, so these values can only come from the record's own
        // fields.
        EXPECT_EQ(info.width, 1440) << c.name;
        EXPECT_EQ(info.height, 720) << c.name;
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(s.dir.path())) << c.name;
        std::string base = fs::path(name).filename().string();
        // Only the GR prefix and the .GRX extension are checked, because the digits between them
        // depend on the counter.
        if (c.expected == "GR") {
            EXPECT_EQ(base.substr(0, 2), "GR") << c.name;
            EXPECT_EQ(base.substr(base.size() - 4), ".GRX") << c.name;
        } else {
            EXPECT_EQ(base, c.expected) << c.name;
        }
        EXPECT_EQ(testfilter::ReadFile(name), "\x0A\x0B") << c.name << ": kept after the run";
        // The existing file must keep its contents in each case, above all in the one where the
        // record asks for its name.
        EXPECT_EQ(testfilter::ReadFile(s.Path("taken.wmf")), "old") << c.name;
    }
}

TEST(ExportPicture, AnObjectFileIsNamedByTheCounterAndKept) {
    Scratch s;
    std::string name;
    int result = -2;
    pvx::PictureInfo info = Info(1);
    InsideTo(s, {}, Hex(siblingtest::PlaceableMetafile(10, 10, 1440)) + "\x1F\x1E", [&] {
        result = pvx::ExportObjectViaSibling(info, 610, s.Path("out.rtf").c_str(), "wmf", name);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fs::path(name).extension(), ".wmf");
    EXPECT_EQ(testfilter::ReadFile(name), siblingtest::PlainMetafile(false));
    // The converted object is the one file left in the directory, so the temporaries of the
    // conversion are gone while the file handed to the caller stays.
    EXPECT_EQ(s.dir.List(), std::vector<std::string>{fs::path(name).filename().string()});
}

// The directory does not exist, yet both calls return 0 and give different names. Making a name
// does not create the file, so uniqueness here comes from the counter and not from what is on the
// disk.
TEST(ExportPicture, PictureTempNamesMoveOnEvenWhenNotCreated) {
    std::string a, b;
    testfilter::RunInside([&](int, char**) {
        EXPECT_EQ(pvx::PictureTempName("/nonexistent/x/out.rtf", "wmf", a), 0);
        EXPECT_EQ(pvx::PictureTempName("/nonexistent/x/out.rtf", "wmf", b), 0);
    });
    EXPECT_NE(a, b);
    // The output's file name is dropped and its directory kept: the 17 characters end right after
    // GR. The size check then leaves room for exactly six characters before the extension.
    EXPECT_EQ(a.substr(0, 17), "/nonexistent/x/GR");
    EXPECT_EQ(a.size(), std::string("/nonexistent/x/GR000000.wmf").size());
}

}  // namespace
