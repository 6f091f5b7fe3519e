// The structure of a document as other programs read it: an RTF file with a title, headings,
// a footnote, a page header, a page number, a bookmark and a second section in landscape with
// two columns, through PVX19F and PVX49T; LibreOffice's flat ODF of our document, antiword's
// text, and our own reader. Pictures: a Windows metafile comes out as an image, a PNG goes
// through the graphics filter beside the filter or is dropped without a trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "doc_reader.h"
#include "host_process.h"
#include "libreoffice.h"
#include "peer_documents.h"
#include "pvx/catalogue.h"
#include "test_files.h"
#include "w6_harness.h"

namespace {

using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// The first test looks for words from this text, so the two change together. The new section's
// page is 15840 by 12240 twips, 11 by 8.5 inches at 1440 to the inch, so its width and height
// agree with the landscape flag. The bookmark's limits stand directly against the word they
// enclose, so the sentence reads on as plain text once they are taken out.
constexpr char kStructured[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\qc\\b\\fs40 Title;}}\n"
    "\\sectd{\\header\\pard\\plain Running head text\\par}\n"
    "\\pard\\plain\\s2\\qc\\b\\fs40 The Title\\par\n"
    "\\pard\\plain\\s1\\b\\fs32 First Heading\\par\n"
    "\\pard\\plain Body text {\\*\\bkmkstart mark1}marked{\\*\\bkmkend mark1} with a "
    "note{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} The footnote text.}} on page "
    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}.\\par\n"
    "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\cols2\\colsx720\n"
    "\\pard\\plain Second section text in two columns.\\par}\n";

// Case counts here; a caller that wants to ignore it passes both strings through Lower first.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Lower(std::string s) {
    // The cast to unsigned char matters for bytes from 0x80 up, as in UTF-8 text: where char is
    // signed they would reach tolower as negative numbers, which is undefined.
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// RTF through PVX19F and PVX49T (given by path or name) into doc; whether both ran well.
bool RtfToDoc(const std::string& rtf, const std::string& doc,
              const std::string& writer = "PVX49T") {
    // The intermediate file takes its name from the document, made.doc giving made.doc.int, so
    // several conversions in one directory do not overwrite each other. The second program runs
    // even if the first failed; both statuses count in the result.
    const std::string inter = doc + ".int";
    auto from = hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", rtf, inter});
    auto to = hosttest::RunProgram(hosttest::Pvxhost(), {"to", writer, inter, doc});
    return from.status == 0 && to.status == 0;
}

