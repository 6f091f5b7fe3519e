// pvxdump: the listing of a hand-made stream, the check of malformed streams, and streams
// written by the runtime's record writers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>

#include "dump.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

// Streams are built in two ways, by hand from the frame bytes with Rec or by the runtime's writers
// through WrittenInRun, and then judged by pvxdump. Some tests call its Listing, Examine and
// ProblemReport directly; others run the program through RunDump to see its exit status and
// output. The writers hand their bytes to callbacks that share g_written, which WrittenInRun
// empties before each run.
const std::string kEsc = "\x1B";
const std::string kGs = "\x1D";
const std::string kRs = "\x1E";
const std::string kUs = "\x1F";

// A record is ESC GS, the code's letters, the body and RS. Each parameter in the body brings its
// own US, and a nested record is simply part of the body. With three letters the length is 6 plus
// the body: Rec("DID", "19" + kUs) takes 9 bytes, so what follows it starts at offset 9.
std::string Rec(const std::string& letters, const std::string& body = "") {
    return kEsc + kGs + letters + body + kRs;
}

struct Result {
    // The program's exit status, or -1 when it could not be started or did not exit normally.
    int status;
    std::string output;  // standard output and standard error together
};

Result RunDump(const std::string& arguments) {
    std::string command = std::string(PVXDUMP_PATH) + " " + arguments + " 2>&1";
    Result r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    size_t n;
    // The output is read to its end before pclose, so the program cannot block on a full pipe
    // while pclose waits for it.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.output.append(buffer, n);
    }
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The callbacks are plain functions and cannot carry state of their own, so the bytes collect
// here.
std::string g_written;

void CollectByte(int byte) {
    g_written.push_back(static_cast<char>(byte));
}

// Removes the last collected byte and returns it, or -1 when there is none. The cast to unsigned
// char keeps a byte 0xFF at 255, apart from that -1.
int TakeBackByte() {
    if (g_written.empty()) return -1;
    int byte = static_cast<unsigned char>(g_written.back());
    g_written.pop_back();
    return byte;
}

// What body writes through the runtime's output stream inside a run.
std::string WrittenInRun(const std::function<void()>& body) {
    g_written.clear();
    // The output must be redirected before body writes, and inside the run. A failed run is
    // recorded without ending the test, and the bytes collected so far are still returned.
    EXPECT_EQ(RunInside([&](int, char**) {
                  pvx::OutputToCallback(CollectByte, TakeBackByte);
                  body();
                  return 0;
              }),
              0);
    return g_written;
}

