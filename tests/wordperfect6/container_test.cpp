// The container as the reader meets it: header and index refusals, the prefix it reads, and
// what a failed run leaves behind.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "reader/wp6_reader.h"
#include "test_filter.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;

TEST(Wp6Container, RefusalsAndTheirResults) {
    struct Case {
        const char* what;
        std::string file;
        int result;
    };
    Document good;
    good.text = "Hello";
    auto with = [&](auto change) {
        Document d = good;
        change(d);
        return d.Build();
    };
    const std::string ok = good.Build();
    std::string index_mark = with([](Document& d) { d.index_mark = 3; });
    std::string far_index = ok;
    far_index[14] = static_cast<char>(60000 & 0xFF);
    far_index[15] = static_cast<char>(60000 >> 8);
    Case cases[] = {
        {"a good document", ok, 0},
        {"WordPerfect 6.0", with([](Document& d) { d.minor_version = 0; }), 0},
        {"minor version 2", with([](Document& d) { d.minor_version = 2; }), 9},
        {"encryption 00 01", with([](Document& d) { d.encryption = 0x0100; }), 15},
        {"a 10-byte file", ok.substr(0, 10), 9},
        {"an empty file", "", 9},
        {"another signature", "\xFFWPD" + ok.substr(4), 9},
        {"index byte 0 other than 2", index_mark, 9},
        // The reader takes one slot more than the entries it uses.
        {"no spare index slot", with([](Document& d) { d.spare_slot = false; }).substr(0, 30), 2},
        {"index offset 0 reads from 16", with([](Document& d) { d.index_offset = 0; }), 0},
        {"index offset 3 reads from 16", with([](Document& d) { d.index_offset = 3; }), 0},
        {"index area beyond the end", far_index, 2},
    };
    for (const Case& c : cases) {
        Converted out = ConvertBytes(c.file);
        EXPECT_EQ(out.result, c.result) << c.what;
        if (c.result == 0) {
            EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
            EXPECT_EQ(out.body.substr(0, 5), "Hello") << c.what;
        } else {
            EXPECT_TRUE(out.bytes.empty()) << c.what << ": a failed run left its intermediate";
        }
    }
}

// A function is framed by its size; a size below 5 cannot frame one.
TEST(Wp6Container, DamagedFunctionSizesEndTheRunWith16) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a skipped function of size 4", FunctionWithSize(0xDD, 0x0A, 4, "")},
        {"a handled function of size 2", FunctionWithSize(0xD3, 0x05, 2, "")},
        {"a function without its row, size 0", FunctionWithSize(0xE5, 0x00, 0, "")},
        {"a handled function cut by the end of the input",
         FunctionWithSize(0xD3, 0x05, 12, std::string("\x00\x00\x00", 3))},
    };
    for (const Case& c : cases) {
        Converted out = ConvertText("ab" + c.text + "cd");
        EXPECT_EQ(out.result, 16) << c.what;
        EXPECT_TRUE(out.bytes.empty()) << c.what;
        EXPECT_FALSE(out.reasons.empty()) << c.what;
    }
    // A skipped function cut short only ends the input early.
    Converted cut = ConvertText("ab" + FunctionWithSize(0xDD, 0x0A, 40, "xyz"));
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(cut.body, "ab");
}

TEST(Wp6Container, AFailedRunLeavesNothingBehind) {
    testfilter::TempDir dir;
    Document doc;
    doc.text = "ab" + FunctionWithSize(0xD3, 0x05, 3, "");
    testfilter::WriteFile(dir.File("doc.wpd"), doc.Build());
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = dir.File("doc.wpd");
    run.second = dir.File("doc.int");
    EXPECT_EQ(testfilter::RunFilter(run, testfilter::Body(pvx::ConvertWp6Document)), 16);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"doc.wpd"});
    // A document that cannot be opened.
    run.first = dir.File("missing.wpd");
    EXPECT_EQ(testfilter::RunFilter(run, testfilter::Body(pvx::ConvertWp6Document)), 1);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"doc.wpd"});
}

// The index is read whole, however many slots it has: 65,535 slots are 917 KB, read a piece
// at a time.
TEST(Wp6Container, ALargeIndexIsReadWhole) {
    Document doc;
    for (int i = 0; i < 65534; ++i)
        doc.packets.push_back(Packet{0x01, "", 0});
    doc.packets.back() = Packet{0x55, FontDescriptor("Last Font"), 0};
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.all.find("<FontTable 1,3,00,0,Last Font,00>"), std::string::npos) << out.all;
}

// Packets that claim more than the file holds are read as far as it goes.
TEST(Wp6Container, PacketsPastTheEndOfTheFileAreCut) {
    Document doc;
    doc.packets.push_back(Packet{0x55, FontDescriptor("Arial"), 0});
    doc.text = "x";
    std::string file = doc.Build();
    // The descriptor's size says 5000 bytes.
    const size_t size_at = 16 + 14 + 6;
    file[size_at] = static_cast<char>(5000 & 0xFF);
    file[size_at + 1] = static_cast<char>(5000 >> 8);
    Converted out = ConvertBytes(file);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty());
}

}  // namespace

