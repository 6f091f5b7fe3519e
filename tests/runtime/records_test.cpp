// Records of the intermediate format: code packing, the parameter writers, and the readers
// with exactly the bytes they leave behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "test_filter.h"

namespace {

using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

// Each control byte is a string of its own. Written inside a longer literal, a hex escape would
// swallow a following letter such as B or D.
const std::string kEsc = "\x1B";
const std::string kGs = "\x1D";
const std::string kRs = "\x1E";
const std::string kUs = "\x1F";

// Rec("HNL") is six bytes: ESC, GS, H, N, L, RS. The body is inserted as given, so each parameter
// in it must bring its own US.
std::string Rec(const std::string& letters, const std::string& body = "") {
    return kEsc + kGs + letters + body + kRs;
}

// Shared by the two output callbacks below: one appends, the other takes the last byte off again.
// InRun empties it before each run.
std::string g_written;

void CollectByte(int byte) {
    g_written.push_back(static_cast<char>(byte));
}

int TakeBackByte() {
    if (g_written.empty()) return -1;
    // Without the unsigned cast a byte of 0xFF could come back as -1, which here means that there
    // is nothing to take back.
    int byte = static_cast<unsigned char>(g_written.back());
    g_written.pop_back();
    return byte;
}

// Runs body inside a run whose input stream reads `input` from a file; returns what body wrote.
std::string InRun(const std::string& input, const std::function<void()>& body) {
    TempDir dir;
    std::string path = dir.File("in.int");
    WriteFile(path, input);
    g_written.clear();
    int result = RunInside([&](int, char**) {
        pvx::FileHandle in = pvx::FileOpenMode(path.c_str(), 1);
        EXPECT_NE(in, pvx::kNoFile);
        EXPECT_EQ(pvx::StreamOpen(in, pvx::kNoFile, 4096), 0);
        // Output goes to memory before the body starts, so all that the body writes ends up in
        // g_written.
        pvx::OutputToCallback(CollectByte, TakeBackByte);
        body();
        // The stream is closed before the file it reads from, which was opened here and is closed
        // here as well.
        pvx::StreamClose();
        pvx::FileClose(in);
        return 0;
    });
    EXPECT_EQ(result, 0);
    return g_written;
}

// The input is an empty file, so this suits bodies that write and do not read.
std::string Written(const std::function<void()>& body) {
    return InRun("", body);
}

// What is left of the input: every byte up to its end.
std::string Rest() {
    // Uses up the stream, so it has to come after the reader under test and inside the same run,
    // while the stream is still open.
    std::string rest;
    for (int b = pvx::InByte(); b != -1; b = pvx::InByte()) {
        rest.push_back(static_cast<char>(b));
    }
    return rest;
}

// --- Code values ---------------------------------------------------------------------------

TEST(CodePack, EveryValidCodeRoundTripsToADistinctValue) {
    const std::string third = pvx::kCodeAlphabet;
    // The third character may be a blank, a letter or a digit: 1 + 26 + 10 = 37.
    ASSERT_EQ(third.size(), 37u);
    std::set<int> values;
    for (char c1 = 'A'; c1 <= 'Z'; ++c1) {
        for (char c2 = 'A'; c2 <= 'Z'; ++c2) {
            for (char c3 : third) {
                const char letters[4] = {c1, c2, c3, '\0'};
                int value = pvx::CodePack(letters);
                ASSERT_GE(value, 0) << letters;
                // The bound is the value of "ZZ9": 36 * 1024 + 26 * 32 + 26 = 37722.
                ASSERT_LE(value, 36 * 1024 + 26 * 32 + 26) << letters;
                ASSERT_STREQ(pvx::CodeUnpack(value), letters);
                values.insert(value);
            }
        }
    }
    // A set drops duplicates, so a full count of 25012 shows that no two codes share a value.
    EXPECT_EQ(values.size(), 26u * 26u * 37u);
}

TEST(CodePack, TheFieldsOfTheValue) {
    // The first letter fills the low five bits, the second the next five and the third the six
    // above. D, I, D are 4, 9, 4, and 4 + 9 * 32 + 4 * 1024 = 4388 = 0x1124. Evaluated while
    // compiling, so CodePack has to stay usable in constant expressions.
    static_assert(pvx::CodePack("DID") == 0x1124);
    // A blank third character counts as 0: 8 + 13 * 32 = 424 = 0x01A8.
    static_assert(pvx::CodePack('H', 'M', ' ') == 0x01A8);
    static_assert(pvx::CodePack("HF2") == 0x74C8);
    static_assert(pvx::CodePack("MG9") == 0x90ED);
    EXPECT_EQ(pvx::CodePack('A', 'A', 'A'), 1 | (1 << 5) | (1 << 10));
    // Digits follow the letters in the third field, from 27 for '0' to 36 for '9'.
    EXPECT_EQ(pvx::CodePack('Z', 'Z', '9'), 26 | (26 << 5) | (36 << 10));
}

TEST(CodePack, CharactersOutsideTheSetsNeverMeetAValidCode) {
    // Lower case spills into the next field in plain arithmetic: "bbt" would read as AllCapsOn.
    struct Case {
        int c1, c2, c3;
    } cases[] = {
        {'b', 'b', 't'},  {'a', 'A', 'A'},  {'A', 'a', 'A'},    {'A', 'A', 'a'}, {0x1E, 'A', 'A'},
        {'A', 0x1F, 'A'}, {'A', 'A', 0x1E}, {0xFF, 0xFF, 0xFF}, {-1, -1, -1},    {'@', 'A', 'A'},
        {'[', 'A', 'A'},  {'0', 'A', 'A'},  {0, 0, 0},
    };
    for (const Case& c : cases) {
        int value = pvx::CodePack(c.c1, c.c2, c.c3);
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 0xFFFF);
        // Takes the value apart by hand instead of calling CodeUnpack, so the check does not rest
        // on the function paired with CodePack.
        int l1 = value & 31, l2 = (value >> 5) & 31, l3 = (value >> 10) & 63;
        // One field out of range is enough to keep a value apart from the real codes: a letter
        // field of 0 or above 26, or a third field above 36.
        bool valid = l1 >= 1 && l1 <= 26 && l2 >= 1 && l2 <= 26 && l3 <= 36;
        EXPECT_FALSE(valid) << c.c1 << " " << c.c2 << " " << c.c3 << " -> " << value;
    }
}

