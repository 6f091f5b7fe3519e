// The routines both Word 6 filters share: memory, tab lists, redirection stacks, text
// parameters in and out, and reading parameters back from a byte queue.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "memory_internal.h"
#include "pvx/runtime.h"
#include "test_filter.h"
#include "word6_shared.h"

namespace {

using testfilter::ReadFile;
using testfilter::TempDir;
using testfilter::WriteFile;

// What one run of WithStreams left behind. result stays -1 until RunFilter has returned, and rest
// stays empty if the body ends the run early, because the loop that fills it comes after the body.
struct Streamed {
    std::string written;  // what the body wrote
    std::string rest;     // the input the body left unread
    int result = -1;
};

// Runs body with the byte streams over input, writing a scratch file; format "0M" makes the
// run the Macintosh variant.
Streamed WithStreams(const std::string& input, const std::function<void()>& body,
                     const char* format = "0") {
    TempDir dir;
    WriteFile(dir.File("in.int"), input);
    Streamed s;
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.doc");
    spec.format = format;
    spec.options = {"/DT"};
    s.result = testfilter::RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        pvx::FileHandle in = pvx::FileOpenMode(dir.File("in.int").c_str(), 1);
        pvx::FileHandle out = pvx::FileOpenMode(dir.File("out.int").c_str(), 2);
        // ASSERT_EQ returns from this lambda when it fails, so body does not run on streams that
        // did not open.
        ASSERT_EQ(pvx::StreamOpen(in, out, 4096), 0);
        body();
        // Whatever the body did not consume is read here, before StreamClose. InByte reads the
        // current input source, so a body that redirects the input must pop its sources again or
        // the leftover file bytes do not show up in rest.
        for (int b; (b = pvx::InByte()) != -1;)
            s.rest += static_cast<char>(b);
        pvx::StreamClose();
        pvx::FileClose(in);
        pvx::FileClose(out);
    });
    // The output is read only after the run, when the stream and the file behind it have been
    // closed.
    s.written = ReadFile(dir.File("out.int"));
    return s;
}

// c of code page page as a "from" filter writes it.
std::string Escaped(int c, int page) {
    // Expected values are built with the library's own CharOut, in a run of its own, so the tests
    // below compare against the real escape sequence without spelling it out.
    return WithStreams("", [&] { pvx::CharOut(c, page); }).written;
}

// The letters that stand behind the bytes 1B 1D at the start of a record, for input that a test
// puts together by hand.
std::string Letters(int code) {
    return pvx::CodeUnpack(code);
}

// --- Tabs ------------------------------------------------------------------------------------

struct Stop {
    int32_t position;
    char kind;
    uint8_t leader;
};

// Fills the run's shared tab table, which TabsToPap and the margin functions work on. Only the
// first stops.size() entries are written; later ones keep their old values and are hidden by
// count. There is no bounds check, so the caller must stay within the table's arrays.
void SetTable(const std::vector<Stop>& stops) {
    pvx::TabTable& t = pvx::Tabs();
    t.count = static_cast<int32_t>(stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        t.positions[i] = stops[i].position;
        t.kinds[i] = stops[i].kind;
        t.leaders[i] = stops[i].leader;
    }
}

// One stop of a TabList with its descriptor flattened into plain fields. The defaulted comparison
// lets EXPECT_EQ compare whole vectors of stops.
struct Copied {
    int32_t position;
    uint8_t alignment;
    uint8_t leader;
    bool operator==(const Copied&) const = default;
};

// Only the entries below count are taken, so stale values behind it cannot influence a comparison.
std::vector<Copied> StopsOf(const word6::TabList& tabs) {
    std::vector<Copied> out;
    out.reserve(static_cast<size_t>(tabs.count));
    for (int i = 0; i < tabs.count; ++i)
        out.push_back(
            {tabs.positions[i], tabs.descriptors[i].alignment, tabs.descriptors[i].leader});
    return out;
}

