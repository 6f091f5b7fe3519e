// PVX49T as a host runs it (pvxhost, vlconvert), and its documents as other programs read
// them: olefile, wvVersion, antiword, catdoc and LibreOffice; and, once PVX49F converts, our
// own reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "peer_documents.h"
#include "pvx/catalogue.h"
#include "test_files.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;
using w6test::Stream;

// The interpreter is run by this fixed path and, unlike the other readers, is not looked up
// through Program.
constexpr char kPython[] = "/usr/bin/python3";

// The match is exact and case-sensitive, and an empty part is found in any text.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Callers take an empty result to mean that the program is not installed, and then skip its
// checks.
std::string Program(const std::string& name) {
    return interop::FindProgram(name);
}

hosttest::Outcome Pvxhost(const std::vector<std::string>& args, const std::string& dir = "") {
    return hosttest::RunProgram(hosttest::Pvxhost(), args, dir);
}

std::string ThreeParagraphs() {
    return w6test::ParagraphStream({"First paragraph", "Second paragraph", "Third paragraph"});
}

// The names in dir the runtime's temporaries have ("PX", six digits, ".TMP").
std::vector<std::string> Temporaries(const TempDir& dir) {
    // The order follows dir.List(). Tests compare the whole list with an empty one, so a failure
    // shows the names left behind.
    std::vector<std::string> found;
    for (const std::string& name : dir.List()) {
        // The length is 2 + 6 + 4 = 12, as in PX000001.TMP. rfind from position 0 can match only
        // at the front of the name. The six characters between are not checked to be digits, so a
        // slightly different name is still reported.
        if (name.size() == 12 && name.rfind("PX", 0) == 0 && name.substr(8) == ".TMP")
            found.push_back(name);
    }
    return found;
}

TEST(Word6WriterDeliverable, ThreeParagraphsAsOtherProgramsReadThem) {
    TempDir dir;
    WriteFile(dir.File("x.int"), ThreeParagraphs());
    auto run = Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("x.doc")});
    // Both the exit status and the printed result must be good before going on, since the checks
    // below need a finished document.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(Contains(run.out, "result=0")) << run.out;
    // The run takes its input away: x.int is gone and x.doc alone is left. This has to be checked
    // before the readers run, because the LibreOffice step adds its own directories to dir.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"x.doc"});
    const std::string doc = dir.File("x.doc");
    const char* const texts[] = {"First paragraph", "Second paragraph", "Third paragraph"};

    // Importing the module is itself the probe, so an interpreter without olefile leads to the
    // skip message and not to a failed comparison.
    if (hosttest::RunProgram(kPython, {"-c", "import olefile"}).status == 0) {
        auto ole = hosttest::RunProgram(
            kPython, {"-c",
                      "import olefile,struct,sys\n"
                      "o=olefile.OleFileIO(sys.argv[1])\n"
                      "d=o.openstream('WordDocument').read()\n"
                      "print(o.listdir(), hex(struct.unpack('<H',d[0:2])[0]),"
                      " struct.unpack('<H',d[2:4])[0], struct.unpack('<I',d[24:28])[0])\n",
                      doc});
        // The document holds one stream and no storages. The other values are the 16-bit words at
        // 0 and 2 and the 32-bit start of the text at 24. The text starts at 768, right behind the
        // 768 bytes that ReadDocument demands as a minimum.
        EXPECT_EQ(ole.out, "[['WordDocument']] 0xa5dc 101 768\n") << ole.err;
    } else {
        // A message is printed here in place of GTEST_SKIP, which would return from the test and
        // drop the checks of the readers that follow.
        std::cout << "[ SKIPPED  ] olefile: python3-olefile is not installed\n";
    }
    if (std::string wv = Program("wvVersion"); !wv.empty()) {
        auto version = hosttest::RunProgram(wv, {doc});
        // The verdict is taken from what the program prints; its exit status is shown nowhere and
        // not tested.
        EXPECT_TRUE(Contains(version.out, "word6")) << version.out << version.err;
    } else {
        std::cout << "[ SKIPPED  ] wvVersion: wv is not installed\n";
    }
    for (const char* reader : {"antiword", "catdoc"}) {
        const std::string program = Program(reader);
        if (program.empty()) {
            std::cout << "[ SKIPPED  ] " << reader << " is not installed\n";
            continue;
        }
        auto read = hosttest::RunProgram(program, {doc});
        EXPECT_EQ(read.status, 0) << reader << ": " << read.err;
        // The paragraphs are looked for one by one, so margins, blank lines or line ends that a
        // reader adds do not matter.
        for (const char* t : texts)
            EXPECT_TRUE(Contains(read.out, t)) << reader << " lacks " << t << ":\n" << read.out;
    }
    if (!lotest::Soffice().empty()) {
        // The output and the user profile both go below dir, so the conversion neither uses nor
        // changes the profile of whoever runs the tests. The result takes its base name from
        // x.doc, hence read/x.txt.
        lotest::ConvertAll({doc}, "txt:Text", dir.File("read"), dir.File("profile"));
        const std::string text = ReadFile(dir.File("read/x.txt"));
        for (const char* t : texts)
            EXPECT_TRUE(Contains(text, t)) << "LibreOffice lacks " << t << ":\n" << text;
    } else {
        std::cout << "[ SKIPPED  ] LibreOffice is not installed\n";
    }
}

