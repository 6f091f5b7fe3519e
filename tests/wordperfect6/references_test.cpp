// Cross-references, bookmarks, marks, generated text, included files, merge commands,
// comments, hidden text, borders and fills, and the small page, paragraph and character
// functions.
#include <gtest/gtest.h>

#include <string>

#include "picture_fixtures.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

// One conversion and what it must give. The label goes into every failure message, since all cases
// of a test run through the same loop.
struct BodyCase {
    const char* what;
    std::string text;
    std::string body;
    // Prefix IDs in a function count these from 1, so {1} names the first packet here and {2}
    // beside a single packet names none.
    std::vector<Packet> packets = {};
    // 12 is for a record still open when the text ends. A stray end or an ID without a packet is
    // passed over and leaves 0.
    int result = 0;
};

// Each case is converted by itself, so one that depends on remembered state, such as alternating
// bookmarks, has to hold all its functions in one text. The checks are EXPECT, so a failing case
// does not stop the later ones.
void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases) {
        Document doc;
        doc.packets = c.packets;
        doc.text = c.text;
        Converted out = ConvertDocument(doc);
        EXPECT_EQ(out.result, c.result) << c.what;
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        EXPECT_EQ(out.body, c.body) << c.what;
    }
}

// The name travels in the function's own data, not in a packet. The text up to the matching End
// belongs to the reference.
std::string Begin(int subgroup, const std::string& name) {
    return Function(0xD5, subgroup, WideText(name));
}
// An end carries no name; it is matched by subgroup, one above its begin: 0x05 closes 0x04, 0x0F
// closes 0x0E.
std::string End(int subgroup = 0x05) {
    return Function(0xD5, subgroup, "");
}

// A bookmark packet: flags 0x10 marks a block's end points.
Packet Bookmark(int flags, const std::string& name) {
    // The name starts after four bytes: a word, the flags and a zero. Flags of 0x90 make the
    // converter write nothing although the name is present.
    return Packet{0x09, U16(0xFFFF) + U8(flags) + U8(0) + WideText(name), 0};
}

// Text between begin and end is held back and written as the record's last field, so "7" appears
// inside the record and not after it. If the text ends first, what was collected is still written,
// with result 12. Targets take their name from a packet instead, and a second close after one open
// writes nothing.
TEST(Wp6References, CrossReferencesAndTargets) {
    ExpectBodies({
        {"the shown text is the last parameter", "a" + Begin(0x04, "fig") + "7" + End() + "b",
         "a<CrossReference 00,0,fig,7>b"},
        {"kinds", Begin(0x0E, "p") + End(0x0F) + Begin(0x10, "n") + End(0x11),
         "<CrossReference 02,0,p,><CrossReference 03,0,n,>"},
        {"an end without its begin", "a" + End() + "b", "ab"},
        {"a begin without its end",
         "a" + Begin(0x0C, "x") + "shown",
         "a<CrossReference 00,0,x,shown>",
         {},
         12},
        {"a target",
         Function(0xD4, 0x08, "", {1}),
         "<CrossReference 03,9,here,>",
         {{0x0F, WideText("here"), 6}}},
        {"a target without its packet",
         Function(0xD4, 0x08, "", {2}),
         "",
         {{0x0F, WideText("here"), 6}}},
        // The open function carries two prefix IDs; the second names the reference.
        {"open and close",
         Function(0xD4, 0x34, "\x01", {0, 1}) + "t" + Function(0xD4, 0x37, "") +
             Function(0xD4, 0x37, ""),
         "<CrossReference 04,11,ref,>t<CrossReference 05,11,,>",
         {{0x0F, WideText("ref"), 6}}},
    });
}

// Both ends of a block use the same function, so the converter has to remember which end comes
// next: three in a row give 01, 02 and 01 again. A single bookmark gives 03 and has no such state.
TEST(Wp6References, Bookmarks) {
    const std::string mark = Function(0xD4, 0x25, "", {1});
    ExpectBodies({
        {"block bookmarks alternate",
         mark + mark + mark,
         "<CrossReference 01,9,bm,><CrossReference 02,9,bm,><CrossReference 01,9,bm,>",
         {Bookmark(0x10, "bm")}},
        {"a single bookmark", mark, "<CrossReference 03,9,one,>", {Bookmark(0x00, "one")}},
        {"a bookmark without its name", mark, "", {Bookmark(0x90, "none")}},
        {"without prefix IDs", Function(0xD4, 0x25, ""), "", {Bookmark(0x00, "one")}},
        // Five bytes: the flags name prefix IDs, but the function ends before their count.
        {"too short for its prefix IDs",
         FunctionWithSize(0xD4, 0x25, 5, "\x80") + "x",
         "x",
         {Bookmark(0x00, "one")}},
    });
}

