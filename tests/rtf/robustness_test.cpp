// Hostile and broken documents: every one converts to a well-formed stream or fails cleanly,
// never crashes, hangs or overruns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "host_process.h"
#include "pvx/warnings.h"
#include "reader/group_state.h"
#include "rtf_test_support.h"
#include "test_files.h"

namespace {

using rtftest::ConvertRtf;

void ExpectWellFormed(const std::string& rtf, const std::string& what) {
    auto c = ConvertRtf(rtf);
    EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << what << ": " << c.result;
    EXPECT_TRUE(c.problems.empty()) << what << ": " << c.problems.front();
}

bool HasReason(const char* reason) {
    for (const pvx::WarningNote& note : pvx::WarningNotes()) {
        if (note.reason == reason) return true;
    }
    return false;
}

// Groups deeper than the reader keeps state for are skipped whole, with the warning that parts
// were left out; the groups around them keep their state.
TEST(RtfRobustness, GroupsBeyondTheDepthBoundAreSkippedWhole) {
    const size_t bound = pvx::rtf::kMaxGroupDepth;
    // The document's own group and the ones opened here.
    const std::string within(bound - 1, '{');
    auto kept = ConvertRtf("{\\rtf1 " + within + "\\b x" + std::string(bound - 1, '}') + "y}");
    ASSERT_EQ(kept.result, 0);
    EXPECT_EQ(rtftest::PlainText(kept), "xy");
    EXPECT_EQ(rtftest::Count(kept.body, "<BoldOff>y"), 1) << "the outer state comes back";

    const std::string beyond(bound + 1000, '{');
    auto deep = ConvertRtf("{\\rtf1 a" + beyond + "\\b x{\\*\\bin3 }}}}" +
                           std::string(bound + 1000, '}') + "y}");
    ASSERT_EQ(deep.result, 12);
    EXPECT_TRUE(deep.problems.empty()) << deep.problems.front();
    EXPECT_EQ(rtftest::PlainText(deep), "ay");
    EXPECT_EQ(rtftest::Count(deep.body, "<BoldOn>"), 0);
    EXPECT_TRUE(HasReason(pvx::why::kGroupsTooDeep));

    // Cut off deep inside: the end of the input is reported last, and the last warning is the
    // run's result.
    auto cut = ConvertRtf("{\\rtf1 a" + beyond + "x");
    EXPECT_EQ(cut.result, 5);
    EXPECT_TRUE(HasReason(pvx::why::kGroupsTooDeep));
    EXPECT_TRUE(HasReason(pvx::why::kInputEndsEarly));
}

// Built with sanitizers, a process's memory says nothing about the reader's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A hundred million opening braces streamed through a pipe into pvxhost: the run ends within
// a minute with a warning and keeps its memory small, since no state is kept per level past
// the bound. The groups are skipped (12) and the input ends with them open (5); the end is
// reported last, and the runtime keeps the last warning, so the result is 5.
TEST(RtfRobustness, AHundredMillionBracesThroughAPipe) {
    testfiles::TempDir scratch;
    const std::string host = hosttest::Pvxhost();
    const std::string out = scratch.File("out.int");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::close(input[0]);
        ::close(input[1]);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(host.c_str(), host.c_str(), "from", "PVX19F", "/dev/stdin", out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::signal(SIGPIPE, SIG_IGN);
    const std::string head = "{\\rtf1 ";
    bool written = ::write(input[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const std::string block(1 << 20, '{');
    for (int i = 0; written && i < 100000000 / (1 << 20); ++i) {
        for (size_t done = 0; written && done < block.size();) {
            ssize_t n = ::write(input[1], block.data() + done, block.size() - done);
            written = n > 0;
            if (written) done += static_cast<size_t>(n);
        }
    }
    ::close(input[1]);
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_TRUE(written) << "pvxhost stopped reading";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_LT(seconds, 60);
    if (!kSanitized) {
        EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "peak resident KiB";
    }
}

TEST(RtfRobustness, BrokenStructures) {
    const std::string cases[] = {
        "{\\rtf1{\\fonttbl{\\f0 Unclosed",
        "{\\rtf1{\\fonttbl{\\f0{\\*\\panose 0202",
        "{\\rtf1{\\fonttbl\\f",
        "{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'n') + ";}}x\\f0 y}",
        "{\\rtf1{\\colortbl;\\red",
        "{\\rtf1{\\colortbl" + std::string(200, ';') + "}\\cf40 x\\cf31 y}",
        "{\\rtf1{\\*\\unknown {{{{",
        "{\\rtf1 \\bin99999999999 x",
        "{\\rtf1 \\bin-5 x}",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'e",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt",
        "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}",
        "{\\rtf1{\\pict\\wmetafile8\\bin4 }}}}}x}",
        "{\\rtf1{\\stylesheet{\\s1 \\bin2 }};}}x}",
        "{\\rtf1\\pntxta",
        "{\\rtf1{\\pntxta\\'41\\'",
        "{\\rtf1\\template",
        "{\\rtf1\\template x\\\\",
        std::string(
            "{\\rtf1 \\li2147483647\\fi2147483647\\ri2147483647\\sa2147483647\\sb2147483647 "
            "x\\par") +
            "\\margl2147483647\\margr2147483647\\deftab2147483647\\tx2147483647 y\\tab z\\par}",
        "{\\rtf1 \\li-2147483647\\fi-2147483647\\ri-2147483647\\deftab-1 x\\tab y\\par}",
        "{\\rtf1 \\deftab0 x\\tab\\tab y}",
        "{\\rtf1 " +
            [] {
                std::string s;
                for (int i = 0; i < 80; ++i)
                    s += "\\tx" + std::to_string(100 * i);
                return s;
            }() +
            " a\\tab b\\par}",
        "{\\rtf1 \\fs1 " + std::string(3000, 'x') + "}",
        "{\\rtf1 \\v\\deleted\\v0\\deleted0 \\v a\\deleted b\\plain c}",
        "{\\rtf1 {\\*\\atnid a{\\*\\atnauthor b}}{\\*\\annotation c\\par d}}",
        "{\\rtf1 \x1b\x1d\x1e\x1f\x7f\x80\xff}",
        "{\\rtf1 \\u\\u-\\u99999999999 x}",
    };
    for (const std::string& rtf : cases)
        ExpectWellFormed(rtf, rtf.substr(0, 60));
}

// Random documents built from the pieces RTF is made of.
TEST(RtfRobustness, RandomDocumentsGiveWellFormedStreams) {
    const std::vector<std::string> pieces = {
        "{",
        "}",
        "{",
        "}",
        "\\",
        " ",
        "x",
        "word ",
        "\r\n",
        ";",
        "-",
        "*",
        "'",
        "0",
        "12",
        "\\b",
        "\\i0",
        "\\ul",
        "\\ulw",
        "\\v",
        "\\deleted",
        "\\plain",
        "\\par",
        "\\line",
        "\\page",
        "\\tab",
        "\t",
        "\\qc",
        "\\qr",
        "\\qj",
        "\\ql",
        "\\pard",
        "\\li720",
        "\\fi-360",
        "\\ri500",
        "\\sa240",
        "\\sb480",
        "\\sl-360",
        "\\tx1440",
        "\\tqr",
        "\\tqdec",
        "\\tldot",
        "\\deftab360",
        "\\margl1000",
        "\\margr900",
        "\\f1",
        "\\fs40",
        "\\cf2",
        "\\lang1031",
        "{\\fonttbl",
        "{\\f1 Arial;}",
        "\\f2 MS LineDraw;",
        "{\\colortbl;\\red255;",
        "\\'e9",
        "\\'c4",
        "\\'",
        "\\u8217?",
        "\\bin3 ",
        "{\\*\\x ",
        "{\\*\\fonttbl",
        "\\lquote",
        "\\emdash",
        "\\ansi",
        "\\mac",
        "\\pc",
        "{\\*\\atnid ",
        "\\annotation",
        "{\\field{\\*\\fldinst ",
        "{\\fldrslt ",
        "\\pntxta ",
        "\\template x ",
        "\\~",
        "\\-",
        "\\_",
        "\\:",
        "\\{",
        "\\}",
        "\\\\",
        "\x1b",
        "\x1e",
        "\xe9",
        "\x80",
        "\\shading2000",
        "\\keep",
        "\\chpgn",
        "\\chdate",
        // Tables, frames, styles, sections, sub-documents, fields and entries.
        "\\trowd",
        "\\cellx1000",
        "\\cellx1000",
        "\\trgaph108",
        "\\trqc",
        "\\trrh400",
        "\\clmgf",
        "\\clmrg",
        "\\clbrdrt\\brdrs",
        "\\box\\brdrdb",
        "\\intbl",
        "\\cell",
        "\\row",
        "\\posx1440",
        "\\posyc",
        "\\absw2000",
        "\\phpg",
        "{\\stylesheet{\\s1\\b\\qc\\li720 One;}{\\s2\\posx100\\tx300 Two;}}",
        "\\s1",
        "\\s2",
        "\\sect",
        "\\sectd",
        "\\sbknone",
        "\\cols2",
        "\\colno1\\colw500",
        "\\column",
        "\\linemod5",
        "\\paperw9000",
        "\\paperh-1",
        "\\margt99999",
        "\\pgnstart7",
        "\\pgnlcrm",
        "\\landscape",
        "\\titlepg",
        "{\\header ",
        "{\\footerf ",
        "{\\footnote ",
        "\\ftnalt",
        "\\chftn",
        "{\\info{\\title ",
        "{\\*\\revtbl ",
        "{\\field{\\*\\fldinst PAGE \\\\* roman}",
        "{\\field{\\*\\fldinst DATE \\\\@ \"dd MMM\"}",
        "{\\field{\\*\\fldinst PAGEREF x}",
        "{\\field{\\*\\fldinst SYMBOL 200}",
        "{\\field{\\*\\fldinst TOC}",
        "{\\*\\bkmkstart b}",
        "{\\*\\bkmkend b}",
        "{\\xe ",
        "{\\tc\\tcl2 ",
    };
    std::mt19937 random(20240521);
    for (int doc = 0; doc < 600; ++doc) {
        std::string rtf = "{\\rtf1 ";
        int length = std::uniform_int_distribution<int>(1, 400)(random);
        for (int i = 0; i < length; ++i) {
            rtf += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        }
        ExpectWellFormed(rtf, "document " + std::to_string(doc));
        if (HasFailure()) break;
    }
}

}  // namespace