// Gives two lower-case digits a byte, the high half first, so 0x1A becomes "1a".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A Windows metafile of a window 100 by 100 with one rectangle.
std::vector<uint8_t> Metafile() {
    // The sizes count 16-bit words, low word first. The header's 29 is the whole file: 9 for the
    // header, then 5, 5, 7 and 3 for the records. Its 7 is the longest record, the rectangle. A
    // record added or lengthened here changes these numbers too. Parameters stand in reverse
    // order, so the rectangle is bottom, right, top, left.
    const uint16_t words[] = {1, 9, 0x0300, 29,  0,   0,  7,  0, 0,  // header
                              5, 0, 0x020B, 0,   0,                  // window origin
                              5, 0, 0x020C, 100, 100,                // window extent
                              7, 0, 0x041B, 90,  90,  10, 10,        // rectangle
                              3, 0, 0};                              // end
    std::vector<uint8_t> out;
    // Metafiles are little-endian whatever the host is: 0x0300 goes out as 00 03.
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

// The space ahead of the hex digits ends the last control word; without it they would be read as
// more digits of 1440. The spaces on either side of the picture group are text and both remain
// when the picture is dropped. For the metafile, 2540 hundredths of a millimetre and 1440 twips
// are the same inch.
std::string PictureRtf(const std::string& kind, const std::string& hex) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Before {\\pict\\" + kind +
           "\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 " + hex + "} after\\par}";
}

TEST(Word6WriterStructureOracles, LibreOfficeAntiwordAndOurReaderSeeTheStructure) {
    // The skip leaves the whole test, so the antiword and reader checks below also need
    // LibreOffice.
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    WriteFile(dir.File("made.rtf"), kStructured);
    // The converted file is again called made.rtf, so it needs a directory of its own to stand
    // beside its source.
    std::filesystem::create_directories(dir.File("lo"));
    lotest::ConvertAll({dir.File("made.rtf")}, "rtf", dir.File("lo"), dir.File("profile"));
    // The conversion's outcome is judged by its file, and nothing below makes sense without it.
    ASSERT_TRUE(std::filesystem::exists(dir.File("lo/made.rtf")));
    ASSERT_TRUE(RtfToDoc(dir.File("made.rtf"), dir.File("made.doc")));
    ASSERT_TRUE(RtfToDoc(dir.File("lo/made.rtf"), dir.File("lo.doc")));
    lotest::ConvertAll({dir.File("made.doc"), dir.File("lo.doc")}, "fodt", dir.File("read"),
                       dir.File("profile"));

    struct Expectation {
        const char* what;
        std::string part;
        bool in_libreoffice_rtf;  // LibreOffice's RTF of the file keeps it
    };
    // The parts are sought in the raw XML. ODF writes a space in a style name as _20_, and the
    // space that ends the first part keeps longer element names beginning with text:note from
    // matching.
    const Expectation expected[] = {
        {"the footnote", "<text:note ", true},
        {"the footnote's text", "The footnote text.", true},
        {"the header", "<style:header", true},
        {"the header's text", "Running head text", true},
        {"the page number", "<text:page-number", true},
        {"the bookmark", "text:name=\"mark1\"", true},
        {"the heading style", "style:parent-style-name=\"heading_20_1\"", true},
        {"the landscape section", "style:print-orientation=\"landscape\"", false},
        {"the two columns", "fo:column-count=\"2\"", false},
    };
    for (const char* name : {"made", "lo"}) {
        const std::string odf = ReadFile(dir.File(std::string("read/") + name + ".fodt"));
        ASSERT_FALSE(odf.empty()) << name;
        for (const Expectation& e : expected) {
            // A message and not GTEST_SKIP, which would end the test: the other seven parts are
            // still checked for this file.
            if (std::string(name) == "lo" && !e.in_libreoffice_rtf) {
                std::cout << "[ SKIPPED  ] LibreOffice's RTF: " << e.what
                          << ": LibreOffice writes the second section without \\sect, so the RTF "
                             "reader gives it no section of its own\n";
                continue;
            }
            // Both sides are lowered so that a style name counts in either case, Heading_20_1 as
            // well as heading_20_1.
            EXPECT_TRUE(Contains(Lower(odf), Lower(e.part))) << name << ": " << e.what;
        }
    }

    const std::string antiword = interop::FindProgram("antiword");
    if (antiword.empty()) {
        std::cout << "[ SKIPPED  ] antiword is not installed\n";
    } else {
        auto text = hosttest::RunProgram(antiword, {dir.File("made.doc")});
        EXPECT_TRUE(Contains(text.out, "The footnote text.")) << text.out;
        // This phrase runs across both limits of the bookmark, so it also shows that they leave no
        // characters in the text.
        EXPECT_TRUE(Contains(text.out, "Body text marked with a note")) << text.out;
    }

    // Our reader reads every part back.
    auto back = hosttest::RunProgram(
        hosttest::Pvxhost(), {"from", "PVX49F", dir.File("made.doc"), dir.File("back.int")});
    ASSERT_EQ(back.status, 0) << back.out;
    // The dump's own status is not looked at; a dump that failed shows up as missing parts below.
    auto dump = hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {dir.File("back.int")});
    for (const char* part :
         {"FootnoteBegin", "The footnote text.", "HeaderBegin", "Running head text", "PageNumber",
          "CrossReference kind=01 what=0 bookmark=\"mark1\"",
          "NamedFormatDefinition name=\"heading 1\"", "NamedFormatBegin name=\"heading 1\"",
          "PageOrientation orientation=1", "ColumnDefinition flags=", "First Heading"})
        EXPECT_TRUE(Contains(dump.out, part)) << part;
}

// A style the text uses: our reader gives it as the style of index 16 (its number counts from
// 1), with its bold.
TEST(Word6WriterStructureOracles, OurReaderReadsAStyleBack) {
    TempDir dir;
    // The literals are split after each \x1F because a hex escape takes in every hex digit that
    // follows: joined, \x1F and 1 would be read as one escape. The codes behind the two parameters
    // are the style's own formatting, closed by NamedFormatOffCodes.
    WriteFile(dir.File("s.int"),
              w6test::Stream()
                  .Source()
                  .Raw(pvx::codes::NamedFormatDefinition,
                       "Heading\x1F"
                       "1\x1F" +
                           w6test::Stream::Record(pvx::codes::BoldOn) +
                           w6test::Stream::Record(pvx::codes::NamedFormatOffCodes))
                  .Rec(pvx::codes::NamedFormatBegin, {"Heading", "1"})
                  .Rec(pvx::codes::NamedFormatCodesEnd)
                  .Text("Title")
                  .Rec(pvx::codes::NamedFormatEnd, {"Heading", "1"})
                  .Par()
                  .bytes());
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(),
                                   {"to", "PVX49T", dir.File("s.int"), dir.File("s.doc")})
                  .status,
              0);
    // The reader writes to a new file, so the dump cannot show the codes the test put in.
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(),
                                   {"from", "PVX49F", dir.File("s.doc"), dir.File("b.int")})
                  .status,
              0);
    const std::string dump =
        hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {dir.File("b.int")}).out;
    const size_t definition = dump.find("NamedFormatDefinition name=\"Heading\" number=17 ");
    ASSERT_NE(definition, std::string::npos) << dump;
    // The order places the bold inside the definition: it must come after the definition's start
    // and before its closing code. If there is no bold, find gives npos, the largest size_t, and
    // the comparison fails.
    const size_t bold = dump.find("BBT BoldOn", definition);
    EXPECT_LT(bold, dump.find("SEP NamedFormatOffCodes", definition));
    EXPECT_TRUE(Contains(dump, "NamedFormatBegin name=\"Heading\" number=17"));
}