// A default stop is a left stop without a leader on a multiple of the default width. Such stops
// are dropped from the end backwards until another kind of stop is met. In the first case 1440
// goes, 1000 is a right stop and ends the search, and 720 stays although it is a multiple of 720
// too.
TEST(TabsToPap, DropsTrailingDefaultStopsAndMapsKindsAndLeaders) {
    // Positions run from 101 to 691. The stops that are not bars are centred, so none of them can
    // be dropped as a default stop and only the two limits shorten the list.
    std::vector<Stop> sixty;
    sixty.reserve(60);
    for (int i = 0; i < 60; ++i)
        sixty.push_back({101 + 10 * i, i < 10 ? 'V' : 'C', 0});
    std::vector<Copied> forty;
    forty.reserve(40);
    // The cut to 50 leaves indexes 0 to 49. The ten bars among them are not copied, which leaves
    // 10 to 49, at positions 201 to 591.
    for (int i = 10; i < 50; ++i)
        forty.push_back({101 + 10 * i, word6::kTabCentre, 0});
    // The expected alignments are 0 left, 1 centre, 2 right and 3 decimal, with unknown kinds
    // becoming left and 'V' being left out. The leaders '.', '-', '_' and '=' give 1 to 4; a space
    // or an unknown character gives 0, so a stop with a space as its leader can still be dropped.
    struct Case {
        const char* what;
        std::vector<Stop> stops;
        int32_t width;
        std::vector<Copied> expect;
    } cases[] = {
        {"a default stop behind two own ones",
         {{720, 'L', 0}, {1000, 'R', 0}, {1440, 'L', 0}},
         720,
         {{720, 0, 0}, {1000, 2, 0}}},
        {"every stop a default one", {{720, 'L', 0}, {1440, 'L', ' '}, {2160, 'L', 0}}, 720, {}},
        {"a leader keeps a stop", {{720, 'L', '.'}, {1440, 'L', 0}}, 720, {{720, 0, 1}}},
        {"60 stops, the first ten bars: cut to 50, then 40 copied", sixty, 720, forty},
        {"kinds and leaders",
         {{100, 'C', '.'},
          {200, 'R', '-'},
          {300, 'D', '_'},
          {400, 'L', '='},
          {500, 'X', '*'},
          {600, 'V', 0},
          {700, 'N', 0}},
         720,
         {{100, 1, 1}, {200, 2, 2}, {300, 3, 3}, {400, 0, 4}, {500, 0, 0}, {700, 0, 0}}},
        {"no default width: every positive left stop is a default",
         {{0, 'L', 0}, {7, 'C', 0}, {9, 'L', 0}, {11, 'L', 0}},
         0,
         {{0, 0, 0}, {7, 1, 0}}},
    };
    for (const Case& c : cases) {
        testfilter::RunInside([&](int, char**) {
            SetTable(c.stops);
            word6::TabList tabs;
            word6::writer::TabsToPap(tabs, c.width);
            EXPECT_EQ(StopsOf(tabs), c.expect) << c.what;
            // The three given flags go together: 1 as soon as one stop is copied, 0 when the list
            // comes out empty.
            uint8_t given = c.expect.empty() ? 0 : 1;
            EXPECT_EQ(tabs.count_given, given) << c.what;
            EXPECT_EQ(tabs.positions_given, given) << c.what;
            EXPECT_EQ(tabs.descriptors_given, given) << c.what;
            // TabsToPap also shortens the shared table itself, not just its copy. Only the case
            // with 60 stops can fail here.
            EXPECT_LE(pvx::Tabs().count, 50) << c.what;
        });
    }
}

TEST(TabsToPap, TheReaderKeepsDefaultStopsAndMovesByTheMargin) {
    testfilter::RunInside([](int, char**) {
        // The same stops as in the first writer case, where 1440 is dropped. The reader's version
        // has to hand back all three.
        SetTable({{720, 'L', 0}, {1000, 'R', 0}, {1440, 'L', 0}});
        word6::reader::AddMarginToTabs(1800);
        // 1440 + 1800 = 3240. Subtracting the same margin must restore the positions exactly, as
        // the comparison below relies on the original values.
        EXPECT_EQ(pvx::Tabs().positions[2], 3240);
        word6::SubtractMarginFromTabs(1800);
        word6::TabList tabs;
        word6::reader::TabsToPapKeepDefaults(tabs);
        EXPECT_EQ(StopsOf(tabs), (std::vector<Copied>{{720, 0, 0}, {1000, 2, 0}, {1440, 0, 0}}));
        // Far positions wrap instead of overflowing.
        SetTable({{INT32_MAX, 'L', 0}});
        word6::reader::AddMarginToTabs(1);
        EXPECT_EQ(pvx::Tabs().positions[0], INT32_MIN);
    });
}

