// Damaged and crafted streams: every run of the writer ends with a result, in bounded time,
// and what it writes is a document the reader reads to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using tnywtest::Begin;
using tnywtest::ReadBack;
using tnywtest::Stream;
using tnywtest::Write;

// The results a damaged stream may end with: 0 for a complete run, 5 for a stream that stops
// inside something still open, and 12 for content beyond what a document holds. Anything else
// counts as a failure.
bool Acceptable(int result) {
    return result == 0 || result == 5 || result == 12;
}

// The writer ends well, and the reader takes its document whole: never "not this format".
void ExpectReadable(const std::string& stream, const std::string& what) {
    tnywtest::Written w = Write(stream);
    // A fatal check leaves only this function, so a document from a failed run is not handed to
    // the reader, while the caller's loop goes on with its next stream.
    ASSERT_TRUE(Acceptable(w.result)) << what << ": " << w.result;
    for (const std::string& problem : tnywtest::FormatProblems(w.document))
        ADD_FAILURE() << what << ": " << problem;
    tnytest::Converted back = ReadBack(w);
    // The reader is held to the same three results, since a document made from a damaged stream
    // may itself be cut down. The message carries the document, which for random input is the
    // quickest way to the cause.
    EXPECT_TRUE(Acceptable(back.result))
        << what << ": the reader ended with " << back.result << "\n"
        << w.document;
    if (!back.problems.empty()) ADD_FAILURE() << what << ": " << back.problems.front();
}

// Every code the writer handles or toggles, and some it does not know.
const std::vector<int>& Codes() {
    // Built once, on the first call. The generator picks by position in this list, so adding,
    // removing or moving an entry changes the random streams that a given seed produces.
    static const std::vector<int> codes = {c::HardReturn,
                                           c::SoftReturn,
                                           c::SoftHyphen,
                                           c::LineBreak,
                                           c::NamedFormatDefinition,
                                           c::NamedFormatBegin,
                                           c::NamedFormatEnd,
                                           c::NamedFormatCodesEnd,
                                           c::NamedFormatOffCodes,
                                           c::FootnoteBegin,
                                           c::FootnoteEnd,
                                           c::HiddenText,
                                           c::StrikeoutOn,
                                           c::StrikeoutOff,
                                           c::Indent,
                                           c::MarginRelease,
                                           c::DoubleIndent,
                                           c::RightIndent,
                                           c::FirstLineIndent,
                                           c::FontTable,
                                           c::FontChange,
                                           c::LineSpacing,
                                           c::LineHeight,
                                           c::ColorOn,
                                           c::ColorOff,
                                           c::TabStopScale,
                                           c::TabStopTable,
                                           c::AdvanceToNextStop,
                                           c::DecimalTab,
                                           c::UnderlineMode,
                                           c::FlushRightBegin,
                                           c::HeaderFooterEnd,
                                           c::FooterBegin,
                                           c::HeaderBegin,
                                           c::LeftRightMargins,
                                           c::PageLength,
                                           c::HardPageBreak,
                                           c::DateTime,
                                           c::CenterBegin,
                                           c::JustifyLeft,
                                           c::JustifyRight,
                                           c::JustifyCenter,
                                           c::JustifyFull,
                                           c::CenterEnd,
                                           c::ColumnDefinition,
                                           c::ColumnsBegin,
                                           c::ColumnsEnd,
                                           c::ControlCharacter,
                                           c::ExtendedCharacter,
                                           c::CodePageCharacter,
                                           c::ColumnBreak,
                                           c::FrameBegin,
                                           c::FrameEnd,
                                           c::TableCell,
                                           c::TableRow,
                                           c::PictureHeader,
                                           c::PictureData,
                                           c::RedlineOn,
                                           c::RedlineOff,
                                           c::DeletedText,
                                           c::HardSpace,
                                           c::PageNumber,
                                           c::MarkedTextBegin,
                                           c::MarkedTextEnd,
                                           c::CrossReference,
                                           c::DocumentSummary,
                                           c::LineNumbering,
                                           c::HardHyphen,
                                           c::GeneratedTextBegin,
                                           c::GeneratedTextEnd,
                                           c::BoldOn,
                                           c::BoldOff,
                                           c::UnderlineOn,
                                           c::UnderlineOff,
                                           c::SpaceBefore,
                                           c::SpaceAfter,
                                           pvx::CodePack("XYZ"),
                                           pvx::CodePack("QQ1")};
    return codes;
}

