// Real RTF: the sample corpus read in place, RTF written by pandoc, AbiWord and LibreOffice,
// and the deliverable driven through pvxhost and checked by pvxdump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host_process.h"
#include "rtf_test_support.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using rtftest::ConvertFile;

// The sample corpus, read in place.
const char kCorpus[] = VORLIN_CORPUS_DIR;

void ExpectClean(const rtftest::Converted& c, const std::string& what) {
    EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << what << ": " << c.result;
    EXPECT_TRUE(c.problems.empty()) << what << ": " << c.problems.front();
}

std::vector<std::string> CorpusRtfFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(kCorpus, error), end; !error && it != end;
         it.increment(error)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (it->is_regular_file() && ext == ".rtf") files.push_back(it->path().string());
    }
    return files;
}

TEST(RtfCorpus, EveryRtfFileConvertsCleanly) {
    std::vector<std::string> files = CorpusRtfFiles();
    if (files.empty()) GTEST_SKIP() << "no RTF files under " << kCorpus;
    for (const std::string& file : files) {
        auto c = ConvertFile(file);
        ExpectClean(c, file);
        EXPECT_FALSE(rtftest::PlainText(c).empty()) << file;
    }
}

TEST(RtfCorpus, KnownTextsArrive) {
    struct Case {
        const char* file;
        std::string text;
    } cases[] = {
        {"opf-format-corpus/testRTF.rtf", "Sluwe Sjaantje sloeg de slome slager"},
        {"tika/testRTFTableCellSeparation.rtf", "\x84|\x89|\x94|\x81|"},  // umlauts, a cell each
        {"tika/testRTF.rtf", "Test d'indexation Word"},
        {"tika/testRTFListMicrosoftWord.rtf", "A nested list:"},
    };
    for (const Case& c : cases) {
        std::string path = std::string(kCorpus) + "/" + c.file;
        if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
        auto out = ConvertFile(path);
        ExpectClean(out, c.file);
        EXPECT_NE(rtftest::PlainText(out).find(c.text), std::string::npos)
            << c.file << ":\n"
            << rtftest::PlainText(out);
    }
}

// Japanese documents: their two-byte characters have no code page in the intermediate format
// and are dropped whole, with the warning that parts were not converted; the Latin text
// around them arrives, and no byte of theirs turns into a Windows character.
TEST(RtfCorpus, JapaneseTextIsDroppedCleanly) {
    struct Case {
        const char* file;
        std::vector<std::string> texts;
    } cases[] = {
        {"tika/testRTF-ms932.rtf", {"Hello\n", "Test\n"}},
        {"tika/testRTFJapanese.rtf", {"(10/17 15:53)"}},
    };
    for (const Case& c : cases) {
        std::string path = std::string(kCorpus) + "/" + c.file;
        if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
        auto out = ConvertFile(path);
        EXPECT_EQ(out.result, 12) << c.file;
        EXPECT_TRUE(out.problems.empty()) << c.file << ": " << out.problems.front();
        std::string text = rtftest::PlainText(out);
        for (const std::string& t : c.texts)
            EXPECT_NE(text.find(t), std::string::npos) << c.file << " lost " << t << ":\n" << text;
        EXPECT_EQ(rtftest::Count(out.all, "<CodePageCharacter"), 0) << c.file;
        EXPECT_EQ(rtftest::Count(out.all, "<ExtendedCharacter"), 0) << c.file;
    }
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

const char kMarkdown[] =
    "# Heading One\n\n"
    "Plain paragraph with **bold**, *italic* and a [link](http://example.com).\n"
    "Accents: caf\xc3\xa9 na\xc3\xafve.\n\n"
    "- item one\n- item two\n\n"
    "| A | B |\n|---|---|\n| cell1 | cell2 |\n";

// The text every writer's version of the sample must bring through.
void ExpectSampleText(const rtftest::Converted& c, const std::string& writer) {
    ExpectClean(c, writer);
    std::string text = rtftest::PlainText(c);
    for (const char* word :
         {"Heading One", "bold", "italic", "link", "caf\x82", "item two", "cell1", "cell2"}) {
        EXPECT_NE(text.find(word), std::string::npos) << writer << " lost '" << word << "':\n"
                                                      << text;
    }
}

TEST(RtfOracles, RtfFromPandocAbiWordAndLibreOffice) {
    std::string pandoc = FindProgram("pandoc");
    if (pandoc.empty()) GTEST_SKIP() << "pandoc is not installed";
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("sample.md"), kMarkdown);
    auto run = [&](const std::string& program, const std::vector<std::string>& args) {
        return hosttest::RunProgram(program, args, dir.path()).status == 0;
    };
    ASSERT_TRUE(run(pandoc, {"-s", "sample.md", "-o", "pandoc.rtf"}));
    ExpectSampleText(ConvertFile(dir.File("pandoc.rtf")), "pandoc");

    int others = 0;
    if (std::string abiword = FindProgram("abiword"); !abiword.empty()) {
        ASSERT_TRUE(
            run(pandoc, {"-s", "sample.md", "-o", "sample.html", "--metadata", "title=Sample"}));
        if (run(abiword, {"--to=rtf", "-o", "abiword.rtf", "sample.html"})) {
            ExpectSampleText(ConvertFile(dir.File("abiword.rtf")), "AbiWord");
            ++others;
        }
    }
    if (std::string soffice = FindProgram("soffice"); !soffice.empty()) {
        ASSERT_TRUE(run(pandoc, {"sample.md", "-o", "sample.docx"}));
        // A profile of its own, so that other instances running at the same time do not meet.
        std::string profile = "-env:UserInstallation=file://" + dir.File("profile");
        if (run(soffice,
                {profile, "--headless", "--convert-to", "rtf", "--outdir", "lo", "sample.docx"})) {
            ExpectSampleText(ConvertFile(dir.File("lo/sample.rtf")), "LibreOffice");
            ++others;
        }
    }
    if (others < 2) GTEST_SKIP() << "only " << others << " of AbiWord and LibreOffice ran";
}