// An index mark is complete in one function and writes its begin and end together, while contents
// and list marks enclose the text between two functions. For generated text, 0x16 only sets the
// kind and caption that the next 0x08 uses; once that text has been closed, another 0x08 falls
// back to kind 0.
TEST(Wp6References, MarksAndGeneratedText) {
    // The first string is not used: the second is the entry and a third, if there is one, the
    // second entry. The same layout serves for a packet and for strings lying in the text, where
    // they must be consumed so that only "c" remains.
    const std::string strings = WideText("skipped") + WideText("entry");
    ExpectBodies({
        {"an index mark from its packet",
         Function(0xD4, 0x06, "\x01", {1}),
         "<MarkedTextBegin 21,entry><MarkedTextEnd 21>",
         {{0x0D, strings, 0}}},
        {"an index mark with a second entry",
         Function(0xD4, 0x06, "", {1}),
         "<MarkedTextBegin 20,entry,sub><MarkedTextEnd 20>",
         {{0x0D, strings + WideText("sub"), 0}}},
        // Without prefix IDs the strings follow the function in the text.
        {"an index mark in the text", Function(0xD4, 0x06, "") + strings + WideText("b") + "c",
         "<MarkedTextBegin 20,entry,b><MarkedTextEnd 20>c"},
        {"an authority mark", Function(0xD4, 0x07, WideText("Case")),
         "<MarkedTextBegin 40,Case><MarkedTextEnd 40>"},
        {"a contents mark", Function(0xD4, 0x0A, "\x02") + "Title" + Function(0xD4, 0x0B, "\x02"),
         "<MarkedTextBegin 02,>Title<MarkedTextEnd 02>"},
        {"a list mark", Function(0xD4, 0x0C, WideText("Figures")) + "F" + Function(0xD4, 0x0D, ""),
         "<MarkedTextBegin 50,Figures>F<MarkedTextEnd 50>"},
        {"generated text with a caption",
         Function(0xD3, 0x16, "\x01", {1}) + Function(0xD3, 0x08, "") + "x" +
             Function(0xD3, 0x09, "") + Function(0xD3, 0x08, ""),
         "<GeneratedTextBegin 3,00,Contents>x<GeneratedTextEnd><GeneratedTextBegin 0>",
         {{0x0B, U16(0) + "\x00\x00\x00"s + WideText("Contents"), 9}}},
        {"generated text kinds",
         Function(0xD3, 0x16, "\x00\x00\x00\x02"s) + Function(0xD3, 0x08, "") +
             Function(0xD3, 0x16, "\x00\x00\x00\x03"s) + Function(0xD3, 0x08, "") +
             Function(0xD3, 0x16, "\x00\x00\x00\x07"s) + Function(0xD3, 0x08, ""),
         "<GeneratedTextBegin 1><GeneratedTextBegin 2><GeneratedTextBegin>"},
    });
}

// A command is known by its subgroup alone: 20 is written as 28, and 7 writes nothing. 48 collects
// text until 49 comes. For the comment, packet 1 only holds the number 2, and its text is read
// from that packet.
TEST(Wp6References, MergeCommandsCommentsAndHiddenText) {
    auto merge = [](int subgroup) { return Function(0xDE, subgroup, ""); };
    ExpectBodies({
        {"bare commands", merge(5) + merge(20) + merge(7), "<MergeCommand5><MergeCommand28>"},
        {"a command with its text", "a" + merge(48) + "field" + merge(49) + "b",
         "a<MergeCommandText48 field>b"},
        {"a close without its command", "a" + merge(61) + "b", "ab"},
        {"a command without its close", merge(122) + "rest", "<MergeCommandText122 rest>", {}, 12},
        {"a comment",
         "a" + Function(0xD4, 0x1D, "", {1}) + "b",
         "a<HiddenText Note " + "<BoldOn 500>"s + "bold<BoldOff>>b",
         {{0x0C, U16(0) + U16(2), 0},
          {0x0C, U16(0) + U32(0) + "Note\x80" + AttributeOn(12) + "bold" + AttributeOff(12), 0}}},
        {"hidden attributes",
         Function(0xD4, 0x10, "") + "h" + Function(0xD4, 0x11, "") + Function(0xD4, 0x42, "") +
             Function(0xD4, 0x43, ""),
         "<HiddenAttrOn>h<HiddenAttrOff><HiddenAttrOn><HiddenAttrOff>"},
    });
}