// Makes streams from a valid opening followed by random text, stray escapes and records. All
// choices draw on one engine, so a seed fixes the whole sequence of streams, in the order they are
// asked for. The standard leaves the distribution's method open, so another library may give other
// streams for the same seed.
class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // The opening is kept intact, so that the damage falls on the handling of the content and a
    // stream is not turned away at its start.
    std::string StreamOf(int items) {
        std::string s = Begin().bytes();
        for (int i = 0; i < items; ++i)
            s += Item(0);
        return s;
    }

  private:
    // Gives 0 to n - 1, both included. n must be at least 1, as the distribution needs a range
    // that is not empty.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string Text() {
        // Characters with a meaning in the written document are mixed with the stream's own
        // separators, control characters and bytes above 127. A separator inside a parameter ends
        // it, or its record, early. The digits stand in a literal of their own because the escape
        // before them would take them as hex digits.
        static const std::string alphabet =
            "ab <>@[]\"#,;:~-+*/\\\r\n\t\x1e\x1f\xe9\x95\x01"
            "0123456789";
        std::string t;
        // The length is drawn once, from 0 to 11, so empty texts occur too.
        for (int n = Pick(12); n > 0; --n)
            t += alphabet[static_cast<size_t>(Pick(static_cast<int>(alphabet.size())))];
        return t;
    }

    // Parameters are chosen without regard to the record they go into, so numbers turn up where
    // names belong and the other way round. Text has two chances in eight, as the default takes
    // both 6 and 7.
    std::string Param(int depth) {
        switch (Pick(8)) {
            case 0:
                return std::to_string(Pick(3000));
            case 1:
                // Gives "10" or "20", a digit followed by 0.
                return std::to_string(Pick(2) == 0 ? 1 : 2) + "0";
            case 2:
                return "-" + std::to_string(Pick(100));
            case 3:
                // The largest value of eight hex digits, which does not fit a signed 32-bit
                // number.
                return "FFFFFFFF";
            case 4:
                // Nesting stops here: a record at depth 0 may hold one at depth 1 and that one a
                // record at depth 2, whose parameters get "x" instead. So at most three records
                // stand inside each other, and the recursion is sure to end.
                return depth < 2 ? Record(depth + 1) : "x";
            case 5:
                return "";
            default:
                return Text();
        }
    }

    // Writes the two lead characters, three code letters, the parameters with a separator after
    // each, and the end character.
    std::string Record(int depth) {
        std::string r;
        r += static_cast<char>(pvx::kEsc);
        r += static_cast<char>(pvx::kGs);
        const int code = Codes()[static_cast<size_t>(Pick(static_cast<int>(Codes().size())))];
        for (int i = 0; i < 3; ++i)
            r += pvx::CodeLetter(code, i);
        // From 0 to 6 parameters, whatever number the code expects, so handlers meet both missing
        // and surplus ones.
        for (int n = Pick(7); n > 0; --n)
            r += Param(depth) + static_cast<char>(pvx::kUs);
        // One record in ten stays open, so that whatever follows it in the stream runs on as part
        // of it.
        if (Pick(10) != 0) r += static_cast<char>(pvx::kRs);
        return r;
    }

    // Out of six chances, two give text, one a lone escape and three a record.
    std::string Item(int depth) {
        switch (Pick(6)) {
            case 0:
            case 1:
                return Text();
            case 2:
                return std::string(1, static_cast<char>(pvx::kEsc));  // no record after it
            default:
                return Record(depth);
        }
    }

    // Each pick moves this state on, so one additional pick anywhere changes everything generated
    // after it.
    std::mt19937 rng_;
};

TEST(TarnlyWriterRobustness, RandomStreamsGiveDocumentsTheReaderReads) {
    // The seed is fixed, so that a failure comes back on the next run.
    Generator g(33);
    // The bound is the processor time the runs take, which a busy machine does not stretch
    // as it does the clock's.
    const std::clock_t start = std::clock();
    // All rounds share one generator, so a failing round can be repeated only by generating the
    // streams before it as well.
    for (int round = 0; round < 250; ++round)
        ExpectReadable(g.StreamOf(60), "round " + std::to_string(round));
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    // For 250 rounds this allows 0.24 seconds each on average, for writing, checking the format
    // and reading back.
    EXPECT_LT(seconds, 60.0);
}