TEST(CodeUnpack, AnyValueUnpacksWithinTheAlphabet) {
    const std::string allowed = std::string(pvx::kCodeAlphabet) + "?";
    // Goes beyond 16 bits on both sides, because the function takes an int and must give a
    // printable result for negative and oversized values too.
    for (int value = -70000; value <= 70000; ++value) {
        const char* s = pvx::CodeUnpack(value);
        ASSERT_EQ(s[3], '\0');
        for (int i = 0; i < 3; ++i) {
            // Finding the character also rules out an early terminator, since the zero byte is not
            // among the allowed ones.
            ASSERT_NE(allowed.find(s[i]), std::string::npos) << value;
        }
    }
    // 63 has no character in the third field and shows as "?", while the two valid letters stay
    // readable.
    EXPECT_STREQ(pvx::CodeUnpack((63 << 10) | 1 | (1 << 5)), "AA?");
}

TEST(CodeUnpack, SixteenSlotsUsedInTurn) {
    std::set<const char*> slots;
    // The result points into one of sixteen buffers used in a circle. It holds until the sixteenth
    // call after it, so a caller that needs it longer has to copy it.
    const char* first = pvx::CodeUnpack(pvx::codes::SourceFilterId);
    slots.insert(first);
    for (int i = 1; i < 16; ++i) {
        slots.insert(pvx::CodeUnpack(pvx::codes::BoldOn));
    }
    EXPECT_EQ(slots.size(), 16u);
    EXPECT_STREQ(first, "DID");  // still intact after fifteen more
    // The seventeenth call returns the first address again and overwrites it, so the old pointer
    // now reads "HNL".
    EXPECT_EQ(pvx::CodeUnpack(pvx::codes::HardReturn), first);
    EXPECT_STREQ(first, "HNL");
}