// A section list longer than 255 bytes (the outline numbering's 212 bytes and the page
// set-up): our reader reads the page set-up behind the numbering.
TEST(Word6WriterStructureOracles, OurReaderReadsALongSectionListWhole) {
    TempDir dir;
    std::string numbering = "9\x1F";
    // Nine levels of six fields follow the leading count. The letters a and b are hex digits too,
    // so they need literals apart from the \x1F before them.
    for (int i = 0; i < 9; ++i)
        numbering +=
            "1\x1F"
            "a\x1F"
            "2\x1F"
            "0\x1F"
            "b\x1F"
            "0\x1F";
    WriteFile(dir.File("s.int"),
              w6test::Stream()
                  .Source()
                  .Raw(pvx::codes::NumberingDefinition, numbering)
                  .Rec(pvx::codes::PageOrientation, {"1"})
                  .Rec(pvx::codes::ColumnDefinition, {"10", "2", "10", "40", "0", "45", "75", "0"})
                  .Rec(pvx::codes::ColumnsBegin)
                  .Text("x")
                  .Par()
                  .bytes());
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(),
                                   {"to", "PVX49T", dir.File("s.int"), dir.File("s.doc")})
                  .status,
              0);
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(),
                                   {"from", "PVX49F", dir.File("s.doc"), dir.File("b.int")})
                  .status,
              0);
    const std::string dump =
        hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {dir.File("b.int")}).out;
    // These two records depend on the full length of the list: a length of 260 cut to one byte
    // would read as 4, and the page set-up would be lost.
    EXPECT_TRUE(Contains(dump, "PageOrientation orientation=1")) << dump;
    EXPECT_TRUE(Contains(dump, "ColumnDefinition flags=")) << dump;
}

TEST(Word6WriterStructureOracles, PicturesAsLibreOfficeReadsThem) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    WriteFile(dir.File("wmf.rtf"), PictureRtf("wmetafile8", Hex(Metafile())));
    // A PNG of 1 by 1 pixel: the graphics filter beside the writer makes no metafile of it.
    WriteFile(
        dir.File("png.rtf"),
        PictureRtf("pngblip",
                   "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c"
                   "4944415478da63f8cfc000000301010018dd8db00000000049454e44ae426082"));
    ASSERT_TRUE(RtfToDoc(dir.File("wmf.rtf"), dir.File("wmf.doc")));
    // The conversion must succeed although the picture cannot be kept: an unusable picture is no
    // error.
    ASSERT_TRUE(RtfToDoc(dir.File("png.rtf"), dir.File("png.doc")));
    // The writer alone in a directory: no graphics filter to ask.
    std::filesystem::create_directories(dir.File("alone"));
    std::filesystem::copy_file(hosttest::BinDir() + "/PVX49T.so", dir.File("alone/PVX49T.so"));
    // The RTF is the one that gives an image above, so only the writer's surroundings differ. The
    // document and its intermediate file go outside the writer's directory, which keeps them out
    // of the listing at the end.
    ASSERT_TRUE(RtfToDoc(dir.File("wmf.rtf"), dir.File("alone.doc"), dir.File("alone/PVX49T.so")));
    lotest::ConvertAll({dir.File("wmf.doc"), dir.File("png.doc"), dir.File("alone.doc")}, "fodt",
                       dir.File("read"), dir.File("profile"));
    EXPECT_TRUE(Contains(ReadFile(dir.File("read/wmf.fodt")), "<draw:image"));
    for (const char* name : {"png", "alone"}) {
        const std::string odf = ReadFile(dir.File(std::string("read/") + name + ".fodt"));
        EXPECT_FALSE(Contains(odf, "<draw:image")) << name;
        // The document is also read directly, since the missing image in the ODF would not show a
        // stray character or a picture flag left behind.
        const w6test::Document doc =
            w6test::ReadDocument(ReadFile(dir.File(std::string(name) + ".doc")));
        // Two spaces, one from each side of the dropped picture, with no picture character between
        // them.
        EXPECT_EQ(doc.text, "Before  after\r") << name;
        EXPECT_EQ(static_cast<uint8_t>(doc.stream[10]), 0) << name;  // no picture
        EXPECT_EQ(doc.problems, std::vector<std::string>{}) << name;
    }
    // Nothing is left beside the writer.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("alone")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"PVX49T.so"});
}

}  // namespace
