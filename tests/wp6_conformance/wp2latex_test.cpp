// wp2latex, a WordPerfect reader with a parser of its own (not libwpd), as a second reader of
// what PVX48T writes: a hand-made RTF document with a header, a footnote, a table, a text box
// and sharp s, written as WordPerfect 6.1; and the document area's raw byte 0x20, which
// WordPerfect reads as the sharp s, in a hand-made WordPerfect file and in our copy of it.
#include <gtest/gtest.h>

#include <string>

#include "conformance_files.h"
#include "host_process.h"
#include "test_files.h"
#include "work_dir.h"
#include "wp6_oracle.h"

namespace {

using namespace wp6conf;

// A hex escape in RTF takes exactly two digits, so "Stra\'dfe" is byte DF, the sharp s of code
// page 1252, followed by the letter e. The positions are in twips, 1440 to the inch: the box
// stands one inch from the left and from the top and is two inches wide. That positioned paragraph
// is the one expected as a text box.
constexpr char kHandMadeRtf[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "{\\header \\pard Running head text\\par}\n"
    "\\pard Body with a note{\\super\\chftn}{\\footnote \\pard{\\super\\chftn} Note body "
    "text.}\\par\n"
    "\\pard Stra\\'dfe und Gru\\'df\\par\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Cell one\\cell Cell two\\cell\\row\n"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Cell three\\cell Cell four\\cell\\row\n"
    "\\pard\\posx1440\\posy1440\\absw2880 Boxed words\\par\n"
    "\\pard After the box\\par\n"
    "}\n";

// The same statuses pass as in the other conformance tests; what was written is then judged by its
// content.
bool Succeeded(int status) {
    return status == 0 || status == 5 || status == 12;
}

// The LaTeX wp2latex writes for a WordPerfect file (empty when it fails).
std::string Latex(const interop::WorkDir& dir, const std::string& wpd, const std::string& name) {
    const std::string tex = dir.File(name + ".tex");
    // The caller must have made sure that wp2latex is installed, since the found path is run as it
    // is.
    const auto run = hosttest::RunProgram(wp6test::FindProgram("wp2latex"), {wpd, tex}, dir.path());
    // Both a zero status and the file are required, so the output of a run that failed halfway is
    // not judged.
    return run.status == 0 && testfiles::Exists(tex) ? testfiles::ReadFile(tex) : std::string();
}

// The text between the first `open` at or after `from` and the `close` that follows it.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    size_t from = 0) {
    // The close is sought only behind the open, and the first one ends the text, with no regard to
    // nesting: "\footnote{a {b} c}" with "}" gives "a {b". A missing open gives "", a missing
    // close everything up to the end.
    const size_t at = text.find(open, from);
    if (at == std::string::npos) return "";
    const size_t end = text.find(close, at + open.size());
    return text.substr(at + open.size(),
                       end == std::string::npos ? std::string::npos : end - at - open.size());
}

TEST(Wp6ConformanceWp2latex, ReadsTheHeaderNoteTableBoxAndLettersWeWrite) {
    if (wp6test::FindProgram("wp2latex").empty()) GTEST_SKIP() << "wp2latex is not installed";
    interop::WorkDir dir("wp6-wp2latex-1");
    testfiles::WriteFile(dir.File("hand.rtf"), kHandMadeRtf);
    const auto from = hosttest::RunProgram(
        hosttest::Pvxhost(), {"from", "PVX19F", dir.File("hand.rtf"), dir.File("hand.int")});
    ASSERT_TRUE(Succeeded(from.status)) << from.out << from.err;
    const auto to = hosttest::RunProgram(
        hosttest::Pvxhost(),
        {"to", "PVX48T", dir.File("hand.int"), dir.File("hand.wpd"), "-f", "WordPerfect 6.1"});
    ASSERT_TRUE(Succeeded(to.status)) << to.out << to.err;
    const std::string wpd = testfiles::ReadFile(dir.File("hand.wpd"));
    // Makes the read of byte 11 below stay within the file.
    ASSERT_GT(wpd.size(), 16u);
    // This byte shows that the format asked for with -f was taken up, before the content is looked
    // at.
    EXPECT_EQ(wpd[11], 1) << "not written as WordPerfect 6.1";
    const std::string tex = Latex(dir, dir.File("hand.wpd"), "hand");
    ASSERT_FALSE(tex.empty()) << "wp2latex cannot read the file";
    // Looking inside the header command, not in the whole output, makes sure the words did not end
    // up in the body.
    EXPECT_NE(Between(tex, "\\headtext{\\allpages}{", "}").find("Running head text"),
              std::string::npos)
        << tex;
    EXPECT_NE(Between(tex, "\\footnote{", "}").find("Note body text."), std::string::npos) << tex;
    // The search covers the first table only. Finding both cells with "&" between them shows that
    // they stand side by side in one row.
    const std::string table = Between(tex, "\\begin{tabular}", "\\end{tabular}");
    EXPECT_NE(table.find("Cell one & Cell two"), std::string::npos) << tex;
    EXPECT_NE(table.find("Cell three & Cell four"), std::string::npos) << tex;
    EXPECT_NE(Between(tex, "\\begin{minipage}", "\\end{minipage}").find("Boxed words"),
              std::string::npos)
        << tex;
    // LaTeX writes the sharp s as \ss{}, and the empty group keeps the command apart from the
    // letter that follows.
    EXPECT_NE(tex.find("Stra\\ss{}e und Gru\\ss{}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("After the box"), std::string::npos) << tex;
}

TEST(Wp6ConformanceWp2latex, ReadsTheRawSharpSOfAHandMadeFileAndOfOurCopy) {
    if (wp6test::FindProgram("wp2latex").empty()) GTEST_SKIP() << "wp2latex is not installed";
    interop::WorkDir dir("wp6-wp2latex-2");
    std::string original;
    // All samples are written, but only this one holds the word with the raw byte; the assertion
    // after the loop catches a sample that was renamed.
    for (const auto& [name, path] : WriteSampleDocuments(dir.path()))
        if (name == "attribute-runs") original = path;
    ASSERT_FALSE(original.empty());
    // Checks that the sample really has the raw byte between "Stra" and "e", or the test would
    // prove nothing. The literal is split because a C++ hex escape takes every hex digit that
    // follows: "\x20e" would be the single value 20E.
    ASSERT_NE(testfiles::ReadFile(original).find("Stra\x20"
                                                 "e"),
              std::string::npos);
    const auto from =
        hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX48F", original, dir.File("a.int")});
    ASSERT_TRUE(Succeeded(from.status)) << from.out << from.err;
    const auto to = hosttest::RunProgram(
        hosttest::Pvxhost(),
        {"to", "PVX48T", dir.File("a.int"), dir.File("copy.wpd"), "-f", "WordPerfect 6.1"});
    ASSERT_TRUE(Succeeded(to.status)) << to.out << to.err;
    // The original goes through the same checks as the copy, which tells a limit of wp2latex from
    // a loss in our conversion: if both fail, the reader is the likelier cause. The name also
    // keeps the two .tex files apart.
    for (const auto& [file, name] :
         {std::pair{original, std::string("original")}, {dir.File("copy.wpd"), "copy"}}) {
        const std::string tex = Latex(dir, file, name);
        ASSERT_FALSE(tex.empty()) << name << ": wp2latex cannot read it";
        EXPECT_NE(tex.find("Stra\\ss{}e"), std::string::npos) << name << ":\n" << tex;
        EXPECT_NE(tex.find("{\\bfseries bold}"), std::string::npos) << name << ":\n" << tex;
        // The \/ is LaTeX's italic correction, which wp2latex puts at the end of the italic run.
        EXPECT_NE(tex.find("{\\itshape italic\\/}"), std::string::npos) << name << ":\n" << tex;
    }
}

}  // namespace