// --- Writers -------------------------------------------------------------------------------

TEST(RecordWriters, BytesOfEachWriter) {
    // The word writers keep the low 16 bits, so -1 comes out as 65535 and 70000 as 70000 - 65536 =
    // 4464. The long writer keeps 32 bits, so -2 becomes 4294967294.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string bytes;
    } cases[] = {
        {"CodeBare", [] { pvx::CodeBare(pvx::codes::HardReturn); }, Rec("HNL")},
        {"CodeBare blank third", [] { pvx::CodeBare(pvx::codes::HeaderDistance); }, Rec("HM ")},
        {"CodeBegin and CodeEnd",
         [] {
             // CodeBegin leaves the record open and CodeEnd writes the closing RS; the parameters
             // have to come in between. CodeBare is the short form for a record without any.
             pvx::CodeBegin(pvx::codes::SourceFilterId);
             pvx::ParamDecWord(19);
             pvx::CodeEnd();
         },
         Rec("DID", "19" + kUs)},
        {"CodeLetters", [] { pvx::CodeLetters(pvx::codes::HeaderBegin); }, "HF2"},
        {"ParamDecWord 0", [] { pvx::ParamDecWord(0); }, "0" + kUs},
        {"ParamDecWord 65535", [] { pvx::ParamDecWord(65535); }, "65535" + kUs},
        {"ParamDecWord -1", [] { pvx::ParamDecWord(-1); }, "65535" + kUs},
        {"ParamDecWord low 16 bits", [] { pvx::ParamDecWord(70000); }, "4464" + kUs},
        {"ParamDecWord 10000", [] { pvx::ParamDecWord(10000); }, "10000" + kUs},
        {"ParamDecLong max", [] { pvx::ParamDecLong(4294967295u); }, "4294967295" + kUs},
        {"ParamDecLong 0", [] { pvx::ParamDecLong(0); }, "0" + kUs},
        {"ParamDecLong negative int", [] { pvx::ParamDecLong(static_cast<uint32_t>(-2)); },
         "4294967294" + kUs},
        {"PutDecWord", [] { EXPECT_EQ(pvx::PutDecWord(12345), 5); }, "12345"},
        {"PutDecWord 7", [] { EXPECT_EQ(pvx::PutDecWord(7), 1); }, "7"},
        {"ParamHexWord", [] { pvx::ParamHexWord(0x1F); }, "001F" + kUs},
        {"ParamHex16", [] { pvx::ParamHex16(0x1ABCD); }, "ABCD" + kUs},
        {"ParamHexByte unterminated", [] { pvx::ParamHexByte(0x1AB, 0); }, "AB"},
        {"ParamHexByte terminated", [] { pvx::ParamHexByte(0x0A, 1); }, "0A" + kUs},
        {"ParamHexByteUs", [] { pvx::ParamHexByteUs(255); }, "FF" + kUs},
        {"PutHexByte", [] { pvx::PutHexByte(0x3C); }, "3C"},
        {"PutHexDigit", [] { pvx::PutHexDigit(0x1F); }, "F"},
        {"ParamText", [] { pvx::ParamText("Arial"); }, "Arial" + kUs},
        {"ParamText empty", [] { pvx::ParamText(""); }, kUs},
        {"ParamText frame bytes",
         [] {
             // The literal is split before "b", which would otherwise be read as part of the hex
             // escape. Each of the four frame bytes in the text becomes a nested HEX record, so a
             // reader cannot take it for the end of the parameter.
             pvx::ParamText(
                 "a\x1B\x1D\x1E\x1F"
                 "b");
         },
         "a" + Rec("HEX", "1B" + kUs) + Rec("HEX", "1D" + kUs) + Rec("HEX", "1E" + kUs) +
             Rec("HEX", "1F" + kUs) + "b" + kUs},
        {"ParamText other controls as given", [] { pvx::ParamText("\x01\x7F\xE9"); },
         "\x01\x7F\xE9" + kUs},
        {"PutText no US", [] { pvx::PutText("x\x1Ey", 3); }, "x" + Rec("HEX", "1E" + kUs) + "y"},
        {"ParamPlainText drops frame bytes",
         [] {
             // Split for the same reason. Here ESC and US are left out instead of being turned
             // into nested records, so the text holds nothing that needs decoding.
             pvx::ParamPlainText(
                 "a\x1B"
                 "b\x1F"
                 "c.tmp");
         },
         "abc.tmp" + kUs},
    };
    for (const Case& c : cases) {
        // Compares the whole output, so a missing separator fails as well as an extra one.
        EXPECT_EQ(Written(c.write), c.bytes) << c.name;
    }
}

