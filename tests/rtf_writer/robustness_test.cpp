// Streams that end anywhere and records with any parameters: the run ends normally and the
// document stays one balanced group.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Convert;
using rtfwtest::Stream;

// The records of pages, sections, columns, tables, frames, styles, sub-documents and
// fields, and a few that their text holds.
constexpr int kCodes[] = {
    HardPageBreak,
    SoftPageBreak,
    PageNumber,
    PageCount,
    LineSpacing,
    LineHeight,
    LinesPerInch,
    PageLength,
    PageWidth,
    TopMargin,
    BottomMargin,
    LeftRightMargins,
    PageNumberStart,
    PageNumberStyle,
    HeaderDistance,
    FooterDistance,
    HeaderMargin,
    FooterMargin,
    ColumnDefinition,
    ColumnsBegin,
    ColumnsEnd,
    ColumnsEndAlt,
    ColumnBreak,
    TableRowEnd,
    SoftColumnBreak,
    TableRow,
    TableCell,
    LineNumbering,
    Gutter,
    FrameBegin,
    FrameEnd,
    HeaderBegin,
    FooterBegin,
    HeaderFooterEnd,
    FootnoteBegin,
    FootnoteBeginAlt,
    FootnoteEnd,
    FootnoteEndAlt,
    PageNumberPosition,
    DocumentSummary,
    NamedFormatBegin,
    NamedFormatDefinition,
    NamedFormatCodesEnd,
    NamedFormatEnd,
    DateTime,
    IndexEntry,
    MarkedTextBegin,
    MarkedTextEnd,
    DataTableRow,
    DataTableCell,
    DataTableRowEnd,
    ReferenceField,
    IncludeFile,
    CrossReference,
    TableCalculation,
    HardReturn,
    SoftReturn,
    BoldOn,
    BoldOff,
    HiddenText,
    AdvanceToNextStop,
    Indent,
    FirstLineIndent,
    ExtendedCharacter,
    CodePageCharacter,
    FontChange,
    SuperscriptOn,
    SuperscriptOff,
};

// Draws one parameter from values that strain the parsing: numbers at the edges of 8 and 16 bits,
// hexadecimal digits, a negative number, an empty field, a letter, and "{\}", whose braces and
// backslash have a meaning in RTF and must not reach the document bare.
std::string Param(std::mt19937& random) {
    static const char* const kValues[] = {"0",  "1",    "2",  "3",   "4",    "5",   "8",
                                          "10", "16",   "31", "40",  "64",   "127", "128",
                                          "FF", "1111", "08", "10",  "1440", "-1",  "65535",
                                          "",   "{\\}", "x",  "240", "20",   "2880"};
    return kValues[random() % std::size(kValues)];
}

// Puts 5 to 64 pieces behind a source record. About one in four is text; the others are records
// with 0 to 23 parameters, whatever their code expects. All choices come from the one generator,
// so an added or moved draw changes the streams that follow it even with the same seed.
std::string RandomStream(std::mt19937& random) {
    Stream s;
    s.Source();
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
        if (random() % 4 == 0) {
            // The braces in the second text would open and close an RTF group if they were not
            // escaped.
            s.Text(random() % 2 == 0 ? "word " : "{x}");
            continue;
        }
        const int code = kCodes[random() % std::size(kCodes)];
        std::string body;
        const int params = static_cast<int>(random() % 24);
        for (int p = 0; p < params; ++p) {
            // Now and then a record nested in a parameter.
            if (random() % 12 == 0) body += Stream::Record(kCodes[random() % std::size(kCodes)]);
            body += Param(random) + "\x1F";
        }
        // Raw is needed because the body already holds its separators and any nested records.
        s.Raw(code, body);
    }
    // The cut below takes between none and half of the bytes, so 1000 bytes keep at least 500. The
    // 1 added to the divisor keeps it above zero and makes the full half possible.
    std::string bytes = s.bytes();
    // Half the streams end inside a record or a parameter.
    if (random() % 2 == 0) bytes.resize(bytes.size() - random() % (bytes.size() / 2 + 1));
    return bytes;
}

TEST(RtfWriterRobustness, RandomStreamsEndNormallyInOneBalancedGroup) {
    // The C++ standard fixes what mt19937 yields, so this seed gives the same 400 streams in every
    // run. A stream depends on all draws before it, so a failing one comes back only by running
    // the loop from the start.
    std::mt19937 random(20240611);
    static const char* const kVersions[] = {"2", "1", "0", "2m", "1p"};
    for (int i = 0; i < 400; ++i) {
        const std::string stream = RandomStream(random);
        // The five versions take turns, which gives each of them 80 streams.
        const std::string version = kVersions[i % std::size(kVersions)];
        rtfwtest::Converted out = Convert(stream, version);
        // Damaged streams may end in 12 as well as in 0. The assertions stop at the first failure,
        // and i in the message tells which stream it was.
        ASSERT_TRUE(out.result == 0 || out.result == 12) << i << ": result " << out.result;
        // With position 0 rfind looks at the very start only, so nothing may stand before the
        // opening group.
        ASSERT_EQ(out.rtf.rfind("{\\rtf1\\", 0), 0u) << i;
        ASSERT_TRUE(rtfwtest::Balanced(out.rtf)) << i << ":\n" << out.rtf;
    }
}

// These streams announce more than they hold, such as 127 columns without an edge, 65535 cells for
// a table of one column, or a header without its end. A number read from the stream must not drive
// a loop beyond what is there.
TEST(RtfWriterRobustness, CountsFromTheStreamBoundNoLoop) {
    struct Case {
        const char* name;
        Stream in;
    } cases[] = {
        {"a table of 127 columns without their edges",
         Stream().Rec(ColumnDefinition, {"08", "127"}).Rec(ColumnsBegin).Text("x")},
        {"a row of 65535 cells",
         Stream().Rec(ColumnDefinition, {"08", "1", "13", "20", "0"}).Rec(TableRow, {"65535"})},
        {"text columns of 127 columns",
         Stream().Rec(ColumnDefinition, {"10", "127"}).Rec(ColumnsBegin).Rec(TableRowEnd)},
        {"a page width beyond any page",
         Stream().Rec(LeftRightMargins, {"0", "0", "10", "65535", "1440", "65535"}).Text("x")},
        {"a date picture that never ends", Stream().Raw(DateTime, std::string(2000, '3'))},
        {"a header end that never comes", Stream().Rec(HeaderBegin, {"04"}).Text("h")},
        {"a frame that never ends inside a line",
         Stream().Text("a").Rec(FrameBegin, {"00"}).Text("f")},
        {"an index entry of zeros", Stream().Raw(IndexEntry, std::string(3000, '\x1F'))},
    };
    for (const auto& c : cases) {
        rtfwtest::Converted out = Convert(Stream().Source().bytes() + c.in.bytes());
        // The checks do not stop the test, so one failing case leaves the others to run.
        EXPECT_TRUE(out.result == 0 || out.result == 12) << c.name;
        EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << c.name << ":\n" << out.rtf;
    }
}

}  // namespace
