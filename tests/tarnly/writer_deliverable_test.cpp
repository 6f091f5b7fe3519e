// PVX33T as a host runs it: through pvxhost and vlconvert, with the ends of a run a user can
// meet, and documents of RTF through PVX19F, PVX33T, PVX33F and PVX19T.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host_process.h"
#include "pvx/catalogue.h"
#include "stream_parser.h"
#include "test_files.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using hosttest::RunProgram;
using testfiles::TempDir;
using tnywtest::Begin;
using tnywtest::Stream;

std::string Vlconvert() {
    return hosttest::BinDir() + "/vlconvert";
}

std::string SampleStream() {
    return Begin().Text("Hello ").Rec(c::BoldOn).Text("world").Rec(c::BoldOff).Par().bytes() +
           Stream::Record(c::FootnoteBegin, {"00", "00", "01"}) +
           Stream().Text("A note").Rec(c::FootnoteEnd).Text("after").Par().bytes();
}

TEST(TarnlyWriterDeliverable, WritesThroughPvxhostAndConsumesItsIntermediate) {
    TempDir dir;
    testfiles::WriteFile(dir.File("in.int"), SampleStream());
    auto run =
        RunProgram(hosttest::Pvxhost(), {"to", "PVX33T", dir.File("in.int"), dir.File("out.tny")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(testfiles::Exists(dir.File("in.int")));
    const std::string tny = testfiles::ReadFile(dir.File("out.tny"));
    EXPECT_NE(tny.find("Hello <+!>world<-!>"), std::string::npos) << tny;

    // The document reads back through PVX33F and on into RTF.
    auto from = RunProgram(hosttest::Pvxhost(),
                           {"from", "PVX33F", dir.File("out.tny"), dir.File("back.int")});
    EXPECT_EQ(from.status, 0) << from.out;
    auto check = RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", dir.File("back.int")});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    auto rtf = RunProgram(hosttest::Pvxhost(),
                          {"to", "PVX19T", dir.File("back.int"), dir.File("back.rtf")});
    EXPECT_EQ(rtf.status, 0) << rtf.out;
    const std::string back = testfiles::ReadFile(dir.File("back.rtf"));
    for (const char* text : {"Hello ", "world", "A note", "after"})
        EXPECT_NE(back.find(text), std::string::npos) << text << "\n" << back;
}

TEST(TarnlyWriterDeliverable, AFailedRunLeavesTheOldDocumentAsItWas) {
    TempDir dir;
    testfiles::WriteFile(dir.File("old.tny"), "the old document");
    // No intermediate file: 3, and the document untouched.
    auto missing = RunProgram(hosttest::Pvxhost(),
                              {"to", "PVX33T", dir.File("missing.int"), dir.File("old.tny")});
    EXPECT_EQ(missing.status, 3) << missing.out;
    EXPECT_EQ(testfiles::ReadFile(dir.File("old.tny")), "the old document");
    // A document that cannot be created: 1.
    testfiles::WriteFile(dir.File("in.int"), SampleStream());
    auto uncreatable = RunProgram(
        hosttest::Pvxhost(), {"to", "PVX33T", dir.File("in.int"), dir.File("no/such/dir/out.tny")});
    EXPECT_EQ(uncreatable.status, 1) << uncreatable.out;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"old.tny"}));
}

TEST(TarnlyWriterDeliverable, EveryRunStartsAfresh) {
    TempDir dir;
    // The first run of the loaded filter converts in process, the second in the separate
    // converter program; both write the same document, as a run by itself does.
    const std::string stream = Begin()
                                   .Rec(c::LineNumbering, {"00", "00", "80"})
                                   .Rec(c::DocumentSummary, {"Subject"})
                                   .bytes() +
                               Stream::Record(c::NamedFormatDefinition, {"Quote", "1"}) +
                               Stream()
                                   .Text("text")
                                   .Rec(c::UnderlineMode, {"2", "0"})
                                   .Rec(c::UnderlineOn)
                                   .Text("u")
                                   .bytes() +
                               Stream::Record(c::FootnoteBegin, {"02", "00", "01"}) +
                               Stream().Text("n").Rec(c::FootnoteEnd).bytes();
    testfiles::WriteFile(dir.File("in.int"), stream);
    auto once = RunProgram(hosttest::Pvxhost(),
                           {"to", "PVX33T", dir.File("in.int"), dir.File("one.tny"), "-o", "/DT"});
    ASSERT_EQ(once.status, 0) << once.out;
    auto twice = RunProgram(
        hosttest::Pvxhost(),
        {"--repeat", "2", "to", "PVX33T", dir.File("in.int"), dir.File("two.tny"), "-o", "/DT"});
    ASSERT_EQ(twice.status, 0) << twice.out;
    EXPECT_EQ(testfiles::ReadFile(dir.File("two.tny")), testfiles::ReadFile(dir.File("one.tny")));
    EXPECT_NE(testfiles::ReadFile(dir.File("one.tny")).find("[lnopts]"), std::string::npos);
}

