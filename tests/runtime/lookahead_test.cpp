// The paragraph look-ahead: what it adds up, what it drops, and that it gives every other
// byte back in order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "stream_fixture.h"
#include "test_filter.h"

namespace {

using layoutfixture::Rec;
namespace codes = pvx::codes;

// Selects which of the four scan functions a test calls. Until is the only one that takes a stop
// mode.
enum class Entry { Plain, Exact, NoTabs, Until };

struct Indents {
    // No case expects -7, so a value that the scan forgot to write stands out instead of passing
    // as a 0.
    int32_t first = -7;
    int32_t left = -7;
    int32_t right = -7;
    int result = -7;
};

// Gives the four functions one signature, so that the case tables can name the function as data.
// For the entries other than Until the stop mode is dropped.
int Call(Entry entry, int32_t edge, Indents& out, int code, int stop_mode = 0) {
    switch (entry) {
        case Entry::Plain:
            return pvx::ScanParagraphFormat(edge, &out.first, &out.left, &out.right, code);
        case Entry::Exact:
            return pvx::ScanParagraphFormatExact(edge, &out.first, &out.left, &out.right, code);
        case Entry::NoTabs:
            return pvx::ScanParagraphFormatNoTabs(edge, &out.first, &out.left, &out.right, code);
        case Entry::Until:
            return pvx::ScanParagraphFormatUntil(edge, &out.first, &out.left, &out.right, code,
                                                 stop_mode);
    }
    return -1;
}

struct Scanned {
    Indents indents;
    std::string rest;  // the input as the caller reads it after the scan
};

// Scans input from its start; with take_code the caller has read the first record's code and
// passes it, as a "to" side does at an indent record.
Scanned Scan(const std::string& input, Entry entry, bool take_code = false, int32_t edge = 0,
             int stop_mode = 0) {
    Scanned s;
    s.rest = streamfixture::WithStreams(input, [&] {
                 // CodeRead consumes the record up to and including its code letters, so the scan
                 // starts at the first parameter. With code 0 nothing has been read and the scan
                 // meets the record itself.
                 int code = take_code ? pvx::CodeRead() : 0;
                 // The body runs first, and only then does the fixture read the stream to its end.
                 // What it collects as rest is therefore what the scan gave back followed by what
                 // it never reached.
                 s.indents.result = Call(entry, edge, s.indents, code, stop_mode);
             }).rest;
    return s;
}

// A record whose last parameter stands directly before RS, without its US.
std::string RecOpenEnd(int code, const std::vector<std::string>& params, const std::string& last) {
    std::string r = Rec(code, params);
    // Rec ends with RS, so inserting one place before the end puts the text between the last US
    // and RS.
    r.insert(r.size() - 1, last);
    return r;
}

// The order is old column, new column, old twips, new twips. The scan picks the column pair or the
// twip pair depending on the entry called.
std::string Indent(int old_col, int new_col, int old_tw, int new_tw) {
    return Rec(codes::Indent, {std::to_string(old_col), std::to_string(new_col),
                               std::to_string(old_tw), std::to_string(new_tw)});
}

// Four columns or 576 twips, which is 144 twips a column. The expected numbers in the tests below
// rest on that ratio.
const std::string kFirstLine = Rec(codes::FirstLineIndent, {"0", "4", "0", "576"});

// A covered value of "1" marks a tab that the scan may drop under a hanging indent; with "0" the
// tab stays.
std::string Tab(const char* covered) {
    return Rec(codes::AdvanceToNextStop, {covered});
}

TEST(ScanParagraphFormat, CalledAtAnIndentRecordItGivesBackItsParametersAndAllElse) {
    // The literals are split because a hex escape takes in every hex digit after it: written in
    // one piece, \x1F followed by 4 would be read as a single escape.
    const std::string params_on = std::string("0\x1F") + "4\x1F" + "0\x1F" + "576\x1F\x1E";
    const std::string after = "text" + Rec(codes::HardReturn) + "more";
    // The caller has already read the code, so the parameters must come back first and the letters
    // must not.
    Scanned s = Scan(Indent(0, 4, 0, 576) + after, Entry::Exact, true);
    EXPECT_EQ(s.indents.result, 0);
    EXPECT_EQ(s.indents.first, 576);
    EXPECT_EQ(s.indents.left, 576);
    EXPECT_EQ(s.indents.right, 0);
    EXPECT_EQ(s.rest, params_on + after);
}

TEST(ScanParagraphFormat, AddsUpTheIndentRecordsOfTheFirstLine) {
    const std::string style_begin = Rec(codes::NamedFormatBegin, {"Body", "3"});
    const std::string style_end = Rec(codes::NamedFormatCodesEnd);
    // Where two steps overlap, the second counts from where the first ended: 0 to 576 and then 288
    // to 1152 gives 1152, not 576 + 864. A margin release takes its 144 off the first line only,
    // so 576 becomes 432 while left stays at 576.
    struct Case {
        const char* name;
        std::string input;
        Entry entry;
        // Positions are measured from this left edge, so a step from 0 to 1440 with the edge at
        // 720 counts as 720. The first line indent row subtracts it from both values: 1440 becomes
        // left 720, and 720 becomes first 0.
        int32_t edge;
        int stop_mode;
        // In twips for Exact and Until, in columns for Plain. A right indent whose twip value is 0
        // falls back to its columns even under Exact: 5 columns of 144 make 720.
        int32_t first, left, right;
    } cases[] = {
        {"columns without the exact switch", Indent(0, 4, 0, 576) + "x", Entry::Plain, 0, 0, 4, 4,
         0},
        {"a last 0 before RS is missing: columns are used",
         RecOpenEnd(codes::Indent, {"0", "4", "0"}, "0") + "x", Entry::Exact, 0, 0, 576, 576, 0},
        {"steps continue from the previous end",
         Indent(0, 4, 0, 576) + Indent(2, 8, 288, 1152) + "x", Entry::Exact, 0, 0, 1152, 1152, 0},
        {"the left edge cuts a step", Indent(0, 10, 0, 1440) + "x", Entry::Exact, 720, 0, 720, 720,
         0},
        {"after the line end: left only, then the text ends it",
         Indent(0, 4, 0, 576) + "ab" + Rec(codes::SoftReturn) + Indent(4, 8, 576, 1152) + "cd" +
             Indent(8, 9, 1152, 1296),
         Entry::Exact, 0, 0, 576, 1152, 0},
        {"the second line end ends it",
         Rec(codes::LineBreak) + Rec(codes::SoftReturn) + Indent(0, 4, 0, 576), Entry::Exact, 0, 0,
         0, 0, 0},
        {"a hard return ends it",
         Indent(0, 4, 0, 576) + Rec(codes::HardReturn) + Indent(4, 8, 576, 1152), Entry::Exact, 0,
         0, 576, 576, 0},
        {"a style's codes do not count in stop mode 2",
         style_begin + Indent(0, 4, 0, 576) + style_end + "x", Entry::Until, 0, 2, 0, 0, 0},
        {"after the style's codes they count", style_begin + style_end + Indent(0, 4, 0, 576) + "x",
         Entry::Until, 0, 2, 576, 576, 0},
        {"without the stop mode a style's codes count",
         style_begin + Indent(0, 4, 0, 576) + style_end + "x", Entry::Exact, 0, 0, 576, 576, 0},
        {"a stop record ends it inside a style too",
         style_begin + Rec(codes::HardReturn) + Indent(0, 4, 0, 576), Entry::Until, 0, 2, 0, 0, 0},
        {"double indent", Rec(codes::DoubleIndent, {"0", "2", "360"}) + "x", Entry::Exact, 0, 0,
         360, 360, 360},
        {"double indent in columns", Rec(codes::DoubleIndent, {"0", "2", "360"}) + "x",
         Entry::Plain, 0, 0, 2, 2, 2},
        {"margin release", Indent(0, 4, 0, 576) + Rec(codes::MarginRelease, {"1", "144"}) + "x",
         Entry::Exact, 0, 0, 432, 576, 0},
        {"first line indent", Rec(codes::FirstLineIndent, {"0", "0", "1440", "720"}) + "x",
         Entry::Exact, 720, 0, 0, 720, 0},
        {"indents after a first line indent do not count",
         kFirstLine + Indent(4, 8, 576, 1152) + Rec(codes::MarginRelease, {"1", "144"}) + "x",
         Entry::Exact, 0, 0, 576, 0, 0},
        {"right indent in twips", Rec(codes::RightIndent, {"5", "700"}) + "x", Entry::Exact, 0, 0,
         0, 0, 700},
        {"right indent in columns", Rec(codes::RightIndent, {"5", "0"}) + "x", Entry::Exact, 0, 0,
         0, 0, 720},
        {"indent reset",
         Indent(0, 4, 0, 576) + Rec(codes::IndentReset) + Indent(0, 2, 0, 288) + "x", Entry::Exact,
         0, 0, 288, 288, 0},
        {"nothing but text", "plain text", Entry::Exact, 0, 0, 0, 0, 0},
        {"the end of the input", Indent(0, 4, 0, 576), Entry::Exact, 0, 0, 576, 576, 0},
    };
    for (const Case& c : cases) {
        Scanned s = Scan(c.input, c.entry, false, c.edge, c.stop_mode);
        EXPECT_EQ(s.indents.first, c.first) << c.name;
        EXPECT_EQ(s.indents.left, c.left) << c.name;
        EXPECT_EQ(s.indents.right, c.right) << c.name;
        // No row has blanks or a covered tab after a first line indent, so nothing may be dropped
        // and the whole input must come back, including the records that were counted.
        EXPECT_EQ(s.rest, c.input) << c.name;
    }
}

// A first line indent of 576 twips stands for four blanks at 144 twips each, so up to four leading
// blanks go and a fifth stays. A covered tab takes the place of the blanks: when it is dropped,
// those after it are kept.
TEST(ScanParagraphFormat, DropsOnlyTheBlanksAndTheTabOfAHangingIndent) {
    struct Case {
        const char* name;
        std::string input;
        Entry entry;
        // Spelled out in each row, because here the output may be shorter than the input.
        std::string rest;
    } cases[] = {
        {"four blanks go", kFirstLine + "    text", Entry::Exact, kFirstLine + "text"},
        {"a fifth blank stays", kFirstLine + "     text", Entry::Exact, kFirstLine + " text"},
        {"blanks after text stay", kFirstLine + "a    b", Entry::Exact, kFirstLine + "a    b"},
        {"a covered tab goes and the blanks stay", kFirstLine + Tab("1") + "    text", Entry::Exact,
         kFirstLine + "    text"},
        {"an uncovered tab stays", kFirstLine + Tab("0") + "x", Entry::Exact,
         kFirstLine + Tab("0") + "x"},
        {"a tab without a hanging indent stays", Tab("1") + "  x", Entry::Exact, Tab("1") + "  x"},
        {"the no-tabs switch keeps both", kFirstLine + Tab("1") + "    x", Entry::NoTabs,
         kFirstLine + Tab("1") + "    x"},
        {"in columns one blank a column", Rec(codes::FirstLineIndent, {"0", "2"}) + "   x",
         Entry::Plain, Rec(codes::FirstLineIndent, {"0", "2"}) + " x"},
    };
    for (const Case& c : cases) {
        Scanned s = Scan(c.input, c.entry);
        EXPECT_EQ(s.rest, c.rest) << c.name;
    }
    // Dropping the blanks must not change the reported indents: the first line still starts at 576
    // and the left edge stays at 0.
    Scanned s = Scan(kFirstLine + "    text", Entry::Exact);
    EXPECT_EQ(s.indents.left, 0);
    EXPECT_EQ(s.indents.first, 576);
}

TEST(ScanParagraphFormat, ALongFirstLineComesBackWhole) {
    // 5000 letters are more than the 4096-byte stream buffer, and the scan has to read past them
    // to reach the second indent. All of it must be held and given back.
    const std::string input = Indent(0, 4, 0, 576) + std::string(5000, 'w') +
                              Indent(4, 8, 576, 1152) + Rec(codes::HardReturn) + "next";
    testfilter::TempDir dir;
    Indents out;
    // The queue holding the line may outgrow its memory block and spill to a file, so this run
    // needs an intermediate in a real directory.
    std::string rest = layoutfixture::WithStreamsIn(dir, input, [&] {
                           out.result = Call(Entry::Exact, 0, out, 0);
                       }).rest;
    EXPECT_EQ(out.result, 0);
    // The second indent comes after text on the line, so it moves left on to 1152 and no longer
    // counts for the first line.
    EXPECT_EQ(out.first, 576);
    EXPECT_EQ(out.left, 1152);
    EXPECT_EQ(rest, input);
}

TEST(ScanParagraphFormat, WithoutAQueueTheInputIsUntouched) {
    Indents out;
    const std::string input = Indent(0, 4, 0, 576) + "x";
    std::string rest = streamfixture::WithStreams(input, [&] {
                           std::vector<int> held;
                           // Takes queues until none is left, so that the scan can't get the one
                           // it needs to hold what it reads.
                           for (int q; (q = pvx::QueueNew(16)) != -1;)
                               held.push_back(q);
                           out.result = Call(Entry::Exact, 0, out, 0);
                           for (int q : held)
                               pvx::QueueFree(q);
                       }).rest;
    // The scan must fail before it reads a byte, since without a queue it could not give anything
    // back. The three outputs are still set to 0 and do not keep their starting -7.
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.first, 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 0);
    EXPECT_EQ(rest, input);
}