TEST(TabListsDiffer, ComparesCountsAndEachStopBelowTheCount) {
    word6::TabList a;
    a.count = 2;
    a.positions[0] = 720;
    a.positions[1] = 1440;
    word6::TabList b = a;
    EXPECT_EQ(word6::TabListsDiffer(a, b), 0);
    // Position 5 lies behind the two stops in use, so the lists still count as equal.
    b.positions[5] = 99;  // beyond the count
    EXPECT_EQ(word6::TabListsDiffer(a, b), 0);
    b.descriptors[1].leader = 1;
    EXPECT_EQ(word6::TabListsDiffer(a, b), 1);
    b = a;
    b.descriptors[0].alignment = 2;
    EXPECT_EQ(word6::TabListsDiffer(a, b), 1);
    b = a;
    // The stops that both lists still have are equal here; the count alone makes the difference.
    b.count = 1;
    EXPECT_EQ(word6::TabListsDiffer(a, b), 1);
    int x[4];
    // The later pointer comes first, and the distance is in bytes, not elements: three ints apart
    // gives 3 * sizeof(int).
    EXPECT_EQ(word6::BytesBetween(&x[3], &x[0]), 3 * sizeof(int));
}

// --- Text parameters read by the writer ------------------------------------------------------

TEST(ReadIrText, ReadsOneParameterWithItsEscapes) {
    // A record is 1B 1D, its letters, parameters that each end in 1F (US), and a closing 1E (RS).
    // These three prefixes begin records that stand for a single character inside a text.
    const std::string cp = "\x1B\x1D" + Letters(pvx::codes::CodePageCharacter);
    const std::string ext = "\x1B\x1D" + Letters(pvx::codes::ExtendedCharacter);
    const std::string ctl = "\x1B\x1D" + Letters(pvx::codes::ControlCharacter);
    const std::string e_acute = Escaped(0xE9, pvx::kCodePageWindows);
    // text is what ReadIrText must leave in a buffer of size bytes, rest what must still be
    // unread. With size 5, "abcdefghij" gives "abcd" and a terminator, yet the input is consumed
    // through the US. In the nested case the ABC record inside XYZ has its own RS, so the second
    // RS is the one that ends the skipping and "b" is text again. Some literals are split because
    // a hex escape would swallow a following hex digit, such as the B of "B0".
    struct Case {
        const char* what;
        std::string input;
        int size;
        const char* format;
        std::string text;
        std::string rest;
    } cases[] = {
        {"to its US", "abc\x1Fnext", 20, "0", "abc", "next"},
        {"longer than the buffer, still consumed", "abcdefghij\x1Fz", 5, "0", "abcd", "z"},
        {"ended by RS, which stays", "ab\x1E", 20, "0", "ab", "\x1E"},
        {"ended by the input", "ab", 20, "0", "ab", ""},
        {"another record skipped whole, nesting counted",
         "a\x1B\x1DXYZ1\x1F\x1B\x1D"
         "ABC2\x1F\x1E\x1E"
         "b\x1F",
         20, "0", "ab", ""},
        {"a Windows character", "x" + e_acute + "y\x1F", 20, "0", "x\xE9y", ""},
        {"the same for the Macintosh variant", "x" + e_acute + "y\x1F", 20, "0M", "x\x8Ey", ""},
        {"an extended character from 437", ext + "82\x1F\x1E\x1F", 20, "0", "\xE9", ""},
        {"a control character", ctl + "09\x1F\x1E\x1F", 20, "0", "\t", ""},
        {"a character with no Windows form",
         cp + "437\x1F"
              "B0\x1F\x1E\x1F",
         20, "0", "_", ""},
    };
    for (const Case& c : cases) {
        std::string text;
        Streamed s = WithStreams(
            c.input,
            [&] {
                // The buffer starts out full of '#' rather than zeros, so the terminator that the
                // string copy below depends on must come from ReadIrText itself.
                std::vector<char> buffer(static_cast<size_t>(c.size), '#');
                word6::writer::ReadIrText(buffer.data(), c.size);
                text = buffer.data();
            },
            c.format);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(s.rest, c.rest) << c.what;
    }
}