TEST(PvxDump, ListsAHandMadeStream) {
    // Forty hex digits stand for 20 bytes of data, enough for the listing to shorten them with
    // dots.
    std::string hex(40, 'A');
    std::string stream =
        Rec("DID", "19" + kUs) +
        Rec("SSI", "Sub" + Rec("HEX", "1E" + kUs) + "ject" + kUs + "Ann" + kUs) +
        Rec("FDT", "1" + kUs + "3" + kUs + "00" + kUs + "0" + kUs + "Arial" + kUs + "00" + kUs) +
        "Hi \"x\"\\" + Rec("BBT", "500" + kUs) + "b" + Rec("EBT") +
        Rec("XCS", "819" + kUs + "E9" + kUs) + Rec("UCS", "82" + kUs) +
        Rec("PCT", "0" + kUs + hex + kUs) +
        Rec("SYT", "Body" + kUs + "2" + kUs + Rec("SYP", "0" + kUs) + Rec("SEP")) +
        Rec("EOD", "q" + kUs) + Rec("HNL");
    // Each line starts with the hex offset of its record's ESC or of its first text byte. A nested
    // record leaves a mark such as \[HEX] in its parent's text and gets an indented line with its
    // own offset: SSI starts at 9, its five opening bytes and "Sub" take 8, so HEX stands at 0x11.
    const std::string expected =
        "00000000 DID SourceFilterId filter=19\n"
        "00000009 SSI DocumentSummary subject=\"Sub\\[HEX]ject\" author=\"Ann\"\n"
        "00000011   HEX ControlCharacter char=1E\n"
        "00000024 FDT FontTable count=1 values=3 zero=00 font[1]=0 face[1]=\"Arial\" value[1]=00\n"
        "0000003C \"Hi \\\"x\\\"\\\\\"\n"
        "00000043 BBT BoldOn weight=500\n"
        "0000004D \"b\"\n"
        "0000004E EBT BoldOff\n"
        "00000054 XCS CodePageCharacter code_page=819 char=E9\n"
        "00000061 UCS ExtendedCharacter char=82\n"
        "0000006A PCT PictureData zero=0 data=[20 bytes] AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...\n"
        "0000009B SYT NamedFormatDefinition name=\"Body\" number=2 codes=\"\\[SYP]\\[SEP]\"\n"
        "000000A7   SYP NamedFormatType kind=0\n"
        "000000AF   SEP NamedFormatOffCodes\n"
        "000000B6 EOD QuietCode11E5 \"q\"\n"
        "000000BE HNL HardReturn\n";
    EXPECT_EQ(pvxdump::Listing(stream), expected);

    TempDir dir;
    WriteFile(dir.File("s.int"), stream);
    Result listed = RunDump(dir.File("s.int"));
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output, expected);
    // A well-formed stream passes the check without any output.
    Result checked = RunDump("--check " + dir.File("s.int"));
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.output, "");
}

TEST(PvxDump, ProblemsStandBelowTheirLines) {
    // The HNL record takes 10 bytes, so "a" is at 0xA, the stray RS at 0xB and ZZZ at 0xC. The RS
    // is listed with the text around it, but its problem carries its own offset.
    std::string stream = Rec("HNL", "1" + kUs + "2" + kUs) + "a" + kRs + Rec("ZZZ");
    EXPECT_EQ(pvxdump::Listing(stream),
              "00000000 HNL HardReturn spacing=1 \"2\"\n"
              "00000000 ! HardReturn takes 0 to 1 parameter, found 2\n"
              "0000000A \"a\\x1E\"\n"
              "0000000B ! RS outside a record\n"
              "0000000C ZZZ ?\n"
              "0000000C ! unknown code \"ZZZ\"\n");
}

TEST(PvxDump, CheckRejectsMalformedStreamsWithTheOffset) {
    struct Case {
        const char* name;
        std::string stream;
        // Where the first problem is expected. Unknown codes, wrong counts and unended records
        // point at the record's ESC, a bad parameter at its first byte (5 in a record that opens
        // the stream), and a stray frame byte at itself.
        size_t offset;
        std::string message;
    } cases[] = {
        {"unterminated record", "ab" + kEsc + kGs + "BBT500" + kUs, 2, "record not ended by RS"},
        {"unterminated around a nested one",
         Rec("DID", "19" + kUs) + kEsc + kGs + "CMTx" + Rec("BBT"), 9, "record not ended by RS"},
        {"cut short in the code", "x" + kEsc + kGs + "BB", 1, "record not ended by RS"},
        {"unknown code", "x" + Rec("ZZZ"), 1, "unknown code \"ZZZ\""},
        {"letters outside the sets", Rec("bbt"), 0, "unknown code \"bbt\""},
        {"frame byte as a letter", Rec("B" + kUs + "T"), 0, "unknown code \"B\\x1FT\""},
        {"too many parameters", Rec("HNL", "1" + kUs + "2" + kUs), 0,
         "HardReturn takes 0 to 1 parameter, found 2"},
        {"too few parameters", "Hi" + Rec("XCS", "819" + kUs), 2,
         "CodePageCharacter takes 2 parameters, found 1"},
        {"count of a table", Rec("CDS", "08" + kUs + "1" + kUs + "1" + kUs), 0,
         "ColumnDefinition takes 8 parameters, found 3"},
        {"parameter of the wrong kind", Rec("UCS", "G1" + kUs), 5,
         "ExtendedCharacter parameter 1 (char) is not a hex byte"},
        {"parameter not ended by US", Rec("DID", "19"), 5,
         "SourceFilterId parameter 1 (filter) is not ended by US"},
        {"RS outside a record", "a" + kRs + "b", 1, "RS outside a record"},
        {"US outside a record", "ab" + kUs, 2, "US outside a record"},
        {"GS outside a record", kGs + "HNL", 0, "GS outside a record"},
        {"ESC without GS", "a" + kEsc + "b", 1, "ESC not followed by GS"},
        {"GS inside a record", Rec("CMT", "a" + kGs + "b" + kUs), 6,
         "GS inside a record, not after ESC"},
    };
    for (const Case& c : cases) {
        pvxdump::Parsed parsed = pvxdump::Examine(c.stream);
        // Must end the test here, because the next lines read the first problem. Later problems in
        // the same stream are not compared.
        ASSERT_FALSE(parsed.problems.empty()) << c.name;
        EXPECT_EQ(parsed.problems[0].offset, c.offset) << c.name;
        EXPECT_EQ(parsed.problems[0].message, c.message) << c.name;
    }
}