TEST(Word6WriterDeliverable, WvHtmlShowsFormattingAndTables) {
    const std::string wvhtml = Program("wvHtml");
    // The whole test depends on this one program, so a real skip is right here.
    if (wvhtml.empty()) GTEST_SKIP() << "wv is not installed";
    TempDir dir;
    // The bold run is closed before the paragraph ends, so the expected markup encloses just the
    // one word. The table is a single row of two cells, whose texts are compared by position
    // below.
    WriteFile(dir.File("x.int"),
              Stream()
                  .Source()
                  .Text("plain ")
                  .Rec(c::BoldOn)
                  .Text("bold")
                  .Rec(c::BoldOff)
                  .Par()
                  .Rec(c::ColumnDefinition, {"08", "2", "10", "30", "0", "30", "50", "0"})
                  .Rec(c::ColumnsBegin)
                  .Rec(c::TableRow, {"2", "0", "0"})
                  .Rec(c::TableCell, {"1", "1"})
                  .Text("left cell")
                  .Rec(c::TableCell, {"2", "1"})
                  .Text("right cell")
                  .Rec(c::ColumnsEnd)
                  .bytes());
    ASSERT_EQ(Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("x.doc")}).status, 0);
    auto html = hosttest::RunProgram(wvhtml, {dir.File("x.doc"), dir.File("x.html")}, dir.path());
    const std::string page = ReadFile(dir.File("x.html"));
    EXPECT_TRUE(Contains(page, "<b>bold</b>")) << page;
    // The opening mark is given without its closing bracket so that cells with attributes are
    // matched too.
    const auto cells = lotest::Elements(page, "<td", "</td>");
    // This has to be an ASSERT, because the next lines index the first two elements.
    ASSERT_EQ(cells.size(), 2u) << page;
    EXPECT_TRUE(Contains(cells[0], "left cell"));
    EXPECT_TRUE(Contains(cells[1], "right cell"));
}