TEST(TarnlyWriterDeliverable, VlconvertTurnsRtfIntoTarnlyProAndBack) {
    TempDir dir;
    testfiles::WriteFile(dir.File("a.rtf"),
                         "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\stylesheet{\\s1 Heading;}}"
                         "{\\header Running head\\par}\\f0 "
                         "{\\s1 Title\\par}Caf\\'e9 a<b>c [x] {\\b bold}\\par"
                         "@home{\\super\\chftn{\\footnote \\chftn The note.}}\\par}");
    auto to_tny = RunProgram(Vlconvert(), {"a.rtf", "a.tny"}, dir.path());
    ASSERT_EQ(to_tny.status, 0) << to_tny.err;
    const std::string tny = testfiles::ReadFile(dir.File("a.tny"));
    for (const char* part : {"[tag]\r\n\tHeading\r\n", "@Heading@", "Caf<\\i> a<<b<;>c <[>x] ",
                             "<+!>bold<-!>", "@@home", "<:F\r\n", "<:H<*->\r\n"}) {
        EXPECT_NE(tny.find(part), std::string::npos) << part << "\n" << tny;
    }
    auto to_rtf = RunProgram(Vlconvert(), {"a.tny", "b.rtf"}, dir.path());
    ASSERT_EQ(to_rtf.status, 0) << to_rtf.err;
    const std::string rtf = testfiles::ReadFile(dir.File("b.rtf"));
    for (const char* part : {"Title", "Caf\\'e9 a<b>c [x] ", "bold", "@home", "The note.",
                             "Running head", "\\footnote", "\\header"}) {
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.rtf", "a.tny", "b.rtf"}));
}

// The words of at least four letters in the text of a stream: its text runs at the stream's
// own level joined. Line ends, tabs, characters given as records and the records that begin
// or end a note, header, table cell or frame end a word; others (a toggle, a soft page break)
// may stand inside one. A character of another code page counts as the letter written behind
// its record, which is what a document in the Windows set keeps of it.
std::set<std::string> WordsOf(const std::string& stream) {
    std::string text;
    for (const pvxdump::Entry& e : pvxdump::ParseStream(stream).entries) {
        if (e.depth != 0) continue;
        if (!e.is_record) {
            text += e.text;
            continue;
        }
        const int code = e.letters.size() == 3 ? pvx::CodePack(e.letters.c_str()) : -1;
        for (int space :
             {c::HardReturn,       c::SoftReturn,      c::AdvanceToNextStop, c::LineBreak,
              c::ColumnBreak,      c::HardPageBreak,   c::HeaderBegin,       c::FooterBegin,
              c::HeaderFooterEnd,  c::FootnoteBegin,   c::FootnoteEnd,       c::TableCell,
              c::TableRow,         c::ColumnsBegin,    c::ColumnsEnd,        c::FrameBegin,
              c::FrameEnd,         c::FlushRightBegin, c::CenterBegin,       c::ExtendedCharacter,
              c::ControlCharacter, c::HardSpace,       c::HardHyphen}) {
            if (code == space) text += ' ';
        }
    }
    std::set<std::string> words;
    std::string word;
    for (char ch : text + " ") {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            word += ch;
            continue;
        }
        if (word.size() >= 4) words.insert(word);
        word.clear();
    }
    return words;
}

std::string CorpusDir() {
    const char* given = std::getenv("VORLIN_CORPUS_DIR");
    return given != nullptr && *given != '\0' ? given : VORLIN_CORPUS_DIR;
}

// Every RTF file of the corpus goes through PVX19F and PVX33T; the reader reads the document
// back whole, and the words of the text are all there.
TEST(TarnlyWriterDeliverable, CorpusRtfFilesMakeDocumentsTheReaderReadsBack) {
    const std::string corpus = CorpusDir();
    if (!testfiles::Exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && path.size() > 4 && path.substr(path.size() - 4) == ".rtf")
            files.push_back(path);
    }
    if (files.empty()) GTEST_SKIP() << "no RTF file in the corpus at " << corpus;
    auto ended_well = [](int status) { return status == 0 || status == 5 || status == 12; };
    TempDir dir;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto from = RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", file, dir.File("a.int")});
        if (!ended_well(from.status)) continue;  // the RTF reader's own tests judge that
        const std::string source = testfiles::ReadFile(dir.File("a.int"));
        auto to =
            RunProgram(hosttest::Pvxhost(), {"to", "PVX33T", dir.File("a.int"), dir.File("a.tny")});
        ASSERT_TRUE(ended_well(to.status)) << to.out;
        auto back = RunProgram(hosttest::Pvxhost(),
                               {"from", "PVX33F", dir.File("a.tny"), dir.File("b.int")});
        ASSERT_TRUE(ended_well(back.status)) << back.out;
        auto check = RunProgram(hosttest::BinDir() + "/pvxdump", {"--check", dir.File("b.int")});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const std::set<std::string> words = WordsOf(testfiles::ReadFile(dir.File("b.int")));
        for (const std::string& w : WordsOf(source))
            EXPECT_TRUE(words.count(w) == 1) << "the word \"" << w << "\" is lost";
    }
}

}  // namespace