// --- Readers -------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string input;
    // Wide enough for both the largest unsigned 32-bit value and the -1 that stands for a missing
    // parameter.
    std::function<int64_t()> read;
    int64_t result;
    std::string rest;  // what the next reads see
};

// Checks the result and also what is left behind, because a reader that takes one byte too many
// breaks the next read and not its own.
void RunReadCases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        int64_t result = 0;
        std::string rest;
        InRun(c.input, [&] {
            result = c.read();
            rest = Rest();
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(RecordReaders, HexParameters) {
    // US is used up and RS is given back for whoever closes the record. US alone is a present
    // parameter of 0, but RS with no value above 0 before it counts as missing, even after "00".
    // Digits stop counting once the next would pass 0x7FFFFFFF: of twenty F only seven are kept.
    auto hex = [] { return pvx::ParamHexRead(); };
    // Reads two characters at most and leaves the rest, even a US that follows. A character that
    // is not a digit still uses up one of the two, so "zz9" gives 0 and leaves "9". US alone is
    // missing here, not 0.
    auto hex2 = [] { return pvx::ParamHexRead2(); };
    RunReadCases({
        {"1a US", "1a" + kUs + "z", hex, 26, "z"},
        {"US alone", kUs, hex, 0, ""},
        {"RS alone", kRs + "z", hex, -1, kRs + "z"},
        {"00 RS", "00" + kRs, hex, -1, kRs},
        {"FF RS", "FF" + kRs, hex, 255, kRs},
        {"end of input", "", hex, -1, ""},
        {"digits then the end", "C8", hex, 200, ""},
        {"other bytes skipped", "1-g2" + kUs, hex, 0x12, ""},
        {"widest value", "7FFFFFFF" + kUs, hex, 0x7FFFFFFF, ""},
        {"digits past the width ignored", "FFFFFFFFFFFFFFFFFFFF" + kUs + "z", hex, 0x0FFFFFFF, "z"},
        {"two of four digits", "ABCD", hex2, 0xAB, "CD"},
        {"two digits then US stays", "0A" + kUs, hex2, 0x0A, kUs},
        {"one digit and US", "5" + kUs + "z", hex2, 5, "z"},
        {"one digit and RS", "5" + kRs, hex2, 5, kRs},
        {"US alone is missing", kUs + "z", hex2, -1, "z"},
        {"RS alone is missing", kRs, hex2, -1, kRs},
        {"end of input", "", hex2, -1, ""},
        {"end after one digit", "A", hex2, -1, ""},
        {"non-digits count", "zz9", hex2, 0, "9"},
    });
}

TEST(RecordReaders, TwoHexBytesWithoutUsReadAsTwoValues) {
    int first = 0, second = 0, third = 0;
    InRun("0AFF" + kRs, [&] {
        // Each call stops after two digits, so the values need no separator: 0A, then FF, then the
        // closing RS.
        first = pvx::ParamHexRead2();
        second = pvx::ParamHexRead2();
        third = pvx::ParamHexRead2();
    });
    EXPECT_EQ(first, 0x0A);
    EXPECT_EQ(second, 0xFF);
    EXPECT_EQ(third, -1);  // RS, given back
}

TEST(RecordReaders, DecimalParameters) {
    // A 0 before RS counts as a value here, while ParamDecReadOpt takes it as missing; before US
    // both return 0. A 0 cut off by the end of the input is missing for both.
    auto dec = [] { return pvx::ParamDecRead(); };
    auto opt = [] { return pvx::ParamDecReadOpt(); };
    // A digit that would pass the limit is dropped and not wrapped: 4294967296 is one too large,
    // so its last digit goes and 429496729 remains.
    auto dec32 = [] { return pvx::ParamDecLongRead(); };
    RunReadCases({
        {"0 RS", "0" + kRs, dec, 0, kRs},
        {"0 RS optional", "0" + kRs, opt, -1, kRs},
        {"1x2 US", "1x2" + kUs + "z", dec, 12, "z"},
        {"1x2 US optional", "1x2" + kUs + "z", opt, 12, "z"},
        {"hex letters skipped", "1A2" + kUs, dec, 12, ""},
        {"US alone", kUs, dec, 0, ""},
        {"US alone optional", kUs, opt, 0, ""},
        {"RS alone", kRs, dec, -1, kRs},
        {"0 at the end", "0", dec, -1, ""},
        {"7 at the end", "7", dec, 7, ""},
        {"0 at the end optional", "0", opt, -1, ""},
        {"empty input", "", dec, -1, ""},
        {"largest int", "2147483647" + kUs, dec, 2147483647, ""},
        {"one digit too many ignored", "2147483648" + kUs, dec, 214748364, ""},
        {"long run ignored past the width", "99999999999999999999" + kUs + "z", dec, 999999999,
         "z"},
        {"dec32 max", "4294967295" + kUs, dec32, 4294967295LL, ""},
        {"dec32 past its width", "42949672950" + kUs, dec32, 4294967295LL, ""},
        {"dec32 one more", "4294967296" + kUs, dec32, 429496729, ""},
        {"dec32 missing", kRs, dec32, -1, kRs},
    });
}

TEST(RecordReaders, WrittenNumbersReadBack) {
    // Covers the change from one digit to two, the largest signed 16-bit value and the largest
    // word.
    const int words[] = {0, 1, 9, 10, 255, 1000, 32767, 65535};
    for (int w : words) {
        // Written in runs of their own and then fed to a third run as its input, so writer and
        // reader meet only through the bytes.
        std::string dec = Written([&] { pvx::ParamDecWord(w); });
        std::string hex = Written([&] { pvx::ParamHexWord(w); });
        // The readers give -1 for a missing value, so -2 still there afterwards would mean that
        // the read did not happen.
        int dec_back = -2, hex_back = -2;
        // Both parameters stand in one stream, so the second is right only if the first reader
        // used up its own US.
        InRun(dec + hex, [&] {
            dec_back = pvx::ParamDecRead();
            hex_back = pvx::ParamHexRead();
        });
        EXPECT_EQ(dec_back, w);
        EXPECT_EQ(hex_back, w);
    }
    std::string longs = Written([] {
        pvx::ParamDecLong(0);
        pvx::ParamDecLong(4294967295u);
    });
    int64_t a = -2, b = -2;
    InRun(longs, [&] {
        a = pvx::ParamDecLongRead();
        b = pvx::ParamDecLongRead();
    });
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 4294967295LL);
}

TEST(RecordReaders, TextParameters) {
    // Reads the parameter to its end and returns the last character in it. A nested record counts
    // as one '.', and a US inside it does not end the outer parameter, so the depth has to be
    // followed. Empty gives 0 and RS gives -1.
    auto last = [] { return pvx::ReadCharParamText(); };
    RunReadCases({
        {"last character", "abc" + kUs + "z", last, 'c', "z"},
        {"ends with a nested record", "ab" + Rec("HEX", "1B" + kUs) + kUs + "z", last, '.', "z"},
        {"a record nested two deep",
         "ab" + Rec("CMT", "x" + Rec("UCS", "82" + kUs) + "y" + kUs) + kUs + "z", last, '.', "z"},
        {"empty", kUs, last, 0, ""},
        {"RS", "ab" + kRs, last, -1, kRs},
        {"end of input", "ab", last, -1, ""},
    });
}

TEST(RecordReaders, ReadParamText) {
    struct Case {
        const char* name;
        std::string input;
        // One place of the size is held back: with 4, three characters of "abcdef" are stored and
        // the rest is read past up to the US, so the stream stands at the next parameter either
        // way.
        int size;
        int result;
        std::string text;
        std::string rest;
    } cases[] = {
        {"plain", "Arial" + kUs + "z", 64, 5, "Arial", "z"},
        {"empty", kUs, 64, 0, "", ""},
        {"missing at RS", kRs, 64, -1, "", kRs},
        {"missing at the end", "", 64, -1, "", ""},
        {"ended by RS", "ab" + kRs, 64, 2, "ab", kRs},
        {"control characters come back",
         "N" + Rec("HEX", "1E" + kUs) + "m" + Rec("HEX", "1B" + kUs) + kUs, 64, 4, "N\x1Em\x1B",
         ""},
        {"extended character", "x" + Rec("UCS", "82" + kUs) + kUs, 64, 2, "x\x82", ""},
        {"other records skipped whole", "a" + Rec("BBT", Rec("EBT") + "9" + kUs) + "b" + kUs, 64, 2,
         "ab", ""},
        {"cut at the buffer, rest skipped", "abcdef" + kUs + "z", 4, 3, "abc", "z"},
        {"ESC without a record", "a" + kEsc + "q" + kRs + "b" + kUs, 64, 2, "ab", ""},
    };
    for (const Case& c : cases) {
        // 64 is also the largest size in the table, so no case lets the reader write past the
        // array.
        char buffer[64] = "untouched";
        int result = -5;
        std::string rest;
        InRun(c.input, [&] {
            result = pvx::ReadParamText(buffer, c.size);
            rest = Rest();
        });
        EXPECT_EQ(result, c.result) << c.name;
        // On -1 the buffer is not looked at, since a missing parameter makes no promise about its
        // contents.
        if (result >= 0) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(result)), c.text) << c.name;
        }
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(RecordReaders, EveryByteRoundTripsThroughATextParameter) {
    std::string all;
    // Starts at 1, so the zero byte is not covered.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    std::string stream = Written([&] {
        pvx::CodeBegin(pvx::codes::IncludeFile);
        // The length is passed along, so the text does not depend on a terminator.
        pvx::ParamText(all.data(), all.size());
        pvx::CodeEnd();
    });
    // Larger than the 255 bytes expected, so nothing is cut off.
    char buffer[512];
    int length = -1;
    int skipped = -1;
    InRun(stream, [&] {
        // Leaves the stream right behind the three letters, where the first parameter starts.
        EXPECT_EQ(pvx::CodeRead(), pvx::codes::IncludeFile);
        length = pvx::ReadParamText(buffer, sizeof buffer);
        // ReadParamText stopped behind the US, so only the RS is left for CodeSkip, and then the
        // input is empty.
        skipped = pvx::CodeSkip();
        EXPECT_EQ(Rest(), "");
    });
    EXPECT_EQ(skipped, 0);
    // Fatal, because the next line reads 255 bytes from the buffer.
    ASSERT_EQ(length, 255);
    EXPECT_EQ(std::string(buffer, 255), all);
}