// The formatting as LibreOffice reads it: bold, italic, Arial 12, colour 4 (Word's index 13,
// dark red), and a table whose cells keep their texts.
TEST(Word6WriterDeliverable, LibreOfficeReadsTheFormatting) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    // Font sizes in the stream are twentieths of a point: 240 is the 12 pt expected below, and the
    // second font change goes back to 200, which is 10 pt. The blanks between the words lie
    // outside the bold, italic and coloured runs, so each change of formatting falls on a word's
    // edge.
    WriteFile(
        dir.File("x.int"),
        Stream()
            .Source()
            .Rec(c::FontTable, {"2", "3", "00", "0", "Times New Roman", "00", "1", "Arial", "00"})
            .Text("plain ")
            .Rec(c::BoldOn)
            .Text("strong")
            .Rec(c::BoldOff)
            .Text(" ")
            .Rec(c::ItalicOn)
            .Text("slanted")
            .Rec(c::ItalicOff)
            .Text(" ")
            .Rec(c::FontChange, {"10", "0", "10", "1", "240", "Arial"})
            .Text("sans")
            .Rec(c::FontChange, {"10", "0", "10", "0", "200", "Times New Roman"})
            .Text(" ")
            .Rec(c::ColorOn, {"4", "128", "0", "0"})
            .Text("coloured")
            .Rec(c::ColorOff)
            .Par()
            .Rec(c::ColumnDefinition, {"08", "2", "10", "30", "0", "30", "50", "0"})
            .Rec(c::ColumnsBegin)
            .Rec(c::TableRow, {"2", "0", "0"})
            .Rec(c::TableCell, {"1", "1"})
            .Text("left cell")
            .Rec(c::TableCell, {"2", "1"})
            .Text("right cell")
            .Rec(c::ColumnsEnd)
            .Text("after")
            .Par()
            .bytes());
    ASSERT_EQ(Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("x.doc")}).status, 0);
    // Flat ODF is one XML file, so it can be both parsed for structure and searched as plain text.
    lotest::ConvertAll({dir.File("x.doc")}, "fodt", dir.File("read"), dir.File("profile"));
    const std::string fodt = ReadFile(dir.File("read/x.fodt"));
    // An empty result is caught here, before the parser would report it less clearly.
    ASSERT_FALSE(fodt.empty());
    interop::OdfReading reading;
    ASSERT_TRUE(interop::ReadFlatOdf(fodt, reading));
    // A mark stands where bold or italic text begins, and going back to plain text leaves none.
    // The coloured and Arial words therefore appear unmarked, and the paragraph "after" adds no
    // entry.
    EXPECT_EQ(reading.emphasis,
              std::vector<std::string>{"plain [b]strong [i]slanted sans coloured"});
    EXPECT_EQ(reading.cells, (std::vector<std::string>{"left cell", "right cell"}));
    // The cells' texts are kept out of this list, so a table flattened into paragraphs would fail
    // here.
    EXPECT_EQ(reading.paragraphs,
              (std::vector<std::string>{"plain strong slanted sans coloured", "after"}));
    // The automatic styles of the runs: the font and size of "sans", the colour.
    EXPECT_TRUE(Contains(fodt, "style:font-name=\"Arial\"")) << fodt;
    EXPECT_TRUE(Contains(fodt, "fo:font-size=\"12pt\"")) << fodt;
    // The components 128, 0, 0 of the ColorOn record are 80, 00, 00 in hexadecimal. The search
    // covers the whole file and does not tie the colour to its word; the same holds for the font
    // and size.
    EXPECT_TRUE(Contains(fodt, "fo:color=\"#800000\"")) << fodt;
    EXPECT_TRUE(Contains(fodt, "<table:table-cell")) << fodt;
}

// Every run of a loaded filter writes what the first one wrote.
TEST(Word6WriterDeliverable, RepeatedRunsInOneProcess) {
    TempDir dir;
    // The stream deliberately ends in the middle of things: bold is never switched off and the
    // table row is never closed. State that survived the first run would make the second one
    // differ.
    const std::string stream = Stream()
                                   .Source()
                                   .Rec(c::BoldOn)
                                   .Text("bold")
                                   .Rec(c::TableRow, {"1"})
                                   .Rec(c::NumberingDefinition, {"1", "2", "", "3", "0", ")", "0"})
                                   .Rec(c::ParagraphNumberBegin, {"1"})
                                   .Rec(c::ParagraphNumberEnd)
                                   .Text("item")
                                   .Par()
                                   .bytes();
    WriteFile(dir.File("x.int"), stream);
    ASSERT_EQ(Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("once.doc")}).status, 0);
    // The run before has removed x.int, so the same bytes are written again.
    WriteFile(dir.File("x.int"), stream);
    auto twice = Pvxhost(
        {"--repeat", "2", "to", "PVX49T", dir.File("x.int"), dir.File("twice.doc"), "-o", "/DT"});
    ASSERT_EQ(twice.status, 0) << twice.out;
    // The host prints one result line for each run, so two lines show that both runs took place
    // and succeeded.
    EXPECT_EQ(hosttest::Lines(twice.out), (std::vector<std::string>{"result=0", "result=0"}));
    // twice.doc is what remains after the second run, and it is compared byte by byte with the
    // work of a separate process.
    EXPECT_EQ(ReadFile(dir.File("once.doc")), ReadFile(dir.File("twice.doc")));
}