namespace {

// A document cut off anywhere keeps what was read and says that the input is damaged (5),
// wherever the cut falls: inside a group, a control word, a hex escape, a destination the
// reader reads itself, picture data or \bin data. The whole document converts without one.
TEST(RtfRobustness, EveryCutOfADocumentIsReportedAsDamaged) {
    const std::string documents[] = {
        // Three paragraphs as a simple writer makes them.
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\pard First \\b bold\\b0  "
        "paragraph.\\par Second caf\\'e9.\\par Third.\\par}",
        // The same with what ordinary documents carry around their text.
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fcharset238 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}}"
        "{\\info{\\title T}{\\author A}}{\\header \\pard Head\\par}"
        "\\pard\\s1 Za\\'bf\\'f3\\u322\\'b3\\par"
        "\\pard x{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} y{\\*\\bkmkstart b}z{\\*\\bkmkend b}"
        "{\\footnote\\pard note}\\par"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
        "{\\pict\\wmetafile8\\picw10\\pich10 0100090000}{\\pict\\macpict\\bin4 \\{}x}"
        "\\pard Last.\\par}",
    };
    for (const std::string& document : documents) {
        ASSERT_EQ(ConvertRtf(document).result, 0) << document;
        // Shorter than "{\rtf" it is no RTF file at all.
        for (size_t length = 5; length < document.size(); ++length) {
            const std::string cut = document.substr(0, length);
            auto c = ConvertRtf(cut);
            ASSERT_EQ(c.result, 5) << cut;
            EXPECT_TRUE(c.problems.empty()) << cut << ": " << c.problems.front();
        }
    }
}

}  // namespace