TEST(TarnlyWriterRobustness, EveryCutOfAStreamEndsWell) {
    const std::string note = Stream::Record(c::FootnoteBegin, {"00", "00", "01"});
    const std::string header = Stream::Record(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"});
    // The stream is short but opens and closes many kinds of content: a format definition, a
    // header, a named format, marked text, deleted text and a note. Cuts therefore fall inside
    // each of them. Only the first piece comes from Begin, because the opening may stand just
    // once.
    const std::string stream =
        Begin()
            .Rec(c::DocumentSummary, {"Subject", "Author"})
            .Rec(c::FontTable, {"1", "3", "00", "0", "Arial", "0"})
            .bytes() +
        Stream::Record(c::NamedFormatDefinition, {"Quote", "1"}) + header +
        Stream().Text("Head").Rec(c::HeaderFooterEnd, {"2", "04", "0"}).bytes() +
        Stream()
            .Rec(c::NamedFormatBegin, {"Quote", "1"})
            .Rec(c::NamedFormatCodesEnd)
            .Text("a<b>@c")
            .Rec(c::BoldOn)
            .Text("bold")
            .Rec(c::MarkedTextBegin, {"02"})
            .Text("entry")
            .Rec(c::MarkedTextEnd, {"02"})
            .Raw(c::DeletedText, "gone\x1f")
            .bytes() +
        note + Stream().Text("note").Rec(c::FootnoteEnd).Par().bytes();
    // Runs from the empty stream to the whole one, both included. Each length costs a full write
    // and read, so the time grows faster than the stream's length.
    for (size_t n = 0; n <= stream.size(); ++n)
        ExpectReadable(stream.substr(0, n), "cut at " + std::to_string(n));
}

TEST(TarnlyWriterRobustness, DeepNestingAndLargeCountsStayBounded) {
    std::string nested_names = Begin().bytes();
    std::string close;
    for (int i = 0; i < 100000; ++i) {
        // Each round opens a record inside the name of the one before it and adds one closing
        // pair. In the end "deep" stands inside 100000 records and "after" outside them all. Code
        // that used a stack frame for each level would risk running out of stack.
        nested_names += "\x1b\x1dSTY";
        close += "\x1f\x1e";
    }
    nested_names += "deep" + close + "after";

    std::string headers = Begin().bytes();
    // Each header begins while the ones before it are still open, as no end record ever comes.
    for (int i = 0; i < 10000; ++i)
        headers += Stream::Record(c::HeaderBegin, {"00"}) + "h";
    headers += Stream().Text("body").Par().bytes();

    // The record announces 100000 stops, but only 3000 follow, so a loop must stop where the data
    // does and not trust the count. The literal is split before the count because the escape would
    // otherwise take its digits.
    std::string many_stops = Begin().Text("a").Par().bytes() +
                             "\x1b\x1dRUL00\x1f"
                             "100000\x1f";
    for (int i = 0; i < 3000; ++i)
        many_stops += std::to_string(i * 10) + "\x1f";
    many_stops += "\x1e" + Stream().Text("b").Par().bytes();

    // Most cases put a huge number before very little data, so memory or time spent by the
    // announced number would show at once. The last one, 1000000000000, does not even fit 32 bits.
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"style names nested in names", nested_names},
        {"ten thousand headers never closed", headers},
        {"a ruler of more stops than it gives",
         Begin().Rec(c::TabStopScale, {"00", "1000000000", "720"}).Text("x").Par().bytes()},
        {"a ruler of 3000 stops in the text", many_stops},
        {"a font table of a billion fonts",
         Begin().Rec(c::FontTable, {"1000000000", "3", "00", "0", "Arial", "0"}).Text("x").bytes()},
        {"characters of a billion parameters",
         Begin().Rec(c::ExtendedCharacter, {"82", "-", "", "1000000000000"}).bytes()},
    };
    for (const auto& k : cases) {
        // A steady clock is not moved by changes of the system time. It measures elapsed time, so
        // a loaded machine counts against the 20 seconds, which each case has for itself.
        const auto start = std::chrono::steady_clock::now();
        ExpectReadable(k.stream, k.what);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20.0) << k.what;
    }
    // The ruler tag of 3000 stops keeps to what a reader takes of a tag.
    tnywtest::Written w = Write(many_stops);
    // The position is checked before use, since the subtraction below means nothing without a
    // start.
    const size_t ruler = w.body.find("<:R1,");
    ASSERT_NE(ruler, std::string::npos);
    // The 3000 values take more than 13000 characters in the stream, so the tag can stay under 300
    // only if most stops are left out. A tag without its closing mark fails too, as the missing
    // position is a huge number.
    EXPECT_LT(w.body.find('>', ruler) - ruler, 300u);
}

}  // namespace