TEST(PvxDump, CheckReportsOnStandardErrorAndFails) {
    TempDir dir;
    // "abc" takes 3 bytes and the ZZZ record 6, which puts the unended BBT at offset 9.
    WriteFile(dir.File("bad.int"), "abc" + Rec("ZZZ") + kEsc + kGs + "BBT");
    Result r = RunDump("--check " + dir.File("bad.int"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("2 problems"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("offset 3 (0x3): unknown code \"ZZZ\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("offset 9 (0x9): record not ended by RS"), std::string::npos)
        << r.output;

    // Status 2 means the check could not be made, for a missing file or bad arguments; 1 is for
    // problems found.
    EXPECT_EQ(RunDump("--check " + dir.File("missing.int")).status, 2);
    EXPECT_EQ(RunDump("").status, 2);
    EXPECT_EQ(RunDump("--bogus " + dir.File("bad.int")).status, 2);
}

TEST(PvxDump, ManyProblemsAreCutShort) {
    std::string stream;
    for (int i = 0; i < 150; ++i) {
        stream += kRs;
    }
    pvxdump::Parsed parsed = pvxdump::Examine(stream);
    ASSERT_EQ(parsed.problems.size(), 150u);
    // Examine keeps all 150 problems and only the report is cut: offsets 0 to 99 are listed, and
    // 150 - 100 = 50 are summed up.
    std::string report = pvxdump::ProblemReport(parsed.problems, 100);
    EXPECT_NE(report.find("offset 99 (0x63): RS outside a record\n... and 50 more\n"),
              std::string::npos);
}

TEST(PvxDump, WhatTheRecordWritersWritePassesTheCheck) {
    std::string stream = WrittenInRun([] {
        using namespace pvx;
        CodeBegin(codes::SourceFilterId);
        ParamDecWord(97);
        CodeEnd();
        CodeBegin(codes::FontTable);
        // One font: the count comes first, then two values for the whole table, then the font's
        // number, face and value.
        ParamDecWord(1);
        ParamDecWord(3);
        ParamHexByteUs(0);
        ParamDecWord(0);
        ParamText("Courier New");
        ParamHexByteUs(0);
        CodeEnd();
        CodeBegin(codes::LeftRightMargins);
        for (int v : {13, 72, 13, 72, 1800, 10440}) {
            ParamDecWord(v);
        }
        CodeEnd();
        CodeBegin(codes::TableRow);
        ParamDecWord(2);
        ParamDecWord(1);
        ParamDecWord(240);
        ParamHexWord(0x1111);
        ParamHex16(0x2222);
        ParamDecWord(0);
        CodeEnd();
        CodeBegin(codes::PictureData);
        // The digits form one parameter without separators, so the US that ends it is written by
        // hand after the loop. b runs up to 299, past what one byte holds.
        for (int b = 0; b < 300; ++b) {
            PutHexByte(b);
        }
        OutByte(pvx::kUs);
        CodeEnd();
        CodeBegin(codes::DateTime);
        for (int c : {0x31, 0x2F, 0x32, 0}) {
            ParamHexByte(c, 1);
        }
        CodeEnd();
        CodeBegin(codes::DocumentSummary);
        // A raw US here would end the parameter after "sub" and leave one too many in the record.
        ParamText("sub\x1Fject");
        CodeEnd();
        CodeBegin(codes::PictureParameters);
        // Larger than a signed 32-bit number can hold (2147483647), so a writer that treated it as
        // signed would change it.
        ParamDecLong(4000000000u);
        ParamDecLong(1);
        for (int i = 0; i < 6; ++i) {
            ParamDecWord(-1);
        }
        CodeEnd();
        CodeBare(codes::HardReturn);
    });
    pvxdump::Parsed parsed = pvxdump::Examine(stream);
    EXPECT_TRUE(parsed.problems.empty()) << pvxdump::ProblemReport(parsed.problems, 10);
}

TEST(PvxDump, ADocumentNameWithFrameBytesKeepsTheStreamWhole) {
    // The literal is split because "d" is a hex digit: written together, \x1Ed would be read as
    // one escape.
    const std::string name =
        "my\x1E"
        "doc\x1B"
        "name.rtf";
    std::string stream = WrittenInRun([&] {
        pvx::CodeBegin(pvx::codes::IncludeFile);
        pvx::ParamText(name.c_str());
        pvx::ParamDecWord(1);
        pvx::CodeEnd();
        pvx::CodeBare(pvx::codes::HardReturn);
    });
    TempDir dir;
    WriteFile(dir.File("name.int"), stream);
    Result checked = RunDump("--check " + dir.File("name.int"));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(RunDump(dir.File("name.int")).output,
              "00000000 FIC IncludeFile file=\"my\\[HEX]doc\\[HEX]name.rtf\" kind=1\n"
              "00000007   HEX ControlCharacter char=1E\n"
              "00000013   HEX ControlCharacter char=1B\n"
              "00000028 HNL HardReturn\n");

    // The same name written byte for byte would end the record inside the name.
    std::string naive = Rec("FIC", name + kUs + "1" + kUs) + Rec("HNL");
    // The raw RS ends the record right after "my", before any US.
    EXPECT_FALSE(pvxdump::Examine(naive).problems.empty());

    // And it reads back as it was written.
    std::string back;
    int next = 0;
    std::string path = dir.File("name.int");
    RunInside([&](int, char**) {
        // The reads follow the order of writing: code, name, number. CodeSkip then leaves the
        // first record so that CodeIs can look at the next, and the stream is closed before its
        // file.
        pvx::FileHandle in = pvx::FileOpenMode(path.c_str(), 1);
        EXPECT_EQ(pvx::StreamOpen(in, pvx::kNoFile, 512), 0);
        EXPECT_EQ(pvx::CodeRead(), pvx::codes::IncludeFile);
        char buffer[64];
        int length = pvx::ReadParamText(buffer, sizeof buffer);
        // A negative length leaves back empty, so the comparison with name below fails.
        if (length >= 0) back.assign(buffer, static_cast<size_t>(length));
        EXPECT_EQ(pvx::ParamDecRead(), 1);
        pvx::CodeSkip();
        next = pvx::CodeIs(pvx::codes::HardReturn);
        pvx::StreamClose();
        pvx::FileClose(in);
        return 0;
    });
    EXPECT_EQ(back, name);
    EXPECT_EQ(next, 0);
}

}  // namespace
