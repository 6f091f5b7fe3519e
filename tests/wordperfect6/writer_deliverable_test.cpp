// PVX48T as a user runs it: RTF through PVX19F and PVX48T with vlconvert, read back by
// libwpd (wpd2text, wpd2raw), LibreOffice and PVX48F; many frames through pvxhost in one
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_process.h"
#include "intermediate.h"
#include "libreoffice.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using testfilter::TempDir;

std::string Vlconvert() {
    return hosttest::BinDir() + "/vlconvert";
}

int ToWpd(const std::string& rtf, const std::string& wpd) {
    return hosttest::RunProgram(Vlconvert(), {rtf, wpd}).status;
}

// The lines of a text, blanks folded, empty ones left out.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string folded;
        for (char c : line) {
            const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\f';
            if (blank) {
                if (!folded.empty() && folded.back() != ' ') folded += ' ';
            } else {
                folded += c;
            }
        }
        while (!folded.empty() && folded.back() == ' ')
            folded.pop_back();
        if (folded.rfind("\xEF\xBB\xBF", 0) == 0) folded = folded.substr(3);
        if (!folded.empty()) lines.push_back(folded);
    }
    return lines;
}

constexpr char kStyledRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\n"
    "\\pard First paragraph with {\\b bold} text.\\par\n"
    "\\pard Second {\\i italic} and {\\ul underlined} words.\\par\n"
    "\\pard {\\f1 Arial caf\\'e9 line}\\par\n"
    "}\n";

TEST(Wp6WriterDeliverable, RtfBecomesAWordPerfectFileThatLibwpdReads) {
    if (wp6test::FindProgram("wpd2text").empty() || wp6test::FindProgram("wpd2raw").empty())
        GTEST_SKIP() << "libwpd-tools (wpd2text, wpd2raw) are not installed";
    TempDir dir;
    const std::string rtf = dir.File("a.rtf");
    const std::string wpd = dir.File("a.wpd");
    testfilter::WriteFile(rtf, kStyledRtf);
    ASSERT_EQ(ToWpd(rtf, wpd), 0);
    const std::vector<std::string> text = Paragraphs(wp6wtest::RunTool("wpd2text", wpd));
    const std::vector<std::string> want = {"First paragraph with bold text.",
                                           "Second italic and underlined words.",
                                           "Arial caf\xC3\xA9 line"};
    EXPECT_EQ(text, want);

    const wp6test::AttributedText raw = wp6test::OracleText(wp6wtest::RunTool("wpd2raw", wpd));
    std::string bold, italic, underline;
    std::set<std::string> fonts;
    for (const wp6test::AttributedChar& c : raw) {
        if (c.a.bold) bold += static_cast<char>(c.c);
        if (c.a.italic) italic += static_cast<char>(c.c);
        if (c.a.underline) underline += static_cast<char>(c.c);
        if (c.attributed) fonts.insert(c.a.font);
    }
    EXPECT_EQ(bold, "bold");
    EXPECT_EQ(italic, "italic");
    EXPECT_EQ(underline, "underlined");
    EXPECT_TRUE(fonts.count("Arial")) << "fonts seen: " << fonts.size();
}

TEST(Wp6WriterDeliverable, LibreOfficeAndTheReaderReadTheWrittenFile) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir dir;
    const std::string rtf = dir.File("b.rtf");
    const std::string wpd = dir.File("b.wpd");
    testfilter::WriteFile(rtf, kStyledRtf);
    ASSERT_EQ(ToWpd(rtf, wpd), 0);
    lotest::ConvertAll({wpd}, "txt:Text", dir.File("out"), dir.File("profile"));
    const std::vector<std::string> lo = Paragraphs(testfilter::ReadFile(dir.File("out/b.txt")));
    EXPECT_EQ(lo, (std::vector<std::string>{"First paragraph with bold text.",
                                            "Second italic and underlined words.",
                                            "Arial caf\xC3\xA9 line"}));
    // Back to RTF through PVX48F and PVX19T.
    const std::string back = dir.File("back.rtf");
    ASSERT_EQ(hosttest::RunProgram(Vlconvert(), {wpd, back}).status, 0);
    const std::string again = testfilter::ReadFile(back);
    EXPECT_NE(again.find("First paragraph with "), std::string::npos);
    EXPECT_NE(again.find("\\b"), std::string::npos);
}