// A table LibreOffice writes: a row of two cells and a row of one cell that spans them.
TEST(RtfOracles, TablesFromLibreOfficeBecomeTableRecords) {
    std::string soffice = FindProgram("soffice");
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("table.html"),
                         "<html><body><p>Before</p><table border=\"1\"><tr><td>Alpha</td>"
                         "<td>Beta</td></tr><tr><td colspan=\"2\">Merged cell</td></tr></table>"
                         "<p>After</p></body></html>");
    std::string profile = "-env:UserInstallation=file://" + dir.File("profile");
    auto run = hosttest::RunProgram(soffice,
                                    {profile, "--headless", "--convert-to", "rtf:Rich Text Format",
                                     "--outdir", "lo", "table.html"},
                                    dir.path());
    if (run.status != 0 || !fs::exists(dir.File("lo/table.rtf"))) {
        GTEST_SKIP() << "LibreOffice did not convert: " << run.err;
    }
    auto c = ConvertFile(dir.File("lo/table.rtf"));
    ExpectClean(c, "LibreOffice table");
    EXPECT_EQ(rtftest::Count(c.all, "<TableRow "), 2) << c.all;
    EXPECT_EQ(rtftest::Count(c.all, "<TableCell "), 3) << c.all;
    EXPECT_EQ(rtftest::Count(c.all, "<ColumnsBegin>"), rtftest::Count(c.all, "<ColumnsEnd>"));
    std::string text = rtftest::PlainText(c);
    EXPECT_NE(text.find("Alpha|Beta|"), std::string::npos) << text;
    EXPECT_NE(text.find("Merged cell|After"), std::string::npos) << text;
}

// In block streaming the blocks already handed to the host cannot be taken back: the summary
// of an information group met after many kilobytes of output still stands behind the first
// record, and the stream is the one a file run writes.
TEST(RtfDeliverable, TheSummaryStandsFirstInBlocksToo) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet";
    for (int i = 0; i < 90; ++i)
        rtf += "{\\s" + std::to_string(i) + " Style " + std::to_string(i) + ";}";
    rtf += "}";
    for (int i = 0; i < 300; ++i)
        rtf += "\\margl" + std::to_string(1000 + i) + " ";
    rtf += "{\\info{\\title Held Title}{\\author Me}}Text\\par}";
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("x.rtf"), rtf);
    for (const char* mode : {"from", "from-blocks"}) {
        std::string out = std::string(mode) + ".int";
        auto run = hosttest::RunProgram(
            hosttest::Pvxhost(), {"--block", "512", mode, "PVX19F", "x.rtf", out}, dir.path());
        ASSERT_EQ(run.status, 0) << mode << run.out << run.err;
        auto listing =
            hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", out}, dir.path());
        EXPECT_EQ(listing.status, 0) << mode << listing.out;
        std::vector<std::string> lines = hosttest::Lines(
            hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {out}, dir.path()).out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[1].find("DocumentSummary"), std::string::npos) << mode << lines[1];
        EXPECT_NE(lines[1].find("title=\"Held Title\""), std::string::npos) << lines[1];
    }
    EXPECT_EQ(testfiles::ReadFile(dir.File("from.int")),
              testfiles::ReadFile(dir.File("from-blocks.int")));
}