TEST(RecordReaders, Skipping) {
    // Expects to start inside a record and skips past its own RS. Nested records are counted, so
    // their RS bytes do not end it early. An input that stops too soon still gives 0.
    auto skip = [] { return pvx::CodeSkip(); };
    // Stops behind the very next RS, even when that belongs to a nested record; with "a", a nested
    // BBT, "b", RS and "c", the "b" is still to come.
    auto to_end = [] { return pvx::SkipToCodeEnd(); };
    RunReadCases({
        {"rest of a record", "1" + kUs + kRs + "next", skip, 0, "next"},
        {"nested records counted",
         "a" + Rec("BBT", Rec("XCS", "1" + kUs) + Rec("UCS")) + kUs + kRs + "next", skip, 0,
         "next"},
        {"end of input", "a" + Rec("BBT"), skip, 0, ""},
        {"next RS, nesting not counted", "a" + Rec("BBT") + "b" + kRs + "c", to_end, 0,
         "b" + kRs + "c"},
        {"to the end of input", "abc", to_end, 0, ""},
    });
}

TEST(RecordReaders, LookingAhead) {
    using pvx::codes::BoldOn;
    using pvx::codes::HardReturn;
    std::string hnl = Rec("HNL");
    std::string bold = Rec("BBT", "500" + kUs);
    // Builds a reader for one code. The code is captured by value, because the returned function
    // is called after this one has ended.
    auto is = [](int code) { return [code] { return static_cast<int64_t>(pvx::CodeIs(code)); }; };
    // Looks past text for the first record only. 25 text bytes and the 5 of ESC, GS and the
    // letters are found, one more text byte is not, so the view reaches 30 bytes.
    auto ahead = [](int code) {
        return [code] { return static_cast<int64_t>(pvx::CodeIsAhead(code)); };
    };
    // In each case here the rest equals the input: looking gives all bytes back, whether it finds
    // the code (0) or not (-1).
    RunReadCases({
        {"CodeIs the record", hnl + "x", is(HardReturn), 0, hnl + "x"},
        {"CodeIs another", bold, is(HardReturn), -1, bold},
        {"CodeIs fewer than five bytes", kEsc + kGs + "HN", is(HardReturn), -1, kEsc + kGs + "HN"},
        {"CodeIs empty", "", is(HardReturn), -1, ""},
        {"CodeIs text", "HNL..", is(HardReturn), -1, "HNL.."},
        {"CodeIs GS behind text is no record", "x" + kGs + "HNL" + kRs, is(HardReturn), -1,
         "x" + kGs + "HNL" + kRs},
        {"CodeIsAhead 25 text bytes", std::string(25, 't') + hnl, ahead(HardReturn), 0,
         std::string(25, 't') + hnl},
        {"CodeIsAhead 26 text bytes", std::string(26, 't') + hnl, ahead(HardReturn), -1,
         std::string(26, 't') + hnl},
        {"CodeIsAhead first record only", "ab" + bold + hnl, ahead(HardReturn), -1,
         "ab" + bold + hnl},
        {"CodeIsAhead at the end", "ab" + kEsc + kGs + "HN", ahead(HardReturn), -1,
         "ab" + kEsc + kGs + "HN"},
        {"CodeIsAhead no record", "plain text", ahead(HardReturn), -1, "plain text"},
        {"CodeIsAhead ESC then no GS", "a" + kEsc + "xHNL", ahead(HardReturn), -1,
         "a" + kEsc + "xHNL"},
    });
}