// Records that take the text after them close, as the table around them does, where the
// cell ends; their text comes behind the row's TableRow.
TEST(Wp6References, ReferencesInTableCells) {
    // Two columns, each 1200 units of 1/1200 inch wide. They come out as 1440 twips: 1584 to 3024
    // and, after a gap of 144, 3168 to 4608.
    const std::string table = Function(0xD4, 0x2A, std::string(4, '\0')) +
                              Function(0xD4, 0x2C, "\x00"s + U16(1200) + std::string(9, '\0')) +
                              Function(0xD4, 0x2C, "\x00"s + U16(1200) + std::string(9, '\0')) +
                              Function(0xD4, 0x2B, "");
    // Starting a row also opens its first cell, so the cell function is needed only from the
    // second cell on.
    const std::string row = Function(0xD0, 0x0B, "");
    const std::string cell = Function(0xD0, 0x0A, "");
    // The row's record comes before its cells but has a field for each of them, here 1111 twice.
    // The last case cannot share this prefix: its table ends in the first cell, which leaves 0000
    // for the second.
    const std::string prefix =
        "<ColumnDefinition 08,2,11,21,0,22,32,0,1584,3024,0,3168,4608,0><ColumnsBegin>"
        "<TableRow 2,0,0,1111,1111,0><TableCell 1,1,1,0,0,0,0>";
    // A cell or table end closes an open record without a warning, unlike the end of the text. The
    // End that follows in the next cell then finds nothing open and is dropped, leaving just "y".
    ExpectBodies({
        {"a reference in a cell",
         table + row + "x" + Begin(0x04, "r") + "7" + End() + cell + "y" + Function(0xD0, 0x11, ""),
         prefix + "x<CrossReference 00,0,r,7><ColumnBreak><TableCell 2,1,1,0,0,0,0>y<ColumnsEnd>"},
        {"a reference the cell ends",
         table + row + Begin(0x04, "r") + "7" + cell + "y" + End() + Function(0xD0, 0x11, ""),
         prefix + "<CrossReference 00,0,r,7><ColumnBreak><TableCell 2,1,1,0,0,0,0>y<ColumnsEnd>"},
        {"a merge command the table ends",
         table + row + Function(0xDE, 48, "") + "f" + Function(0xD0, 0x11, ""),
         "<ColumnDefinition 08,2,11,21,0,22,32,0,1584,3024,0,3168,4608,0><ColumnsBegin>"
         "<TableRow 2,0,0,1111,0000,0><TableCell 1,1,1,0,0,0,0><MergeCommandText48 f>"
         "<ColumnsEnd>"},
    });
}

// Included files: looked for only inside the document's directory, named as the document
// names them; SubdocumentInfo goes ahead of an included text, not of a picture.
TEST(Wp6References, IncludedFiles) {
    // Packet 1 is the file under test and the one the function names. The other two are reached
    // only when packet 1 leads to them, so a plain 0x0C packet gives a single file.
    auto include = [](int type, const std::string& data, int count = 2) {
        Document doc;
        doc.packets.push_back(Packet{type, data, 0});
        // This packet holds 3, the number of the grandchild's packet, and 1, that of the packet
        // leading here. Following the numbers without remembering the packets already written
        // would go round in a loop.
        doc.packets.push_back(
            Packet{0x0D, U16(2) + U16(3) + U16(1) + U16(0) + U16(0) + WideText("child.wpd"), 0});
        doc.packets.push_back(Packet{0x0C, WideText("grandchild.wpd"), 0});
        doc.text = Function(0xD4, 0x09, U16(count), {1});
        return doc;
    };
    wp6test::Setup setup;
    setup.dependents = true;
    // A file that cannot be found is no error: its record is written, and it is still listed among
    // the dependents.
    Converted missing = ConvertDocument(include(0x0C, WideText("missing.wpd")), setup);
    EXPECT_EQ(missing.result, 0);
    EXPECT_TRUE(missing.problems.empty()) << missing.problems.front();
    EXPECT_EQ(missing.body, "<SubdocumentInfo 2,480><IncludeFile missing.wpd,0>");
    // An entry is the name, a null byte, the kind and a line end. The null is added as a character
    // because inside a plain literal it would cut the string short.
    EXPECT_EQ(missing.dependents, "missing.wpd"s + '\0' + "text\r\n");

    // A packet listing itself and its own parent: each is written once, in order.
    Converted children = ConvertDocument(include(0x0D, U16(1) + U16(2) + U16(0) + WideText("a")));
    EXPECT_EQ(children.body,
              "<SubdocumentInfo 2,480><IncludeFile a,0><IncludeFile child.wpd,0>"
              "<IncludeFile grandchild.wpd,0>");

    // A picture beside the document; a DOS path is looked for by its base name.
    setup.files = {{"PIC.WMF", picfix::TinyWmf()}};
    Converted picture = ConvertDocument(include(0x0C, WideText("C:\\ART\\PIC.WMF")), setup);
    EXPECT_EQ(picture.body, "<PictureFile C:\\ART\\PIC.WMF,0>");
    // The entry keeps the full path as the document gives it, although the file was found as
    // PIC.WMF.
    EXPECT_EQ(picture.dependents, "C:\\ART\\PIC.WMF"s + '\0' + "graphic\r\n");
}

}  // namespace
