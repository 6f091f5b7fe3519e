// The text loop, the record dispatcher and the exception list.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "writer/dispatch.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

// The hex escape stops before z, which is no hex digit, so the input holds the single byte E9.
// Backslash and both braces gain a backslash each, while E9 reaches the RTF as it is, not as a \'
// escape.
TEST(RtfWriterText, RtfBytesAreEscapedAndOtherBytesPassUnchanged) {
    std::string input = Stream().Source().Text("{a\\b} \xE9z").bytes();
    rtfwtest::Converted out = Convert(input);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(Body(out.rtf), "\\pard \\{a\\\\b\\} \xE9z");
}

// The stream has no Source() record, so the bytes looked at to find one must be given back. If
// they were not, the body would lose its first letters.
TEST(RtfWriterText, AStreamWithoutItsFilterRecordIsReadFromItsFirstByte) {
    rtfwtest::Converted out = Convert(Stream().Text("plain").Par().bytes());
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(Body(out.rtf), "\\pard plain\\par \r\n");
}

TEST(RtfWriterText, ControlBytesAndBrokenRecordsAreDroppedAndMarkTheRun) {
    struct Case {
        const char* name;
        // The control byte case splits its literal because b is a hex digit: "\x01b" in one piece
        // would be a single escape.
        std::string input;
        std::string body;
    } cases[] = {
        {"control byte",
         Stream()
             .Source()
             .Text("a\x01"
                   "b")
             .bytes(),
         "\\pard ab"},
        {"ESC without GS",
         Stream()
             .Source()
             .Text("a\x1B"
                   "Xb")
             .bytes(),
         "\\pard ab"},
        {"code cut short",
         Stream()
             .Source()
             .Text("a\x1B\x1D"
                   "H")
             .bytes(),
         "\\pard a"},
    };
    for (const auto& c : cases) {
        rtfwtest::Converted out = Convert(c.input);
        // A result of 12 still comes with a finished document: the text around the bad bytes is
        // converted and only those bytes are lost. For ESC without GS the byte behind the ESC goes
        // too, so "a", ESC, "Xb" leaves "ab".
        EXPECT_EQ(out.result, 12) << c.name;
        EXPECT_EQ(Body(out.rtf), c.body) << c.name;
    }
}

// Two of the records are unknown here, WpCharacter and ReverseVideoOn. The second carries a BoldOn
// record and an "x" as its content, and neither may show up in the list or in the body.
TEST(RtfWriterText, UnknownRecordsGoToTheExceptionListOnce) {
    testfilter::TempDir dir;
    const std::string list = dir.File("except.lst");
    const std::string input = Stream()
                                  .Source()
                                  .Rec(FontTable, {"1", "3", "00", "0", "Arial", "00"})
                                  .Text("a")
                                  .Rec(WpCharacter, {"1", "2"})
                                  .Rec(DocumentSummary, {"Plan"})
                                  .Raw(ReverseVideoOn, Stream::Record(BoldOn) + "x")
                                  .Text("b")
                                  .bytes();
    // The run needs a directory that outlives it, because the list is read afterwards and names
    // the full path of out.rtf. Unknown records alone leave the result at 0.
    rtfwtest::Converted out = rtfwtest::ConvertIn(dir, input, "2", {"/PE=" + list});
    EXPECT_EQ(out.result, 0);
    // The font table, read at the start, and the quiet codes leave no line; each unknown
    // record one, with its nested records skipped.
    const std::string expected = std::string("PALVEX Exception List ") + '\0' + "\r\n" +
                                 "For file ==> " + '\0' + dir.File("out.rtf") + "\r\n\r\n" + "<" +
                                 pvx::CodeUnpack(WpCharacter) + ">\r\n" + "<" +
                                 pvx::CodeUnpack(ReverseVideoOn) + ">\r\n";
    // The list holds NUL bytes, so the expected text adds them as single characters; inside a
    // literal the conversion to std::string would stop at the first one.
    EXPECT_EQ(testfilter::ReadFile(list), expected);
    EXPECT_EQ(Body(out.rtf), "\\pard a{\\info {\\subject Plan}}b");
}

// With /PC an unknown record leaves its code between angle brackets, followed by a blank, at the
// place where it stood. Its parameters "1" and "2" do not appear.
TEST(RtfWriterText, MarksOfUnknownRecordsStandInTheText) {
    const std::string input = Stream()
                                  .Source()
                                  .Rec(FontTable, {"1", "3", "00", "0", "Arial", "00"})
                                  .Text("a")
                                  .Rec(WpCharacter, {"1", "2"})
                                  .Text("b")
                                  .bytes();
    rtfwtest::Converted out = Convert(input, "2", {"/PC"});
    EXPECT_EQ(Body(out.rtf), std::string("\\pard a<") + pvx::CodeUnpack(WpCharacter) + "> b");
    // A code whose letters are RTF's own bytes cannot open or close a group.
    std::string odd = Stream().Source().Text("a").bytes() + "\x1B\x1D{}\\\x1E" + "b";
    // The three code bytes are an opening brace, a closing brace and a backslash, and each must
    // come out escaped. Unescaped, they would change the group structure of the document.
    out = Convert(odd, "2", {"/PC"});
    EXPECT_EQ(Body(out.rtf), "\\pard a<\\{\\}\\\\> b");
}

TEST(RtfWriterText, PictureRecordsTakeTheirDataWhole) {
    // The picture's records, data included, become one group; the text goes on after it.
    const std::string input = Stream()
                                  .Source()
                                  .Text("a")
                                  .Rec(PictureHeader, {"1", "0", "0", "0", "1440", "720"})
                                  .Raw(PictureData,
                                       "0\x1F"
                                       "0A0B\x1F")
                                  .Text("b")
                                  .bytes();
    rtfwtest::Converted out = Convert(input);
    EXPECT_EQ(out.result, 0);
    // The header's 1440 and 720 serve both as picture size and as goal size, which gives a scale
    // of 100. The data's leading "0" field is not written, and the hex digits come out in lower
    // case.
    EXPECT_EQ(Body(out.rtf),
              "\\pard a{\\pict \\wmetafile8 \\picw1440 \\pich720 \\picwGoal1440 \\pichGoal720 "
              "\\picscalex100 \\picscaley100 0a0b}b");
}

// Comparing addresses finds duplicates: if two rows shared a code, the lookup could return only
// one of them and the check would fail for the other. Each code must also be known to FindCode.
TEST(RtfWriterText, EveryRowHasItsOwnCode) {
    auto rows = pvx::RtfRecordDispatch();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(pvx::FindDispatchRow(rows[i].code), &rows[i]) << pvx::CodeUnpack(rows[i].code);
        EXPECT_NE(pvx::FindCode(rows[i].code), nullptr) << pvx::CodeUnpack(rows[i].code);
    }
}

TEST(RtfWriterText, DeeplyNestedWrappersEndWithoutExhaustingTheStack) {
    std::string nested;
    // The head opens a record without ending it, so every repetition nests one level deeper.
    const std::string head = std::string("\x1B\x1D") + pvx::CodeUnpack(HiddenText);
    for (int i = 0; i < 100000; ++i)
        nested += head;
    // As many end bytes follow as heads were opened, so the records themselves are complete. The
    // run still reports 12, and the last byte shows that the document group was closed.
    nested += "x" + std::string(100000, '\x1E');
    rtfwtest::Converted out = Convert(Stream().Source().bytes() + nested);
    EXPECT_EQ(out.result, 12);
    EXPECT_EQ(out.rtf.back(), '}');
}

}  // namespace