// A streamed intermediate (blocks the host hands over) and files the host serves through its
// callbacks give the same document as a plain run.
TEST(Word6WriterDeliverable, StreamedAndHostServedRunsWriteTheSameDocument) {
    TempDir dir;
    const std::string stream = ThreeParagraphs();
    WriteFile(dir.File("x.int"), stream);
    ASSERT_EQ(Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("plain.doc")}).status, 0);
    // Each run consumes its input, so the file is restored before the next way of serving it is
    // tried.
    WriteFile(dir.File("x.int"), stream);
    auto blocks = Pvxhost(
        {"--block", "100", "to-blocks", "PVX49T", dir.File("x.int"), dir.File("blocks.doc")});
    ASSERT_EQ(blocks.status, 0) << blocks.out;
    WriteFile(dir.File("x.int"), stream);
    ASSERT_EQ(Pvxhost({"--ifs", "to", "PVX49T", dir.File("x.int"), dir.File("served.doc")}).status,
              0);
    const std::string plain = ReadFile(dir.File("plain.doc"));
    // Without this check, three empty documents would pass the comparisons below.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(ReadFile(dir.File("blocks.doc")), plain);
    EXPECT_EQ(ReadFile(dir.File("served.doc")), plain);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// A run stopped by its host, or one whose document cannot be created, leaves neither a