TEST(RecordReaders, TakingAndReadingCodes) {
    using pvx::codes::BoldOn;
    using pvx::codes::HardReturn;
    // The parameters hold a nested record, so a taker that stopped at the first RS would leave
    // part of this one behind.
    std::string bold = Rec("BBT", "500" + kUs + Rec("UCS", "82" + kUs));
    // On a match the whole record is taken, including the nested one. Otherwise each byte already
    // read goes back, four of them when the input ends after "BB".
    auto take = [](int code) {
        return [code] { return static_cast<int64_t>(pvx::CodeTakeIf(code)); };
    };
    // Takes only ESC, GS and the letters, and leaves the parameters for the caller to read or
    // skip.
    auto read = [] { return static_cast<int64_t>(pvx::CodeRead()); };
    RunReadCases({
        {"CodeTakeIf the record", bold + "x", take(BoldOn), 0, "x"},
        {"CodeTakeIf another record", bold + "x", take(HardReturn), -1, bold + "x"},
        {"CodeTakeIf text", "x" + bold, take(BoldOn), -1, "x" + bold},
        {"CodeTakeIf ESC without GS", kEsc + "qBBT", take(BoldOn), -1, kEsc + "qBBT"},
        {"CodeTakeIf cut short in the letters", kEsc + kGs + "BB", take(BoldOn), -1,
         kEsc + kGs + "BB"},
        {"CodeTakeIf empty", "", take(BoldOn), -1, ""},
        {"CodeRead", bold, read, BoldOn, "500" + kUs + Rec("UCS", "82" + kUs) + kRs},
        {"CodeRead text", "abc", read, -1, "abc"},
        {"CodeRead cut short", kEsc + kGs + "B", read, -1, kEsc + kGs + "B"},
    });
}