TEST(ParamDecReadQueued, ReadsLikeTheScanNeedsAndQueuesWhatItTook) {
    struct Case {
        const char* name;
        std::string input;
        // One read is made for each entry, so the length of this list also sets how often the
        // function is called.
        std::vector<int> values;
        // In each row, queued followed by rest makes up the input again: a byte taken from the
        // stream must be in the queue, even when the value counts as missing.
        std::string queued;
        std::string rest;
    } cases[] = {
        {"values and a 0",
         "12\x1F"
         "0\x1F"
         "-3\x1F",
         {12, 0, 3},
         "12\x1F"
         "0\x1F"
         "-3\x1F",
         ""},
        {"missing at RS, nothing consumed", "7\x1F\x1E", {7, -1, -1}, "7\x1F", "\x1E"},
        {"a last 0 before RS", "0\x1E", {-1}, "0", "\x1E"},
        {"a nested record ends it", "5\x1B\x1DUCS", {5, -1}, "5", "\x1B\x1DUCS"},
        {"digits past the range", "99999999999999\x1F", {2147483647}, "99999999999999\x1F", ""},
    };
    for (const Case& c : cases) {
        std::vector<int> values;
        std::string queued;
        std::string rest = streamfixture::WithStreams(c.input, [&] {
                               int q = pvx::QueueNew(64);
                               for (size_t i = 0; i < c.values.size(); ++i) {
                                   // -1 means that no value ended by US was found. The digits of
                                   // "0" before RS are queued all the same, while RS or a nested
                                   // record stays in the stream. A minus sign is queued but not
                                   // applied, so -3 reads as 3, and too many digits stop at
                                   // 2147483647.
                                   values.push_back(pvx::ParamDecReadQueued(q));
                               }
                               // QueueGet returns -1 once the queue is empty, so this also proves
                               // that nothing beyond the expected bytes was queued.
                               for (int b; (b = pvx::QueueGet(q)) != -1;)
                                   queued += char(b);
                               pvx::QueueFree(q);
                           }).rest;
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(queued, c.queued) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

// Random record streams, well formed or not: with nothing to drop, the look-ahead gives the
// input back byte for byte, however long its first line.
std::string RandomStream(std::mt19937& rng, bool with_first_line_indents, bool one_line) {
    std::vector<int> codes_used = {codes::Indent,
                                   codes::DoubleIndent,
                                   codes::MarginRelease,
                                   codes::RightIndent,
                                   codes::IndentReset,
                                   codes::AdvanceToNextStop,
                                   codes::NamedFormatBegin,
                                   codes::NamedFormatCodesEnd,
                                   codes::ExtendedCharacter,
                                   codes::BoldOn};
    // After a first line indent the scan may drop blanks and covered tabs, which would break the
    // byte-for-byte comparison. The caller therefore allows this code only together with NoTabs.
    if (with_first_line_indents) codes_used.push_back(codes::FirstLineIndent);
    // Without these codes no generated record ends the line, so the scan can run on through a long
    // input.
    if (!one_line) {
        for (int code :
             {codes::SoftReturn, codes::LineBreak, codes::HardReturn, codes::ColumnBreak}) {
            codes_used.push_back(code);
        }
    }
    // Covers an empty value, a plain 0, a digit repeated up to 14 times, which can exceed 32 bits,
    // and ordinary numbers below 3000.
    auto number = [&]() -> std::string {
        switch (rng() % 6) {
            case 0:
                return "";
            case 1:
                return "0";
            case 2:
                return std::string(1 + rng() % 14, static_cast<char>('0' + rng() % 10));
            default:
                return std::to_string(rng() % 3000);
        }
    };
    std::string s;
    // About one stream in four aims at 3000 to 5999 bytes, so that some exceed the 4096-byte
    // buffer. The rest stay around 200 or less, and a target of 0 gives an empty input.
    const size_t target = rng() % 4 == 0 ? 3000 + rng() % 3000 : rng() % 200;
    while (s.size() < target) {
        switch (rng() % 8) {
            case 0:
            case 1:
            case 2: {
                std::vector<std::string> params;
                for (unsigned n = rng() % 5; n > 0; --n)
                    params.push_back(number());
                std::string r = Rec(codes_used[rng() % codes_used.size()], params);
                // A record without parameters is 6 bytes: ESC, GS, three letters and RS. A longer
                // one therefore has a US just before its RS, at size - 2, and removing it leaves
                // the last value open-ended.
                if (rng() % 5 == 0 && r.size() > 6) r.erase(r.size() - 2, 1);  // a lost US
                s += r;
                break;
            }
            case 3:
                // Puts a whole record inside a parameter of another, so that the scan meets a
                // nested ESC GS where it expects plain text.
                s += Rec(codes::HiddenText,
                         {"a" + Rec(codes_used[rng() % codes_used.size()], {number()}) + "b"});
                break;
            case 4:
                s += std::string(1 + rng() % 6, ' ');
                break;
            case 5:
                s += "\x1B\x1E\x1D\x1F"[rng() % 4];
                break;  // a stray frame byte
            default:
                for (unsigned n = 1 + rng() % 40; n > 0; --n)
                    s += static_cast<char>('a' + rng() % 26);
        }
    }
    return s;
}

TEST(ScanParagraphFormat, GivesTheInputBackByteForByte) {
    // The fixed seed makes each run of a build produce the same streams, so the round number in a
    // failure message is enough to find the input again.
    std::mt19937 rng(1181);
    for (int round = 0; round < 150; ++round) {
        const bool no_tabs = round % 2 == 0;
        const std::string input = RandomStream(rng, no_tabs, round % 5 == 0);
        // Even rounds use NoTabs; of the odd ones, 1, 5, 9 and so on use Plain, and 3, 7, 11 and
        // so on use Until.
        const Entry entry =
            no_tabs ? Entry::NoTabs : (round % 4 == 1 ? Entry::Plain : Entry::Until);
        const bool take_code = round % 3 == 0;
        std::string taken;
        bool scanned = false;
        testfilter::TempDir dir;
        std::string rest = layoutfixture::WithStreamsIn(dir, input, [&] {
                               int code = 0;
                               if (take_code) {
                                   code = pvx::CodeRead();
                                   // The stream does not start with a readable code. The scan then
                                   // begins at the start as if nothing had been read, and taken
                                   // stays empty.
                                   if (code == -1)
                                       code = 0;
                                   else
                                       taken = input.substr(0, 5);
                               }
                               Indents out;
                               // Stop mode 2 has an effect only in the Until rounds. The results
                               // are not checked, as the edge and the records are random and only
                               // the bytes given back matter here.
                               Call(entry, static_cast<int32_t>(rng() % 2000), out, code, 2);
                               scanned = true;
                           }).rest;
        // If the streams failed to open, the body would be skipped and rest would be empty. With
        // an empty input the comparison below would then pass without any scan having run.
        ASSERT_TRUE(scanned) << "round " << round;
        ASSERT_EQ(taken + rest, input) << "round " << round;
    }
}

}  // namespace