TEST(ReadIrText, BytesKeepSymbolCharactersAsStored) {
    // The Symbol font's multiplication sign: another byte in both target code pages.
    const int times = 0xB4;
    // The text is put in twice, so that one run can read it first as stored bytes and then as
    // translated text. The second read also shows that the first one stopped right behind its US.
    const std::string symbol = Escaped(times, pvx::kCodePageSymbol);
    std::string twice = "(";
    twice += symbol;
    twice += ")\x1F(";
    twice += symbol;
    twice += ")\x1Ftail";
    for (const char* format : {"0", "0M"}) {
        int kept = 0;
        std::string bytes(4, '\0');
        char text[8] = {};
        int translated = -1;
        Streamed s = WithStreams(
            twice,
            [&] {
                kept = word6::writer::ReadIrTextBytes(bytes.data(), 4);
                word6::writer::ReadIrText(text, 8);
                // Asked for inside the run, because TextCodePage depends on the variant that the
                // format selects.
                translated = pvx::CodePageTranslate(pvx::kCodePageSymbol,
                                                    word6::writer::TextCodePage(), times);
            },
            format);
        EXPECT_EQ(kept, 3);
        EXPECT_EQ(bytes.substr(0, 3), "(\xB4)") << format;
        ASSERT_GT(translated, 0) << format;
        // If the translation gave the same byte, the test could not tell keeping a character from
        // translating it.
        EXPECT_NE(translated, times) << format;
        EXPECT_EQ(std::string(text), std::string("(") + static_cast<char>(translated) + ")")
            << format;
        EXPECT_EQ(s.rest, "tail");
    }
    // A Windows character in a Windows run is kept as stored, the page number read again.
    std::string got(3, '\0');
    WithStreams("-" + Escaped(0xE9, pvx::kCodePageWindows) + "-\x1F",
                [&] { EXPECT_EQ(word6::writer::ReadIrTextBytes(got.data(), 3), 3); });
    EXPECT_EQ(got, "-\xE9-");
    // At most size characters, no terminator.
    std::string two(3, '#');
    // The third byte of the buffer must stay '#', since nothing is written past size. "cdef" is
    // consumed all the same, and the call with a null buffer must leave "rest" alone.
    Streamed s = WithStreams("abcdef\x1Frest", [&] {
        EXPECT_EQ(word6::writer::ReadIrTextBytes(two.data(), 2), 2);
        EXPECT_EQ(word6::writer::ReadIrTextBytes(nullptr, 2), 0);  // reads nothing
    });
    EXPECT_EQ(two, "ab#");
    EXPECT_EQ(s.rest, "rest");
}

TEST(ReadIrText, DropAndUnread) {
    // ABC holds DEF, so two RS must pass before "c" belongs to the text again. The drop ends
    // behind the US, or, as in the next check, in front of an RS that closes the surrounding
    // record.
    Streamed dropped = WithStreams(
        "ab\x1B\x1D"
        "ABC\x1B\x1D"
        "DEF\x1E\x1E"
        "c\x1Frest",
        [] { word6::writer::DropIrText(); });
    EXPECT_EQ(dropped.rest, "rest");
    EXPECT_EQ(WithStreams("ab\x1E", [] { word6::writer::DropIrText(); }).rest, "\x1E");
    // The digits and a US are put in front of the unread input, so 7 before "x" reads as "7", US,
    // "x". The largest value shows that the number is written as unsigned, with all ten digits.
    for (uint32_t v : {0u, 7u, 1234u, 4294967295u}) {
        Streamed s = WithStreams("x", [&] { word6::writer::UnreadDecimalParam(v); });
        EXPECT_EQ(s.rest, std::to_string(v) + "\x1Fx");
    }
    WithStreams("", [] {
        // Pushing back works on an empty input too, and ParamDecRead accepts what was pushed.
        word6::writer::UnreadDecimalParam(4711);
        EXPECT_EQ(pvx::ParamDecRead(), 4711);
    });
}

TEST(ReadIrText, TheTargetCodePageFollowsTheVariant) {
    WithStreams("", [] { EXPECT_EQ(word6::writer::TextCodePage(), 819); });
    WithStreams(
        "", [] { EXPECT_EQ(word6::writer::TextCodePage(), 9999); }, "0M");
}

// --- Text parameters written by the reader ---------------------------------------------------