// document nor a temporary.
TEST(Word6WriterDeliverable, FailedRunsLeaveNothing) {
    TempDir dir;
    // The Source record stands once at the head; the loop appends bare paragraphs. With 20000 of
    // them the conversion is still under way when the host stops it.
    std::string big = Stream().Source().bytes();
    for (int i = 0; i < 20000; ++i)
        big += Stream()
                   .Rec(c::BoldOn)
                   .Text("paragraph " + std::to_string(i))
                   .Rec(c::BoldOff)
                   .Par()
                   .bytes();
    WriteFile(dir.File("x.int"), big);
    // The output name is taken beforehand, so the test also shows that a stopped run leaves an
    // existing document as it was.
    WriteFile(dir.File("x.doc"), "the old document");
    auto stopped =
        Pvxhost({"--stop-at", "50", "to", "PVX49T", dir.File("x.int"), dir.File("x.doc")});
    // A stop by the host has its own status, 13, apart from the 1 expected below for a document
    // that cannot be created.
    EXPECT_EQ(stopped.status, 13) << stopped.out;
    EXPECT_EQ(ReadFile(dir.File("x.doc")), "the old document");
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});

    WriteFile(dir.File("y.int"), ThreeParagraphs());
    // The input is good and only the output's directory is missing, so the failure comes from
    // creating the document.
    auto missing = Pvxhost({"to", "PVX49T", dir.File("y.int"), dir.File("no/such/dir/y.doc")});
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// ./vorlin convert: RTF to Word in both variants, the Macintosh one with its text in Mac
// Roman and marked so in the document.
TEST(Word6WriterDeliverable, VlconvertWritesBothVariants) {
    TempDir dir;
    WriteFile(
        dir.File("a.rtf"),
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 Caf\\'e9 au lait\\par Second\\par}");
    const std::string vlconvert = hosttest::BinDir() + "/vlconvert";
    struct Case {
        std::vector<std::string> flags;
        std::string accented;  // the text's bytes for "Café"
        int charset;
    };
    // The case without flags shows that the Windows variant is the default. The accented letter is
    // E9 in the RTF and in the Windows text but 8E in Mac Roman, so the Macintosh case proves a
    // real conversion of the text and not just a changed mark.
    const Case cases[] = {
        {{}, "Caf\xE9", 0},
        {{"-f", "MS Word for Windows 6.0-7.0"}, "Caf\xE9", 0},
        {{"-f", "MS Word for Macintosh 6.0"}, "Caf\x8E", 256},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"a.rtf", "a.doc"};
        args.insert(args.end(), k.flags.begin(), k.flags.end());
        // The file names are relative, so the program has to run inside dir.
        auto run = hosttest::RunProgram(vlconvert, args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        auto doc = w6test::ReadDocument(ReadFile(dir.File("a.doc")));
        // An error means that the document could not be read at all; the problems checked next are
        // broken rules in one that could.
        ASSERT_EQ(doc.error, "");
        EXPECT_EQ(doc.problems, std::vector<std::string>{});
        EXPECT_EQ(doc.text, k.accented + " au lait\rSecond\r");
        // The character set is stored twice, at 20 and 22, and both places must agree with the
        // variant.
        EXPECT_EQ(doc.U16(20), k.charset);
        EXPECT_EQ(doc.U16(22), k.charset);
        // Unlike the pvxhost runs, vlconvert keeps its input, and no intermediate file stays
        // beside the two. Each case overwrites the a.doc of the one before.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.doc", "a.rtf"}));
    }
}

// Our reader, once it converts: the texts of the paragraphs and cells, in their order (the
// reader gives a table's cells as paragraphs for now; the tables tests take the row's cell
// shading through the reader's own modifier walk).
TEST(Word6WriterDeliverable, OurReaderReadsTheDocumentBack) {
    // The filter itself is asked whether it converts, so the test starts to count without an edit
    // once it does.
    auto converts = Pvxhost({"info", "PVX49F", "1000", "0"});
    if (!Contains(converts.out, "result=1"))
        GTEST_SKIP() << "PVX49F's format side is not built yet (PVX_INFO_CONVERTS is 0)";
    TempDir dir;
    WriteFile(dir.File("x.int"),
              Stream()
                  .Source()
                  .Text("First paragraph")
                  .Par()
                  .Rec(c::ColumnDefinition, {"08", "2", "10", "30", "0", "30", "50", "0"})
                  .Rec(c::ColumnsBegin)
                  .Rec(c::TableRow, {"2", "0", "0"})
                  .Rec(c::TableCell, {"1", "1"})
                  .Rec(c::Shading, {"3", "25", "40"})
                  .Text("shaded cell")
                  .Rec(c::TableCell, {"2", "1"})
                  .Text("plain cell")
                  .Rec(c::ColumnsEnd)
                  .Text("Last paragraph")
                  .Par()
                  .bytes());
    ASSERT_EQ(Pvxhost({"to", "PVX49T", dir.File("x.int"), dir.File("x.doc")}).status, 0);
    // The way back starts from the document alone: y.int is a new intermediate, which pvxdump then
    // prints for the search.
    auto back = Pvxhost({"from", "PVX49F", dir.File("x.doc"), dir.File("y.int")});
    ASSERT_EQ(back.status, 0) << back.out;
    auto dump = hosttest::RunProgram(hosttest::BinDir() + "/pvxdump", {dir.File("y.int")});
    size_t at = 0;
    for (const char* t : {"First paragraph", "shaded cell", "plain cell", "Last paragraph"}) {
        // Each search starts at the previous hit, so a text that comes too early is not found.
        // Together the four hits prove the order as well as the presence.
        const size_t found = dump.out.find(t, at);
        ASSERT_NE(found, std::string::npos) << t << "\n" << dump.out;
        at = found;
    }
}

}  // namespace
