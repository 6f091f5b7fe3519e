// PVX48T against the readers of WordPerfect files: the RTF documents of other writers (pandoc,
// AbiWord, LibreOffice, hand-written RTF of writers without a program here, the corpus RTF
// files) through PVX19F and PVX48T; what LibreOffice reads from the RTF file, libwpd
// (wpd2text, wpd2raw) and LibreOffice read from our WordPerfect file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "comparison.h"
#include "conformance_files.h"
#include "expectations.h"
#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "peer_documents.h"
#include "test_files.h"
#include "work_dir.h"
#include "wp6_oracle.h"

namespace {

using interop::Cover;
using interop::Expected;
using interop::Kind;
using interop::Variant;
using namespace wp6conf;
using wp6test::Letters;

// These texts are the reasons given in kExpected; one text serves every entry with the same cause,
// so the entries that go together can be found by its name.
constexpr char kListLabels[] =
    "the intermediate format gets no list records from the RTF reader: the label that "
    "\\listtext or \\pntext gives readers without lists comes back as text";
constexpr char kShapePicture[] =
    "AbiWord gives the picture only in \\*\\shppict, a destination the RTF reader does not "
    "know and drops with its group";
// Text in Windows letters is still compared where the entry covers only letters outside that set;
// for the other kinds the entry takes in everything.
constexpr char kJapanese[] =
    "Japanese has no code page in the intermediate format: the RTF reader leaves double-byte "
    "text out (and ends with 12, parts dropped)";

constexpr char kTextInListText[] =
    "AbiWord writes these list items' text inside \\listtext, which LibreOffice skips as the "
    "label it makes itself and the RTF reader keeps as text";
constexpr char kLargeBullet[] =
    "the bullet U+2022 is the Windows byte 0x95, which WordPerfect's character sets give to the "
    "large bullet (set 4 number 0) before the bullet (number 3): the writer takes the first, "
    "which LibreOffice reads as U+25CF";
constexpr char kPictures[] =
    "a picture goes through the graphics filter the writer exports with (615, WordPerfect "
    "graphics), whose stand-in here writes no picture LibreOffice shows";
// Two entries for each document name this cause, since the paragraph comes back in two pieces, one
// from either side of the break.
constexpr char kLineBreak[] =
    "a line break inside a paragraph: WordPerfect 6 has only the hard return, which ends the "
    "paragraph";
constexpr char kHardHyphen[] =
    "the non-breaking hyphen is WordPerfect's hard hyphen, which LibreOffice reads as a hyphen";
constexpr char kShapeFrame[] =
    "LibreOffice writes a text frame only as a shape, {\\shp{\\*\\shpinst ...{\\shptxt "
    "...}}}, a destination the RTF reader does not know and drops with its group";
constexpr char kMergedRows[] =
    "a cell that spans rows (\\clvmgf, \\clvmrg) is later RTF than the RTF reader's keywords: "
    "the rows come back unmerged, with an empty cell below the spanning one";
constexpr char kStyleItalic[] =
    "the RTF reader gives a range the character formatting of the paragraph style that \\s "
    "names; LibreOffice takes only what the text states, and AbiWord repeats \\s in every "
    "group but leaves out the \\i0 of a word the style would make italic";
constexpr char kContentsMark[] =
    "WordPerfect's RTF gives the heading's text only inside a \\tc entry: LibreOffice reads "
    "a contents mark without text, the RTF reader marked text, which the writer writes as text";
constexpr char kHeadersOfOnePage[] =
    "libwpd (and LibreOffice through it) keeps one header of a kind for each page it counts; "
    "the written file has no soft page ends (the intermediate format does not lay out pages), "
    "so a header set later on the same page replaces the left and right ones";

// What LibreOffice reads from the source RTF file and not so from our WordPerfect file.
const std::vector<Expected> kExpected = {
    {"pandoc", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "bullet", kLargeBullet},
    {"pandoc", Variant::kEither, Kind::kImages, Cover::kAll, "", kPictures},
    {"pandoc-template", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "bullet",
     kLargeBullet},
    {"pandoc-template", Variant::kEither, Kind::kImages, Cover::kAll, "", kPictures},
    {"pandoc-cells", Variant::kEither, Kind::kCells, Cover::kContaining, "listed", kLargeBullet},
    {"libreoffice", Variant::kEither, Kind::kImages, Cover::kAll, "", kPictures},
    {"libreoffice-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "and a tab and a",
     kLineBreak},
    {"libreoffice-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "line break.",
     kLineBreak},
    {"libreoffice-rich", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"libreoffice-tables", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "non-breaking",
     kHardHyphen},
    {"libreoffice-tables", Variant::kEither, Kind::kEmphasis, Cover::kContaining, "non-breaking",
     kHardHyphen},
    {"libreoffice-tables", Variant::kEither, Kind::kParagraphs, Cover::kContaining,
     "Inside the frame", kShapeFrame},
    {"libreoffice-tables", Variant::kEither, Kind::kCells, Cover::kEmptyAdded, "", kMergedRows},
    {"abiword-odt", Variant::kEither, Kind::kParagraphs, Cover::kContaining, " bullet",
     kTextInListText},
    {"abiword-odt", Variant::kEither, Kind::kImages, Cover::kAll, "", kPictures},
    {"abiword-odt-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "and a tab and a",
     kLineBreak},
    {"abiword-odt-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "line break.",
     kLineBreak},
    {"abiword-odt-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "numbered",
     kTextInListText},
    {"abiword-odt-rich", Variant::kEither, Kind::kEmphasis, Cover::kContaining, "upright",
     kStyleItalic},
    {"abiword-odt-rich", Variant::kEither, Kind::kHeadersFooters, Cover::kContaining, " head",
     kHeadersOfOnePage},
    {"opf-testRTF", Variant::kEither, Kind::kParagraphs, Cover::kContaining,
     "Sluwe Sjaantje sloeg de slome slager", kContentsMark},
    {"abiword", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"abiword", Variant::kEither, Kind::kImages, Cover::kAll, "", kShapePicture},
    {"tika-list", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"tika-ms932", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kEmphasis, Cover::kAll, "", kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kCells, Cover::kLettersOutsideWindowsSet, "",
     kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kHeadersFooters, Cover::kAll, "", kJapanese},
};

// A source document: name is the key the entries of kExpected go by and also the stem of the work
// files, so it must be unique; rtf is where the file lies.
struct Source {
    std::string name;
    std::string rtf;
};

// The documents of the RTF interoperability suite, made or found here.
std::vector<Source> Sources(const std::string& dir) {
    // Peers that could not be made are printed and left out, so the number of documents depends on
    // the programs installed.
    std::vector<Source> sources;
    std::vector<std::string> skipped;
    // The peer documents are made with a profile directory of their own, apart from the one the
    // test later gives to ConvertAll.
    for (const interop::PeerDocument& p :
         interop::MakePeerDocuments(dir, dir + "/profile-peers", skipped))
        sources.push_back({p.name, p.rtf});
    for (const std::string& s : skipped)
        std::cout << "[ SKIPPED  ] " << s << "\n";
    for (const interop::PeerDocument& p : interop::MakeHandWrittenDocuments(dir)) {
        // LibreOffice reads no RTF file that is cut off.
        if (p.name != "cut-off") sources.push_back({p.name, p.rtf});
    }
    // Each corpus file gets a name of its own because file names repeat: two of them are called
    // testRTF.rtf, and under that name their links and readings would collide in the work
    // directory.
    const struct {
        const char* name;
        const char* file;
    } corpus[] = {
        {"opf-testRTF", "opf-format-corpus/testRTF.rtf"},
        {"tika-testRTF", "tika/testRTF.rtf"},
        {"tika-list", "tika/testRTFListMicrosoftWord.rtf"},
        {"tika-table", "tika/testRTFTableCellSeparation.rtf"},
        {"tika-ms932", "tika/testRTF-ms932.rtf"},
        {"tika-japanese", "tika/testRTFJapanese.rtf"},
    };
    // A file that is not there is only reported, so the suite also runs without the corpus.
    for (const auto& c : corpus) {
        const std::string path = CorpusDir() + "/" + c.file;
        if (testfiles::Exists(path))
            sources.push_back({c.name, path});
        else
            std::cout << "[ SKIPPED  ] " << c.file << " is not in the corpus\n";
    }
    return sources;
}

// 12 has to pass here: the RTF reader ends with it when it drops parts, as it does with Japanese
// text, and those documents are still compared.
bool Succeeded(int status) {
    return status == 0 || status == 5 || status == 12;
}

// RTF through PVX19F and PVX48T, as "./vorlin convert in.rtf out.wpd" runs them; "" or what
// failed.
std::string ToWordPerfect(const std::string& rtf, const std::string& wpd) {
    // The intermediate file lies beside the result, "x-wp6.wpd.int" for "x-wp6.wpd", and so is
    // separate for each document.
    const std::string intermediate = wpd + ".int";
    // A failure is returned as text and not asserted, so the caller can report it and go on with
    // the next document. PVX48T is not started when PVX19F fails.
    auto from = hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", rtf, intermediate});
    if (!Succeeded(from.status)) return "PVX19F ended with " + std::to_string(from.status);
    auto to = hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX48T", intermediate, wpd});
    if (!Succeeded(to.status)) return "PVX48T ended with " + std::to_string(to.status);
    return "";
}

// The item without its class ("footnote: ", "header: ").
std::string Unclassed(const std::string& item) {
    // Only the first ": " counts: "footnote: See: there" gives "See: there". An item without one
    // comes back whole.
    const size_t colon = item.find(": ");
    return colon == std::string::npos ? item : item.substr(colon + 2);
}

// The words of an emphasis entry with the mark given ("[b]", "[i]"; "[bi]" counts for both).
std::vector<std::string> MarkedWords(const std::string& entry, const std::string& mark) {
    // The entry is cut at blanks, and a word is taken when the mark is its very end. For "big[b]
    // red[bi] thin[i]" the mark "[b]" gives "big" and "red".
    std::vector<std::string> words;
    size_t at = 0;
    while (at < entry.size()) {
        size_t end = entry.find(' ', at);
        if (end == std::string::npos) end = entry.size();
        const std::string word = entry.substr(at, end - at);
        // "[b]" does not occur within "[bi]", so words that are both bold and italic need a test
        // of their own.
        for (const std::string& m : {mark, std::string("[bi]")}) {
            const size_t hit = word.find(m);
            // A mark with anything behind it does not count. The word is returned without its
            // mark.
            if (hit != std::string::npos && hit + m.size() == word.size()) {
                words.push_back(word.substr(0, hit));
                break;
            }
        }
        // After the last word this goes past the end of the entry, which ends the loop. Two blanks
        // in a row give an empty word, which has no mark and is passed over.
        at = end + 1;
    }
    return words;
}

// The letters libwpd reads with the attribute in the body (tables included).
std::string AttributedLetters(const wp6test::AttributedText& text, bool bold) {
    // Characters without the attribute become blanks and are not dropped, so the string handed to
    // Letters still shows where an attributed run begins and ends.
    std::u32string chars;
    for (const wp6test::AttributedChar& c : text) {
        if (c.attributed && (bold ? c.a.bold : c.a.italic))
            chars.push_back(c.c);
        else
            chars.push_back(U' ');
    }
    return wp6test::Letters(wp6test::ToUtf8(chars) + " ");
}

// Works against the differences kept for the writer check. It does not stop the test, so one run
// lists all that libwpd reads differently in a document.
void Expect(const std::string& document, bool holds, const std::string& description) {
    if (holds || IsKept(Check::kWriter, document, description)) return;
    ADD_FAILURE() << document << ": " << description;
}

// What libwpd reads from our file: every paragraph, table cell, note, header and footer
// LibreOffice reads from the source, and the bold and italic words.
void ExpectLibwpdReads(const std::string& name, const interop::OdfReading& source,
                       const std::string& wpd) {
    // wpd2raw has to run before wpd2text is read, because the note count that ReadWpd2Text needs
    // comes from its report.
    const std::string raw = RunTool("wpd2raw", {wpd});
    // wpd2text marks each note in the text ("[1]") and gives its text apart.
    std::string text;
    const Wpd2TextReading reading =
        ReadWpd2Text(RunTool("wpd2text", {wpd}), wp6test::CallCount(raw, "openFootnote") +
                                                     wp6test::CallCount(raw, "openEndnote"));
    // The lines are joined with nothing between them, so a paragraph is also sought across the
    // line ends of wpd2text.
    for (const std::u32string& line : reading.lines)
        text += Letters(wp6test::ToUtf8(line));
    ASSERT_FALSE(raw.empty()) << name << ": wpd2raw cannot read " << wpd;
    // Each paragraph is sought anywhere in the text, so order is not checked here. One without
    // letters passes, since an empty string is found at position 0.
    for (const std::string& p : source.paragraphs)
        Expect(name, text.find(Letters(p)) != std::string::npos,
               "wpd2text lacks the paragraph \"" + p + "\"");
    // Cells are sought in the same joined text, as wpd2text prints the tables along with the body.
    for (const std::string& c : source.cells)
        Expect(name, text.find(Letters(c)) != std::string::npos,
               "wpd2text lacks the cell \"" + c + "\"");
    // Footnotes and endnotes go into one set and are compared without their class, so a note has
    // to be there with its text, whichever of the two kinds libwpd reports.
    std::set<std::string> notes = wp6test::ReportPartTexts(raw, "openFootnote", "closeFootnote");
    for (const std::string& n : wp6test::ReportPartTexts(raw, "openEndnote", "closeEndnote"))
        notes.insert(n);
    // A note must match one of the set in full, unlike headers and footers below, where it is
    // enough to occur within a part.
    for (const std::string& n : source.notes)
        Expect(name, Letters(Unclassed(n)).empty() || notes.count(Letters(Unclassed(n))) != 0,
               "wpd2raw lacks the note \"" + n + "\"");
    const std::set<std::string> headers =
        wp6test::ReportPartTexts(raw, "openHeader", "closeHeader");
    const std::set<std::string> footers =
        wp6test::ReportPartTexts(raw, "openFooter", "closeFooter");
    for (const std::string& h : source.headers_footers) {
        // What does not begin with "header" is taken for a footer.
        const std::set<std::string>& parts = h.rfind("header", 0) == 0 ? headers : footers;
        const std::string letters = Letters(Unclassed(h));
        // An item without letters counts as found from the start, as there is nothing to look for.
        bool found = letters.empty();
        for (const std::string& p : parts)
            found = found || p.find(letters) != std::string::npos;
        Expect(name, found, "wpd2raw lacks the " + h.substr(0, h.find(':')) + " \"" + h + "\"");
    }
    const wp6test::AttributedText body = wp6test::OracleText(raw);
    // Built once for the body and searched for every marked word. A word passes if it occurs
    // anywhere among the bold letters, so its place is not checked.
    const std::string bold = AttributedLetters(body, true);
    const std::string italic = AttributedLetters(body, false);
    // A word marked "[bi]" comes out of both calls and so must be found bold as well as italic.
    for (const std::string& e : source.emphasis) {
        for (const std::string& w : MarkedWords(e, "[b]"))
            Expect(name, bold.find(Letters(w)) != std::string::npos,
                   "wpd2raw reads \"" + w + "\" not bold");
        for (const std::string& w : MarkedWords(e, "[i]"))
            Expect(name, italic.find(Letters(w)) != std::string::npos,
                   "wpd2raw reads \"" + w + "\" not italic");
    }
}

// Every source is first converted to WordPerfect, then LibreOffice reads sources and results in
// one batch, and only then are the pairs compared. What LibreOffice reads from the source is the
// measure both for its own reading of our file and for libwpd's.
TEST(Wp6ConformanceWriter, OtherWritersRtfReadsTheSameFromOurWordPerfect) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    if (wp6test::FindProgram("wpd2raw").empty() || wp6test::FindProgram("wpd2text").empty())
        GTEST_SKIP() << "libwpd-tools is not installed";
    interop::WorkDir dir("wp6-writer-1");
    std::vector<Source> converted;
    std::vector<std::string> files;
    for (const Source& s : Sources(dir.path())) {
        // LibreOffice names what it writes after the file it reads: the source goes in
        // under its suite name, by a link.
        const std::string source = dir.File(s.name + ".rtf");
        // A document that already lies in the work directory under this name needs no link, and
        // create_symlink would throw because the name is taken.
        if (source != s.rtf) std::filesystem::create_symlink(s.rtf, source);
        // The "-wp6" in the name keeps the two readings apart: "pandoc.rtf" becomes
        // "read/pandoc.fodt" and "pandoc-wp6.wpd" becomes "read/pandoc-wp6.fodt". With one stem
        // for both, the second would overwrite the first.
        const std::string failure = ToWordPerfect(source, dir.File(s.name + "-wp6.wpd"));
        if (!failure.empty()) {
            // The document is reported and left out of both lists, so the fatal checks further
            // down do not end the test because of it.
            ADD_FAILURE() << s.name << ": " << failure;
            continue;
        }
        files.push_back(source);
        files.push_back(dir.File(s.name + "-wp6.wpd"));
        converted.push_back(s);
    }
    // With nothing converted the loops below would compare nothing and the test could look passed.
    ASSERT_FALSE(converted.empty());
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    std::vector<std::string> missing;
    for (const std::string& f : files) {
        // A conversion that failed is known only by its missing output file, looked up under the
        // stem of the input.
        const std::string stem = std::filesystem::path(f).stem().string();
        if (!testfiles::Exists(dir.File("read/" + stem + ".fodt"))) missing.push_back(f);
    }
    // A busy machine now and then makes a conversion fail: a second run for those.
    if (!missing.empty())
        lotest::ConvertAll(missing, "fodt", dir.File("read"), dir.File("profile"));
    std::vector<std::string> names;
    for (const Source& s : converted) {
        // Only documents that were converted and reach the comparison are named, for the check of
        // kept differences at the end.
        names.push_back(s.name);
        interop::OdfReading source;
        interop::OdfReading ours;
        // A source LibreOffice cannot read leaves no measure to compare with, and this ends the
        // whole test, even for the documents after it.
        ASSERT_TRUE(
            interop::ReadFlatOdf(testfiles::ReadFile(dir.File("read/" + s.name + ".fodt")), source))
            << s.name << ": LibreOffice cannot read the source";
        ASSERT_TRUE(interop::ReadFlatOdf(
            testfiles::ReadFile(dir.File("read/" + s.name + "-wp6.fodt")), ours))
            << s.name << ": LibreOffice cannot read our WordPerfect file";
        // The source comes first and our file second. Differences in what LibreOffice reads have
        // to be covered by an entry of kExpected under this document's name.
        interop::ExpectOnlyKnownDifferences(s.name, Variant::kDefault,
                                            interop::Compare(source, ours), kExpected);
        // Differences in what libwpd reads do not go by kExpected but by the kept differences of
        // Check::kWriter, so a cause that shows in both readers needs an entry in each.
        ExpectLibwpdReads(s.name, source, dir.File(s.name + "-wp6.wpd"));
    }
    ExpectKeptDifferencesMet(Check::kWriter, names);
}

}  // namespace