TEST(RecordReaders, SourceFilterRecord) {
    struct Case {
        const char* name;
        std::string input;
        // 0 stands for no number, either because the record is not the first thing in the input or
        // because it holds a zero.
        int number;
        std::string rest;
    } cases[] = {
        {"leading record", Rec("DID", "19" + kUs) + "Hi", 19, "Hi"},
        {"parameter ended by RS", Rec("DID", "48") + "Hi", 48, "Hi"},
        {"further parameters skipped", Rec("DID", "33" + kUs + "7" + kUs) + "x", 33, "x"},
        {"zero is not kept", Rec("DID", "0" + kUs) + "x", 0, "x"},
        {"text first", "Hi" + Rec("DID", "19" + kUs), 0, "Hi" + Rec("DID", "19" + kUs)},
        {"another record first", Rec("BBT") + "x", 0, Rec("BBT") + "x"},
        {"ESC without GS", kEsc + "xDID19", 0, kEsc + "xDID19"},
        {"cut short", kEsc + kGs + "DI", 0, kEsc + kGs + "DI"},
        {"empty input", "", 0, ""},
    };
    for (const Case& c : cases) {
        int number = -1;
        std::string rest;
        InRun(c.input, [&] {
            // Returns 0 in each case, found or not, so the outcome has to be asked for separately.
            // A record that is found is used up to its RS; anything else stays in the stream
            // untouched.
            EXPECT_EQ(pvx::ReadSourceFilterCode(), 0);
            // Asked inside the run that read it. The case after 33 expects 0, so a number must not
            // carry over from an earlier run.
            number = pvx::SourceFilterNumber();
            rest = Rest();
        });
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(RecordReaders, NothingIsGivenBackAtTheEndOfTheInput) {
    // Each reader meets the end once; a later read still sees the end, not a phantom byte.
    const std::function<void()> readers[] = {
        [] { pvx::ParamHexRead(); },
        [] { pvx::ParamHexRead2(); },
        [] { pvx::ParamDecRead(); },
        [] { pvx::ParamDecReadOpt(); },
        [] { pvx::ReadCharParamText(); },
        [] { pvx::CodeSkip(); },
        [] { pvx::SkipToCodeEnd(); },
        [] { pvx::CodeIs(pvx::codes::BoldOn); },
        [] { pvx::CodeIsAhead(pvx::codes::BoldOn); },
        [] { pvx::CodeTakeIf(pvx::codes::BoldOn); },
        [] { pvx::ReadSourceFilterCode(); },
        [] { pvx::CodeRead(); },
    };
    for (const auto& read : readers) {
        // Starts at a value other than -1, so the check fails if the read after the reader did not
        // take place.
        int after = 0;
        InRun("", [&] {
            read();
            // A reader that gave the -1 back as if it were a byte would make this read return
            // something else.
            after = pvx::InByte();
        });
        EXPECT_EQ(after, -1);
    }
}

}  // namespace
