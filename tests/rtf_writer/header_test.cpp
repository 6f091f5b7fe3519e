// The document header of each variant: character set, font table, colour table, page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "intermediate.h"
#include "pvx/options.h"
#include "pvx/siblings.h"
#include "writer/font_map.h"
#include "writer/variant.h"
#include "writer_harness.h"

namespace {

using pvx::codes::CodePageCharacter;
using pvx::codes::ExtendedCharacter;
using pvx::codes::FontTable;
using pvx::codes::LeftRightMargins;
using rtfwtest::Convert;
using rtfwtest::Stream;

// The semicolon right after \colortbl leaves entry 0 empty, so the sixteen colours count from 1.
// RTF refers to a colour by its place, which makes the order here part of what is tested.
const std::string kColours =
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue127;\\red0\\green127\\blue0;"
    "\\red0\\green127\\blue127;\\red127\\green0\\blue0;\\red127\\green0\\blue127;"
    "\\red127\\green127\\blue0;\\red127\\green127\\blue127;\\red63\\green63\\blue63;"
    "\\red0\\green0\\blue255;\\red0\\green255\\blue0;\\red0\\green255\\blue255;"
    "\\red255\\green0\\blue0;\\red255\\green0\\blue255;\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;}";
// The line end after the first font is \r\n in every variant, even in the Macintosh ones that end
// their other lines with \r alone, so it is fixed here and not taken from Header's line_end.
const std::string kDefaultFonts =
    "{\\f0\\froman Tms Rmn;}\r\n{\\f1\\fswiss Helv;}{\\f2\\fmodern Courier;}";
const std::string kAddedFonts = "{\\f3\\fmodern MS LineDraw;}{\\f4\\fdecor Symbol;}";
// Margins are in twips, 1440 to the inch, so this is 1.25 inches at the sides and 1 inch above and
// below. No paper size appears, since the stream sets none.
const std::string kPage = "\\margl1800 \\margr1800 \\margt1440 \\margb1440 \\plain ";

// Joins the pieces in the order the writer must emit them. The line_end goes in twice, after the
// font table and after \sbknone, and added puts \f3 and \f4 behind the three default fonts.
std::string Header(const std::string& charset, bool added, const std::string& line_end) {
    return "{\\rtf1\\" + charset + " \\deff0 {\\fonttbl " + kDefaultFonts +
           (added ? kAddedFonts : "") + "}" + line_end + kColours + "\\linex0 \\sbknone " +
           line_end + kPage;
}

// The digit decides on the added fonts: 1 and 2 have them, 0 does not. The letters choose the
// character set word, and the Macintosh cases also change the line end.
TEST(RtfWriterHeader, EachVariantWritesItsOwnHeader) {
    struct Case {
        const char* version;
        std::string header;
    } cases[] = {
        {"2", Header("ansi", true, "\r\n")},  {"2m", Header("mac", true, "\r")},
        {"1", Header("ansi", true, "\r\n")},  {"1pa", Header("pca", true, "\r\n")},
        {"1p", Header("pc", true, "\r\n")},   {"1M", Header("mac", true, "\r")},
        {"0", Header("ansi", false, "\r\n")},
    };
    const std::string input = Stream().Source().Text("Hello").Par().bytes();
    for (const Case& c : cases) {
        rtfwtest::Converted out = Convert(input, c.version);
        EXPECT_EQ(out.result, 0) << c.version;
        EXPECT_EQ(out.rtf.substr(0, c.header.size()), c.header) << c.version;
        // The line end is read back from the expected header, so a new Macintosh case needs no
        // field of its own for it.
        const std::string line_end = c.header.find("\\mac") != std::string::npos ? "\r" : "\r\n";
        // Everything after the header is compared, so nothing may stand between the header and
        // \pard or follow the closing brace.
        EXPECT_EQ(out.rtf.substr(c.header.size()), "\\pard Hello\\par " + line_end + "}")
            << c.version;
    }
}

// The keyboard code page counts only for "p" without "a": 850 gives kRtfPc850, while 437, 865 and
// 0 all give kRtfPc437. With "PA" the result is kRtfPc850 even for keyboard 437. A code without a
// digit has level 0. After "f" the rest is the map's name, so the "m" in "2fmy.map" does not
// select the Macintosh set, whereas the one before the "F" in "2mFother" does.
TEST(RtfWriterHeader, VariantCodesAreReadLetterByLetter) {
    struct Case {
        const char* code;
        int keyboard;
        int char_set;
        int level;
        const char* font_map;
    } cases[] = {
        {"1p", 850, pvx::kRtfPc850, 1, "xxx-rtf.dat"},
        {"1p", 437, pvx::kRtfPc437, 1, "xxx-rtf.dat"},
        {"1p", 865, pvx::kRtfPc437, 1, "xxx-rtf.dat"},
        {"1p", 0, pvx::kRtfPc437, 1, "xxx-rtf.dat"},
        {"P", 850, pvx::kRtfPc850, 0, "xxx-rtf.dat"},
        {"1PA", 437, pvx::kRtfPc850, 1, "xxx-rtf.dat"},
        {"M", 437, pvx::kRtfMac, 0, "xxx-rtf.dat"},
        {"2fmy.map", 437, pvx::kRtfAnsi, 2, "my.map"},
        {"2mFother", 437, pvx::kRtfMac, 2, "other"},
        {"", 437, pvx::kRtfAnsi, 0, "xxx-rtf.dat"},
    };
    for (const Case& c : cases) {
        pvx::RtfVariant v = pvx::ReadRtfVariant(c.code, c.keyboard);
        EXPECT_EQ(v.char_set, c.char_set) << c.code;
        EXPECT_EQ(v.output_level, c.level) << c.code;
        EXPECT_EQ(v.add_fonts, c.level != 0) << c.code;
        EXPECT_EQ(v.font_map_name, c.font_map) << c.code;
    }
}

TEST(RtfWriterHeader, IntermediateFontsReplaceTheDefaults) {
    // The fonts are numbered \f0, \f1 and \f2 by their place in the table, not by the 0, 7 and 9
    // that stand before their names. Version "0" adds no fonts, so the table must close right
    // after the third.
    const std::string input = Stream()
                                  .Source()
                                  .Rec(FontTable, {"3", "3", "00", "0", "Times New Roman", "00",
                                                   "7", "Arial", "00", "9", "Courier New", "00"})
                                  .Text("x")
                                  .bytes();
    rtfwtest::Converted out = Convert(input, "0");
    EXPECT_NE(out.rtf.find("{\\fonttbl {\\f0\\froman Times New Roman;}\r\n"
                           "{\\f1\\froman Arial;}{\\f2\\fmodern Courier New;}}"),
              std::string::npos)
        << out.rtf;
    // The Macintosh variant renames the faces it knows and adds Chicago to a single font.
    const std::string one =
        Stream().Source().Rec(FontTable, {"1", "3", "00", "4", "Arial", "00"}).Text("x").bytes();
    // "M" has no digit and so level 0, which means Chicago comes from the Macintosh variant itself
    // and not from the fonts added at higher levels.
    out = Convert(one, "M");
    EXPECT_NE(out.rtf.find("{\\fonttbl {\\f0\\fswiss Helvetica;}\r\n{\\f1\\fswiss Chicago;}}"),
              std::string::npos)
        << out.rtf;
}

// A face name's characters from 128 on are written in the output's character set, as text is;
// one the set lacks keeps its stand-in behind its Unicode number. A character of another code
// page is taken from its CodePageCharacter, not from the code page 437 form behind it.
TEST(RtfWriterHeader, FaceNamesAreWrittenInTheOutputCharacterSet) {
    // The record sits inside the face name, as it would inside text. 82 is e acute in code page
    // 437, which the cases below expect as e9, 82 or 8e by character set.
    const std::string cafe = "Caf" + Stream().Rec(ExtendedCharacter, {"82"}).bytes() + " Sans";
    const std::string box = "Box" + Stream().Rec(ExtendedCharacter, {"C4"}).bytes();
    const std::string lodz = Stream().Rec(CodePageCharacter, {"8592", "A3"}).bytes() + "L" +
                             Stream().Rec(CodePageCharacter, {"819", "F3"}).bytes() +
                             Stream().Rec(ExtendedCharacter, {"A2"}).bytes() + "d" +
                             Stream().Rec(CodePageCharacter, {"8592", "BC"}).bytes() + "z Sans";
    const struct {
        const char* version;
        std::string face;
        const char* written;
    } cases[] = {
        {"2", cafe, "{\\f0\\froman Caf\\'e9 Sans;}"},
        {"1pa", cafe, "{\\f0\\froman Caf\\'82 Sans;}"},
        {"2m", cafe, "{\\f0\\froman Caf\\'8e Sans;}"},
        {"2", box, "{\\f0\\froman Box\\u9472 -;}"},
        {"2", lodz, "{\\f0\\froman \\u321 L\\'f3d\\u378 z Sans;}"},
        {"1p", lodz, "{\\f0\\froman \\u321 L\\'a2d\\u378 z Sans;}"},
        {"2m", lodz, "{\\f0\\froman \\u321 L\\'97d\\u378 z Sans;}"},
    };
    for (const auto& c : cases) {
        const std::string input =
            Stream().Source().Rec(FontTable, {"1", "3", "00", "0", c.face, "00"}).Text("x").bytes();
        // Only the one entry is searched for, so fonts that a variant puts behind it do not
        // matter.
        EXPECT_NE(Convert(input, c.version).rtf.find(c.written), std::string::npos) << c.version;
    }
}

TEST(RtfWriterHeader, AFontTableCutShortKeepsTheFontsBeforeTheCut) {
    // The count says three, the record ends inside the second font.
    const std::string input = Stream()
                                  .Source()
                                  .Rec(FontTable, {"3", "3", "00", "0", "Alpha", "00", "1"})
                                  .Text("x")
                                  .bytes();
    // The lone "1" begins a second font that never gets a name. That font is dropped whole, the
    // count of three is not made up with empty entries, and the table is still closed.
    rtfwtest::Converted out = Convert(input, "0");
    EXPECT_NE(out.rtf.find("{\\fonttbl {\\f0\\froman Alpha;}\r\n}"), std::string::npos) << out.rtf;
}

TEST(RtfWriterHeader, FontNamesCannotBreakTheTable) {
    const std::string input = Stream()
                                  .Source()
                                  .Rec(FontTable, {"1", "3", "00", "0", "Evil};{\\rtf1", "00"})
                                  .Text("x")
                                  .bytes();
    rtfwtest::Converted out = Convert(input, "0");
    // The braces, the backslash and the semicolon are dropped, not escaped. The semicolon has to
    // go as well, because it ends an entry in the font table.
    EXPECT_NE(out.rtf.find("{\\f0\\froman Evilrtf1;}"), std::string::npos) << out.rtf;
}

// A range is written with numbers or letters, so "B-D" gives 2 to 4, and a single "9" gives 9 to
// 9. The name is what follows the last semicolon, which makes "12;Arial;Arial Black" the font
// Arial Black, and a comma parts the name from an optional family.
TEST(RtfWriterHeader, FontMapLines) {
    struct Case {
        const char* text;
        std::vector<pvx::FontMapEntry> entries;
    } cases[] = {
        {"3-7;Times New Roman\r\n9;Helv\n",
         {{{3, 7}, "Times New Roman", ""}, {{9, 9}, "Helv", ""}}},
        {"B-D;Courier New,modern\r\n", {{{2, 4}, "Courier New", "modern"}}},
        // A comment before the ";", runs of line ends, a last line without its line end.
        {"# the fonts\r\n\r\n\n12;Arial;Arial Black\nx;Cut", {{{12, 12}, "Arial Black", ""}}},
        {"no entry here\n", {}},
    };
    for (const Case& c : cases) {
        std::vector<pvx::FontMapEntry> got = pvx::ParseFontMapText(c.text);
        // The sizes have to agree before the loop indexes both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ(got.size(), c.entries.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].range.first, c.entries[i].range.first) << c.text;
            EXPECT_EQ(got[i].range.last, c.entries[i].range.last) << c.text;
            EXPECT_EQ(got[i].name, c.entries[i].name) << c.text;
            EXPECT_EQ(got[i].family, c.entries[i].family) << c.text;
        }
    }
    std::string many;
    for (int i = 0; i < 80; ++i)
        many += std::to_string(i) + ";F\n";
    // Eighty lines, numbered 0 to 79, must come back as exactly 74 entries. Only the count is
    // checked, not which lines are kept.
    EXPECT_EQ(pvx::ParseFontMapText(many).size(), 74u);
}