TEST(WriteIrText, WritesTextParametersWithTheirEscapes) {
    const std::string us = "\x1F";
    // Each write runs in its own output stream, and expect is the complete output, including the
    // US that closes the parameter unless the case says otherwise.
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string expect;
    } cases[] = {
        {"line ends dropped", [] { word6::reader::WriteIrText("ab\r\ncd"); }, "abcd" + us},
        {"null: an empty parameter", [] { word6::reader::WriteIrText(nullptr); }, us},
        {"a US inside is escaped",
         [] {
             // The literal is split because 'b' is a hex digit and would otherwise become part of
             // the escape.
             word6::reader::WriteIrText(
                 "a\x1F"
                 "b");
         },
         "a" + Escaped(0x1F, 819) + "b" + us},
        {"up to the stop character", [] { word6::reader::WriteIrTextUntil("key=value", '='); },
         "key" + us},
        {"counted, stopping at a NUL",
         [] { word6::reader::WriteIrTextCounted("abc\0def", 7, false); }, "abc" + us},
        {"counted, cut", [] { word6::reader::WriteIrTextCounted("abcdef", 2, false); }, "ab" + us},
        {"a Windows character", [] { word6::reader::WriteIrText("\xE9"); },
         Escaped(0xE9, 819) + us},
        {"a Symbol character", [] { word6::reader::WriteIrTextCounted("\xE9", 1, true); },
         Escaped(0xE9, 9998) + us},
        {"a Macintosh document",
         [] {
             // From here on the byte E9 is written as a character of page 9999 instead of 819. The
             // setting must not outlast its run, which the check after the loop confirms.
             word6::reader::SetTablesCharacterSet(256);
             word6::reader::WriteIrText("\xE9");
         },
         Escaped(0xE9, 9999) + us},
        {"US kept",
         [] {
             // The inner US goes out unescaped, so a reader of the output sees two parameters, "a"
             // and "b".
             word6::reader::WriteIrTextKeepUs(
                 "a\x1F"
                 "b");
         },
         "a\x1F"
         "b" +
             us},
        {"a Pascal string: tabs dropped too, no US",
         [] {
             // The first byte is the length, 6, and the text follows without a terminator. The
             // return value is that length, not the four bytes that remain once the tab and the
             // carriage return are dropped. As no US is written, the caller has to end the
             // parameter.
             const uint8_t text[] = {6, 'a', '\t', 'b', '\r', 'c', '\x7F'};
             EXPECT_EQ(word6::reader::WriteIrPascalText(text), 6);
         },
         "abc\x7F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithStreams("", c.write).written, c.expect) << c.what;
    // A new run writes Windows characters again.
    EXPECT_EQ(WithStreams("", [] { word6::reader::WriteIrText("\xE9"); }).written,
              Escaped(0xE9, 819) + us);
    // Converted in place, so it has to be a writable array. Only a to z change; the byte E9 has to
    // come through untouched.
    char upper[] = "abz\xE9 AZ";
    word6::reader::UpperCaseAscii(upper);
    EXPECT_STREQ(upper, "ABZ\xE9 AZ");
}

// --- Read-back from a queue or the input -------------------------------------------------------

TEST(ReadBack, ParametersFromAQueueOrTheInput) {
    using word6::reader::ReadDecimalFrom;
    using word6::reader::ReadHexFrom;
    // A US is consumed, an RS is left for the caller, and other characters that are not digits are
    // skipped: "-40" gives 40, and "1f" gives 1 as decimal but 31 as hex. An empty parameter
    // differs between the two, -1 for decimal and 0 for hex. Decimal overflow keeps the low 32
    // bits, so 99999999999 becomes 1215752191.
    struct Case {
        std::string bytes;
        int32_t decimal;
        int32_t hex;
        std::string rest;  // after either
    } cases[] = {
        {"123\x1F"
         "9",
         123, 0x123, "9"},
        {"12\x1E", 12, 0x12, "\x1E"},
        {"\x1F"
         "9",
         -1, 0, "9"},
        {"\x1E", -1, -1, "\x1E"},
        {"-40\x1F", 40, 0x40, ""},
        {"1f\x1F", 1, 31, ""},
        {"1F\x1F", 1, 31, ""},
        {"", -1, -1, ""},
        {" 7 ", 7, 7, ""},
        {"99999999999\x1F", static_cast<int32_t>(99999999999ULL & 0xFFFFFFFF), -1, ""},
    };
    for (const Case& c : cases) {
        for (bool hex : {false, true}) {
            // Only the row with eleven digits is long enough to be left out; the short rows that
            // really expect -1 are still compared.
            if (hex && c.hex == -1 && c.bytes.size() > 5) continue;  // wraps: not compared
            // From a queue.
            WithStreams("", [&] {
                // The queue belongs to the run, so it is made, drained and freed inside the body.
                int q = pvx::QueueNew(64);
                pvx::QueuePutBytes(q, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                   static_cast<int32_t>(c.bytes.size()));
                EXPECT_EQ(hex ? ReadHexFrom(q) : ReadDecimalFrom(q), hex ? c.hex : c.decimal)
                    << c.bytes << (hex ? " hex" : " dec");
                std::string rest;
                for (int b; (b = pvx::QueueGet(q)) != -1;)
                    rest += static_cast<char>(b);
                EXPECT_EQ(rest, c.rest) << c.bytes;
                pvx::QueueFree(q);
            });
            // From the run's input.
            Streamed s = WithStreams(c.bytes, [&] {
                // kRunInput in place of a queue number selects the run's own input. Value and
                // leftover must match those of the queue.
                EXPECT_EQ(hex ? ReadHexFrom(word6::reader::kRunInput)
                              : ReadDecimalFrom(word6::reader::kRunInput),
                          hex ? c.hex : c.decimal)
                    << c.bytes;
            });
            EXPECT_EQ(s.rest, c.rest) << c.bytes;
        }
    }
    // The skip begins inside a record whose letters have already been read. The nested ABC record
    // uses up the first RS, and the second one closes the record being skipped.
    Streamed skipped = WithStreams(
        "5\x1F\x1B\x1D"
        "ABC7\x1F\x1E\x1Erest",
        [] { EXPECT_EQ(word6::reader::SkipRecordFrom(word6::reader::kRunInput), 0); });
    EXPECT_EQ(skipped.rest, "rest");
    // With -1 the run's input is consumed as well, and without a closing RS the skip stops at the
    // end of the input instead of looping.
    EXPECT_EQ(WithStreams("5\x1F", [] { word6::reader::SkipRecordFrom(-1); }).rest, "");
}

// --- Redirection -----------------------------------------------------------------------------

std::string Drain(int q) {
    std::string s;
    for (int b; (b = pvx::QueueGet(q)) != -1;)
        s += static_cast<char>(b);
    return s;
}

// Output goes to the target on top of the stack, and a refused push still counts, so that callers
// can pair each push with a pop without checking for failure.
TEST(Redirection, OutputNestsTwentyDeepAndPairsStayMatched) {
    Streamed s = WithStreams("", [] {
        std::vector<int> q;
        q.reserve(21);
        for (int i = 0; i < 21; ++i)
            q.push_back(pvx::QueueNew(64));
        pvx::OutByte('<');
        word6::reader::PushOutputTarget(q[0]);
        pvx::OutByte('a');
        EXPECT_EQ(pvx::OutUnbyte(), 'a');  // taken back from the queue
        pvx::OutByte('b');
        // q[0] is already in place, so q[1] to q[19] fill the stack to its twenty levels and q[20]
        // is refused. The output stays with q[19], which therefore receives 'c'.
        for (int i = 1; i < 21; ++i)
            word6::reader::PushOutputTarget(q[static_cast<size_t>(i)]);  // the 21st is refused
        pvx::OutByte('c');
        // This pop only cancels the refused push. If it removed a real level, 'd' would end up in
        // q[18] instead of q[19].
        word6::reader::PopOutputTarget();  // the refused push's pop
        pvx::OutByte('d');
        // Nineteen pops from twenty levels leave q[0] on top, so 'e' joins the 'b' written
        // earlier.
        for (int i = 0; i < 19; ++i)
            word6::reader::PopOutputTarget();
        pvx::OutByte('e');
        word6::reader::PopOutputTarget();
        word6::reader::PopOutputTarget();  // nothing left: nothing happens
        pvx::OutByte('>');
        EXPECT_EQ(Drain(q[0]), "be");
        EXPECT_EQ(Drain(q[19]), "cd");
        EXPECT_EQ(Drain(q[20]), "");
    });
    // Only the bytes written before the first push and after the last matching pop reach the file.
    EXPECT_EQ(s.written, "<>");
}

TEST(Redirection, InputFromQueuesWithPushBack) {
    Streamed s = WithStreams("file", [] {
        int outer = pvx::QueueNew(64);
        int inner = pvx::QueueNew(64);
        pvx::QueuePutBytes(outer, reinterpret_cast<const uint8_t*>("12\x1Fxy"), 5);
        pvx::QueuePutBytes(inner, reinterpret_cast<const uint8_t*>("z"), 1);
        word6::writer::PushInputSource(outer);
        EXPECT_EQ(pvx::ParamDecRead(), 12);
        EXPECT_EQ(pvx::InByte(), 'x');
        // A byte pushed back belongs to the source that is current at that moment. It must survive
        // the use of the inner queue and come out before 'y' once the outer one is current again.
        pvx::UnreadByte('w');
        word6::writer::PushInputSource(inner);
        EXPECT_EQ(pvx::InByte(), 'z');
        // An exhausted queue reports the end of input; reading does not fall through to the outer
        // source. Only a pop goes back to it.
        EXPECT_EQ(pvx::InByte(), -1);
        word6::writer::PopInputSource();
        EXPECT_EQ(pvx::InByte(), 'w');
        EXPECT_EQ(pvx::InByte(), 'y');
        word6::writer::PopInputSource();
        // One pop more than there were pushes must leave the file as the input, so the next byte
        // is its 'f'.
        word6::writer::PopInputSource();
        EXPECT_EQ(pvx::InByte(), 'f');
    });
    EXPECT_EQ(s.rest, "ile");
}

TEST(Redirection, ANewRunStartsWithEmptyStacks) {
    // A run that ends inside a redirection leaves it behind; the next run's first push must
    // still switch the output over.
    EXPECT_EQ(WithStreams("",
                          [] {
                              word6::reader::PushOutputTarget(pvx::QueueNew(64));
                              // Ends the run with 12 before any pop, so the stack still holds an
                              // entry at that point.
                              pvx::ExitConverter(12);
                          })
                  .result,
              12);
    std::string queued;
    Streamed s = WithStreams("", [&] {
        int q = pvx::QueueNew(64);
        word6::reader::PushOutputTarget(q);
        pvx::OutByte('q');
        word6::reader::PopOutputTarget();
        pvx::OutByte('f');
        queued = Drain(q);
    });
    EXPECT_EQ(queued, "q");
    EXPECT_EQ(s.written, "f");
}

// --- Memory ----------------------------------------------------------------------------------

int g_exit_code = 0;
// An exit routine to install with SetAllocFailureExit. The code is recorded first because
// ExitConverter ends the run and does not come back.
void FilterExit(int code) {
    g_exit_code = code;
    pvx::ExitConverter(code);
}

TEST(AllocOrFail, GivesZeroedMemoryOrEndsTheRunWithEight) {
    EXPECT_EQ(testfilter::RunInside([](int, char**) {
                  auto* block = static_cast<uint8_t*>(word6::AllocOrFail(64));
                  // ASSERT_NE leaves the lambda on a null pointer, before the loop could read
                  // through it.
                  ASSERT_NE(block, nullptr);
                  for (int i = 0; i < 64; ++i)
                      EXPECT_EQ(block[i], 0);
                  word6::FreeBlock(block);
                  word6::FreeBlock(nullptr);
              }),
              0);
    // Requests of 1000 bytes and more now fail while smaller ones still succeed, so the 4096 bytes
    // below are certain to be refused. The variable refuse holds the return value, which is handed
    // back to SetMemAllocGate at the end.
    auto refuse = pvx::detail::SetMemAllocGate([](size_t size) { return size < 1000; });
    EXPECT_EQ(testfilter::RunInside([](int, char**) {
                  word6::AllocOrFail(4096);
                  ADD_FAILURE() << "AllocOrFail came back";
              }),
              8);
    // Through the filter's own exit, which closes its work files first.
    word6::SetAllocFailureExit(FilterExit);
    EXPECT_EQ(testfilter::RunInside([](int, char**) { word6::AllocOrFail(4096); }), 8);
    // The result 8 alone proves little, as the run ends with 8 without an exit routine too. The
    // recorded code shows that FilterExit was really called.
    EXPECT_EQ(g_exit_code, 8);
    // Both settings are made outside a run and stay in force across runs, so they are undone here
    // for the tests that follow in the same process.
    word6::SetAllocFailureExit(nullptr);
    pvx::detail::SetMemAllocGate(refuse);
}

}  // namespace