namespace {

// Every field of a packet is read within the packet: what lies beyond its end counts as
// absent, and the document converts.
TEST(Wp6Container, PacketsTooShortForTheirFields) {
    struct Case {
        const char* what;
        Packet packet;
        std::string table;
    } cases[] = {
        {"a font pool row cut in its name",
         {0x20, FontPool({"Garamond"}).substr(0, 30), 0},
         "<FontTable 1,3,00,0,Gar,00>"},
        {"a font pool row cut before its length",
         {0x20, std::string(20, 'x'), 0},
         "<FontTable 1,3,00,0,Courier,00>"},
        {"a descriptor without its family code",
         {0x55, std::string(8, '\0'), 0},
         "<FontTable 1,3,00,0,Courier,00>"},
        {"a descriptor cut in its name",
         {0x55, FontDescriptor("Helvetica").substr(0, 30), 0},
         "<FontTable 1,3,00,0,Hel,00>"},
        {"an initial font of three bytes",
         {0x25, std::string("\x01\x00\x02", 3), 9},
         "<FontTable 1,3,00,0,Courier,00>"},
        {"a style shorter than its head",
         {0x30, std::string(20, '\x01'), 0x0B},
         "<FontTable 1,3,00,0,Courier,00>"},
        {"a style whose codes run past its end",
         {0x30, Style(1, WideText("S"), Function(0xD3, 0x05, "\x02"), "").substr(0, 41), 0x0B},
         "<FontTable 1,3,00,0,Courier,00>"},
        {"a summary record longer than the packet",
         {0x12, SummaryRecord(2, WideText("Title")).substr(0, 12), 8},
         "<FontTable 1,3,00,0,Courier,00>"},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.packets.push_back(c.packet);
        doc.text = "x";
        Converted out = ConvertDocument(doc);
        if (std::string(c.what).find("codes run past") != std::string::npos) {
            // A function cut by the end of its packet is damage, as in the document area.
            EXPECT_EQ(out.result, 16) << c.what;
            continue;
        }
        EXPECT_EQ(out.result, 0) << c.what;
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        EXPECT_EQ(FirstRecord(out.all, "FontTable"), c.table) << c.what;
        EXPECT_EQ(out.body, "x") << c.what;
    }
}

}  // namespace

namespace {

// An index may name one packet thousands of times. Each font row is looked up in the font
// list and each style definition is as long as its packet, so both are bounded: the
// conversion ends quickly, with the warning that parts were left out.
TEST(Wp6Container, PacketsNamedOverAndOverAreBounded) {
    std::vector<std::string> names;
    names.reserve(2000);
    for (int i = 0; i < 2000; ++i)
        names.push_back("Font" + std::string(1, static_cast<char>('A' + i % 26)) +
                        std::to_string(i));
    const std::string pool = FontPool(names);
    std::string codes;
    while (codes.size() < 3000)
        codes += Function(0xD3, 0x05, "\x01");
    const std::string style = Style(1, WideText("S"), codes, "");
    Document doc;
    doc.packets.push_back(Packet{0x20, pool, 0});
    doc.packets.push_back(Packet{0x30, style, 0x0B});
    doc.text = "x";
    std::string file = doc.Build();
    // Copy the two entries over and over: 3000 more slots naming the same two packets.
    const size_t entries_at = 16 + 14;
    const std::string two = file.substr(entries_at, 28);
    std::string more;
    for (int i = 0; i < 1500; ++i)
        more += two;
    file.insert(entries_at + 28, more);
    const uint16_t slots = static_cast<uint16_t>(3 + 3000);
    file[16 + 2] = static_cast<char>(slots & 0xFF);
    file[16 + 3] = static_cast<char>(slots >> 8);
    // Every offset moves by the inserted slots.
    auto shift = [&](size_t at) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t{static_cast<unsigned char>(file[at + k])} << (8 * k);
        v += static_cast<uint32_t>(more.size());
        for (int k = 0; k < 4; ++k)
            file[at + k] = static_cast<char>(v >> (8 * k));
    };
    shift(4);
    for (size_t slot = entries_at; slot < entries_at + 28 + more.size(); slot += 14)
        shift(slot + 10);

    // The processor time of the run, which a busy machine does not stretch as it does the
    // time on the clock.
    const std::clock_t start = std::clock();
    Converted out = ConvertBytes(file);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(out.body, "x");
    EXPECT_LT(seconds, 20.0);
    EXPECT_LT(out.bytes.size(), 8u << 20);
    EXPECT_EQ(Count(out.all, "<NamedFormatDefinition"), 1024);
}

}  // namespace