// The records of the given names in a stream, as pvxdump lists them without their offsets; a
// frame without the position as its keywords gave it (from the margin or from the page), so
// that only where it stands on the page counts.
std::vector<std::string> RecordsNamed(const std::string& dir, const std::string& stream,
                                      const std::vector<std::string>& names) {
    std::vector<std::string> found;
    auto listing = hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {stream}, dir);
    for (const std::string& line : hosttest::Lines(listing.out)) {
        for (const std::string& name : names) {
            if (line.find(" " + name + " ") == std::string::npos) continue;
            found.push_back(
                std::regex_replace(line.substr(9), std::regex(" vertical2=[0-9]+"), ""));
        }
    }
    return found;
}

// Through the RTF writer and back: a frame placed from the page or from the margin stays where
// it was, and a footnote stays a footnote and an endnote an endnote.
TEST(RtfDeliverable, FramesAndNotesSurviveTheWriter) {
    if (!fs::exists(hosttest::BinDir() + "/PVX19T.so")) GTEST_SKIP() << "PVX19T is not built";
    testfiles::TempDir dir;
    testfiles::WriteFile(
        dir.File("x.rtf"),
        "{\\rtf1\\ansi\\margt2000 \\pard\\pvpg\\phpg\\posx1000\\posy3000\\absw2000 "
        "Framed\\par\\pard\\pvmrg\\phpg\\posx1000\\posy500\\absw2000 Second\\par"
        "\\pard Body{\\super\\chftn}{\\footnote\\pard\\plain A note.}\\par"
        "\\pard End{\\footnote\\ftnalt\\pard\\plain End note.}\\par}");
    auto run = [&](std::vector<std::string> args) {
        auto outcome = hosttest::RunProgram(hosttest::Pvxhost(), args, dir.path());
        EXPECT_EQ(outcome.status, 0) << args[0] << " " << args[2] << outcome.out << outcome.err;
    };
    const std::vector<std::string> names = {"FrameBegin", "FootnoteBegin"};
    run({"from", "PVX19F", "x.rtf", "x.int"});
    // The "to" run takes its intermediate file away.
    std::vector<std::string> first = RecordsNamed(dir.path(), "x.int", names);
    run({"to", "PVX19T", "x.int", "y.rtf"});
    run({"from", "PVX19F", "y.rtf", "y.int"});
    std::string written = testfiles::ReadFile(dir.File("y.rtf"));
    EXPECT_NE(written.find("\\posy3000"), std::string::npos) << written;
    EXPECT_NE(written.find("\\posy2500"), std::string::npos) << written;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NE(first[2].find("kind=00"), std::string::npos) << first[2];
    EXPECT_NE(first[3].find("kind=02"), std::string::npos) << first[3];
    EXPECT_EQ(RecordsNamed(dir.path(), "y.int", names), first) << written;
}

TEST(RtfDeliverable, PvxhostAndPvxdumpSeeTheConversion) {
    testfiles::TempDir dir;
    testfiles::WriteFile(dir.File("x.rtf"), "{\\rtf1\\ansi Hello world\\par}");
    auto from =
        hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", "x.rtf", "x.int"}, dir.path());
    ASSERT_EQ(from.status, 0) << from.out << from.err;
    auto dump =
        hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", "x.int"}, dir.path());
    EXPECT_EQ(dump.status, 0) << dump.out << dump.err;
    auto listing = hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {"x.int"}, dir.path());
    std::vector<std::string> lines = hosttest::Lines(listing.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.front().find("SourceFilterId filter=19"), std::string::npos) << lines.front();
    EXPECT_NE(listing.out.find("\"Hello world\""), std::string::npos) << listing.out;
    EXPECT_NE(lines.back().find("HardReturn"), std::string::npos) << lines.back();

    struct Refusal {
        std::vector<std::string> args;
        int status;
    } refusals[] = {
        {{"from", "PVX19F", "missing.rtf", "y.int"}, 1},
        {{"from", "PVX19F", "x.int", "y.int"}, 9},
        {{"from", "PVX19F", "x.rtf", "no/such/dir/y.int"}, 3},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(hosttest::RunProgram(hosttest::Pvxhost(), r.args, dir.path()).status, r.status)
            << r.args[2];
    }
}

}  // namespace