// The letters and digits of a text (what every code page of the intermediate format holds).
std::string Letters(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c) != 0 && c < 0x80) out += static_cast<char>(c);
    return out;
}

// Every paragraph LibreOffice reads from a corpus RTF file, libwpd reads from the file PVX48T
// wrote from it: its letters and digits, in order (characters outside the intermediate
// format's code pages and generated numbers aside).
TEST(Wp6WriterDeliverable, CorpusRtfParagraphsSurvive) {
    if (lotest::Soffice().empty() || wp6test::FindProgram("wpd2text").empty())
        GTEST_SKIP() << "LibreOffice or libwpd-tools are not installed";
    const std::filesystem::path corpus = VORLIN_CORPUS_DIR;
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
        if (e.path().extension() == ".rtf") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    // Files whose text partly lives in what the writer does not write yet (notes, headers,
    // generated text): they must convert, but are not compared.
    const std::set<std::string> later = {
        "abiword-testsuite-7081-genealogy.abw.exp.raw",  // footnote numbers
        "abiword-testsuite-RTF-Spec-1.5",                // contents page numbers, headers
        "abiword-testsuite-guadec-4",                    // footnote numbers
        "tika-testRTFVarious",                           // a footnote
        "testRTF",                                       // a header
    };
    if (files.empty()) GTEST_SKIP() << "no RTF files in the corpus";
    TempDir dir;
    std::vector<std::string> copies;  // LibreOffice names its outputs after the inputs
    for (size_t i = 0; i < files.size(); ++i)
        copies.push_back(files[i]);
    lotest::ConvertAll(copies, "txt:Text", dir.File("lo"), dir.File("profile"));
    for (const std::string& file : files) {
        const std::string stem = std::filesystem::path(file).stem().string();
        const std::string wpd = dir.File(stem + ".wpd");
        const int result = ToWpd(file, wpd);
        EXPECT_TRUE(result == 0 || result == 5 || result == 12) << file << ": " << result;
        const std::string lo_text = dir.File("lo/" + stem + ".txt");
        ASSERT_TRUE(testfilter::Exists(wpd)) << file;
        if (!testfilter::Exists(lo_text) || later.count(stem) != 0) continue;
        const std::string ours = wp6wtest::RunTool("wpd2text", wpd);
        const std::string letters = Letters(ours);
        for (const std::string& p : Paragraphs(testfilter::ReadFile(lo_text)))
            EXPECT_NE(letters.find(Letters(p)), std::string::npos) << file << ": \"" << p << "\"";
    }
}

// 150 frames, converted twice in one process: the second run writes what a run of its own
// does, all 150 boxes.
TEST(Wp6WriterDeliverable, RepeatedRunsInOneProcessWriteTheSameFile) {
    TempDir dir;
    Stream s;
    for (int i = 0; i < 150; ++i)
        s.Rec(FrameBegin, {"0", "0", "1", "0", "0", "1", "1440", "720", "0", "0", "0", "0", "0",
                           "0", "0", "0", "0", "", "0"})
            .Text("box " + std::to_string(i))
            .Rec(FrameEnd)
            .Par();
    const std::string in = dir.File("x.int");
    testfilter::WriteFile(in, s.bytes());
    const std::vector<std::string> tail = {"-f", "WordPerfect 6.1", "-o", "/DT"};
    std::vector<std::string> once = {"to", "PVX48T", in, dir.File("once.wpd")};
    once.insert(once.end(), tail.begin(), tail.end());
    std::vector<std::string> twice = {"--repeat", "2", "to", "PVX48T", in, dir.File("twice.wpd")};
    twice.insert(twice.end(), tail.begin(), tail.end());
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), once).status, 0);
    ASSERT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), twice).status, 0);
    const std::string a = testfilter::ReadFile(dir.File("once.wpd"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, testfilter::ReadFile(dir.File("twice.wpd")));
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    const std::string raw = wp6wtest::RunTool("wpd2raw", dir.File("twice.wpd"));
    size_t boxes = 0;
    for (size_t at = raw.find("openTextBox"); at != std::string::npos;
         at = raw.find("openTextBox", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 150u);
}

}  // namespace