// The map the version code names is read from beside the filter library (here the test
// program), by its own name; the same file anywhere else is not.
TEST(RtfWriterHeader, AFontMapFileReplacesTheDocumentFonts) {
    testfilter::TempDir dir;
    // The file will lie in the test program's own directory, which other runs may share, so the
    // process id keeps their names apart.
    const std::string name = "map-" + std::to_string(::getpid()) + ".dat";
    const std::string map = "3-7;Times New Roman\r\n9;Helv\r\n";
    testfilter::WriteFile(dir.File(name), map);
    // Removes the map file when the test is left, however that happens. It is set up before the
    // file is written, and removing a file that does not exist does no harm.
    struct Beside {
        std::string path;
        ~Beside() { std::remove(path.c_str()); }
    } beside{pvx::FilterDirectory() + name};
    const std::string input =
        Stream()
            .Source()
            .Rec(FontTable, {"1", "3", "00", "0", "Ignored", "00"})
            .Rec(pvx::codes::FontChange, {"0", "0", "10", "9", "240", "Helv"})
            .Text("a")
            .Rec(pvx::codes::FontChange, {"0", "9", "10", "5", "240", "Times"})
            .Text("b")
            .bytes();
    // Only in the run's directory, or named by a path there: the document keeps its fonts.
    for (const std::string& version : {"mf" + name, "mf" + dir.File(name)}) {
        // The length of the temporary directory's path depends on the machine. When it makes the
        // code longer than kVersionCodeMax the case is left out, since it could not test the
        // lookup.
        if (version.size() > pvx::kVersionCodeMax) continue;
        rtfwtest::Converted out = rtfwtest::ConvertIn(dir, input, version, {});
        EXPECT_NE(out.rtf.find("Ignored;}"), std::string::npos) << version << out.rtf;
    }
    // This has to come after the loop above: once the file lies here, the plain name would be
    // found and the document would no longer keep its fonts.
    testfilter::WriteFile(beside.path, map);
    rtfwtest::Converted out = rtfwtest::ConvertIn(dir, input, "mf" + name, {});
    // The "m" in the code selects the Macintosh variant, so the map's Times New Roman is written
    // as Times and the line ends with \r. Two fonts are in the table, so no Chicago is added.
    EXPECT_NE(out.rtf.find("{\\fonttbl {\\f0\\fnil Times;}\r\n{\\f1\\fswiss Helv;}}\r"),
              std::string::npos)
        << out.rtf;
    // The number in each font change picks the map entry whose range holds it: 9 is Helv, \f1, and
    // 5 lies in 3-7, \f0. The names in the records do not decide.
    EXPECT_NE(out.rtf.find("\\fs24 \\f1 \\pard a\\fs24 \\f0 b"), std::string::npos) << out.rtf;
}

TEST(RtfWriterHeader, PageSetUpBeforeTheTextIsInTheHeader) {
    const std::string input = Stream()
                                  .Source()
                                  .Rec(pvx::codes::PageWidth, {"85", "12240"})
                                  .Rec(pvx::codes::PageLength, {"66", "54", "84", "70", "20160"})
                                  .Rec(pvx::codes::TopMargin, {"6", "4", "960"})
                                  .Rec(pvx::codes::BottomMargin, {"3", "720"})
                                  .Rec(LeftRightMargins, {"0", "0", "10", "90", "1440", "13000"})
                                  .Text("x")
                                  .bytes();
    // The page starts at 12240 twips. One step gives 12960, still short of the right text edge at
    // 13000, and a second gives 13680. The right margin is what remains, 13680 - 13000 = 680.
    rtfwtest::Converted out = Convert(input, "0");
    // The right text edge of 13000 widens the page by 720 twips at a time.
    EXPECT_NE(out.rtf.find("\\paperh20160 \\paperw13680 \\margl1440 \\margr680 \\margt960 "
                           "\\margb720 \\plain "),
              std::string::npos)
        << out.rtf;
}

}  // namespace
