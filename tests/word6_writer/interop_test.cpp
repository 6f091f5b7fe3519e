// RTF that other programs wrote (pandoc, AbiWord, LibreOffice), through PVX19F and then
// PVX49T as "./vorlin convert in.rtf out.doc" runs them: the paragraphs, bold and italic
// words, table cells, headers and footers, notes, pictures and page sizes LibreOffice reads
// from the RTF file it reads from our Word document, but for the differences listed below;
// and our own reader reads the document back with the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "comparison.h"
#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "peer_documents.h"
#include "test_files.h"

namespace {

using interop::Cover;
using interop::Expected;
using interop::Kind;
using interop::Variant;
using testfiles::TempDir;

// The reasons that more than one row of kExpected gives are constants, so that the rows cannot
// drift apart in their wording. A reason used once stands in its row.
constexpr char kCentralEuropean[] =
    "a Word 6 document's text is in the Windows character set: the Central European letters "
    "the peers' documents carry have no place in it and come back as their base letters";
constexpr char kListLabels[] =
    "the intermediate format gets no list records from the RTF reader: the label that "
    "\\listtext or \\pntext gives readers without lists comes back as text";
constexpr char kTextInListText[] =
    "AbiWord writes these list items' text inside \\listtext, which LibreOffice skips as the "
    "label it makes itself and the RTF reader keeps as text";

constexpr char kGreek[] =
    "the RTF reader gives Greek letters as characters of the Symbol font's code page, which "
    "the Windows character set of the document's text has not: they come back as the Latin "
    "letters they stand on";

constexpr char kPngPicture[] =
    "a Word 6 document holds metafiles: a picture of another kind goes through the graphics "
    "filter that makes one, and the stand-ins here make no metafile of a PNG, so the writer "
    "leaves it out";
constexpr char kShapePicture[] =
    "AbiWord gives the picture only in \\*\\shppict, a destination the RTF reader does not "
    "know and drops with its group";

// A row names the peer document, the kind of thing compared, which differences it covers and why
// they are expected. The names must equal PeerDocument::name, which the test passes along with the
// comparison. Only the kContaining rows give a text to look for, the others leave it empty. A
// document may have several rows, as abiword-odt-rich has for its paragraphs, its emphasis and its
// page sizes.
const std::vector<Expected> kExpected = {
    {"pandoc", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kCentralEuropean},
    {"pandoc-template", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kCentralEuropean},
    {"abiword", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"abiword", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kCentralEuropean},
    {"libreoffice", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kCentralEuropean},
    {"libreoffice-rich", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"libreoffice-tables", Variant::kEither, Kind::kCells, Cover::kEmptyAdded, "",
     "a cell that spans rows (\\clvmgf, \\clvmrg) is later RTF than the reader's keywords: "
     "the rows come back unmerged, with an empty cell below the spanning one"},
    {"libreoffice-tables", Variant::kEither, Kind::kParagraphs, Cover::kContaining,
     "Inside the frame",
     "LibreOffice writes a text frame only as a shape, {\\shp{\\*\\shpinst ...{\\shptxt "
     "...}}}, a destination the RTF reader does not know and drops with its group"},
    {"libreoffice-heading", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet,
     "", kGreek},
    {"abiword-odt", Variant::kEither, Kind::kParagraphs, Cover::kContaining, " bullet",
     kTextInListText},
    {"abiword-odt", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kCentralEuropean},
    {"abiword-odt-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "numbered",
     kTextInListText},
    {"abiword-odt-rich", Variant::kEither, Kind::kEmphasis, Cover::kContaining, "upright",
     "the RTF reader gives a range the character formatting of the paragraph style that \\s "
     "names; LibreOffice takes only what the text states, and AbiWord repeats \\s in every "
     "group but leaves out the \\i0 of a word the style would make italic"},
    {"abiword-odt-rich", Variant::kEither, Kind::kPageSizes, Cover::kAll, "",
     "the writer starts every section after the first with a continuous break: LibreOffice "
     "keeps one page style over it when the page size stays"},
    {"libreoffice-heading", Variant::kEither, Kind::kEmphasis, Cover::kLettersOutsideWindowsSet, "",
     kGreek},
    {"pandoc", Variant::kEither, Kind::kImages, Cover::kAll, "", kPngPicture},
    {"pandoc-template", Variant::kEither, Kind::kImages, Cover::kAll, "", kPngPicture},
    {"abiword", Variant::kEither, Kind::kImages, Cover::kAll, "", kShapePicture},
    {"abiword-odt", Variant::kEither, Kind::kImages, Cover::kAll, "", kShapePicture},
};

// Peer documents with annotations (hidden text of the intermediate file, which the writer
// makes Word annotations): our reader gives the annotation's author and text inline, right
// behind the word it follows, where LibreOffice reading our document keeps a comment.
struct InlineAnnotation {
    // This word disappears from the reading as a word of its own, because the annotation is joined
    // to it without a space.
    const char* word_before;
    // Author and text as they come inline, also without a space between them: "Reviewer" and "A
    // comment" give "ReviewerA comment".
    const char* inline_text;
};
// The key is the peer document's name. A document that is not listed has its words compared
// unchanged.
const std::map<std::string, InlineAnnotation> kReaderInlinesAnnotations = {
    {"libreoffice-tables", {"tables", "ReviewerA comment that is not text."}}};

// A status other than 0 can still leave a document worth reading: the writer ends with 12, for
// instance, when the font table is full, and what it wrote reads back whole.
bool Succeeded(int status) {
    return status == 0 || status == 5 || status == 12;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The words of a reading's paragraphs and cells, sorted.
std::vector<std::string> SortedWords(const interop::OdfReading& r) {
    // Sorting takes the places out of the comparison but keeps repeated words, so a word that is
    // lost or doubled still shows.
    std::vector<std::string> words;
    for (const auto* list : {&r.paragraphs, &r.cells}) {
        for (const std::string& text : *list) {
            // Extraction splits at white space of any length, so empty paragraphs and differing
            // spaces add no words.
            std::istringstream in(text);
            for (std::string w; in >> w;)
                words.push_back(w);
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

TEST(Word6WriterInterop, DocumentsOfOtherWritersKeepTheirParagraphsAndCells) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    // MakePeerDocuments fills this with the writers it had to leave out. They are printed, so that
    // a shorter run can be told from a full one.
    std::vector<std::string> skipped;
    auto peers = interop::MakePeerDocuments(dir.path(), dir.File("profile"), skipped);
    for (const std::string& s : skipped)
        std::cout << "[ SKIPPED  ] " << s << "\n";
    // Without this the loops below would run over nothing and the test would pass without a
    // comparison.
    if (peers.empty()) GTEST_SKIP() << "no other writer made a document";
    // Asks the host program whether PVX49F converts. The first half of the test needs only PVX19F
    // and PVX49T, so a missing reader cuts off just the reading back.
    const bool reader_converts = Contains(
        hosttest::RunProgram(hosttest::Pvxhost(), {"info", "PVX49F", "1000", "0"}).out, "result=1");
    if (!reader_converts)
        std::cout << "[ SKIPPED  ] reading back through PVX49F: its format side is not built yet\n";

    std::vector<std::string> files;
    // These point into peers, which must therefore not change or go away before the last loop is
    // done.
    std::vector<const interop::PeerDocument*> converted;
    for (const interop::PeerDocument& p : peers) {
        // The peer's name is the stem of every file made for it, so two peers with one name would
        // overwrite each other's files.
        const std::string base = dir.File(p.name);
        auto from =
            hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", p.rtf, base + ".int"});
        // An ASSERT here ends the test for the remaining peers too, since a missing intermediate
        // file leaves nothing to go on with.
        ASSERT_TRUE(Succeeded(from.status)) << p.name << ": PVX19F ended with " << from.status;
        auto to = hosttest::RunProgram(hosttest::Pvxhost(),
                                       {"to", "PVX49T", base + ".int", base + "-w6.doc"});
        ASSERT_TRUE(Succeeded(to.status)) << p.name << ": PVX49T ended with " << to.status;
        files.push_back(p.rtf);
        // The "-w6" keeps the two results apart in the one output directory: for the peer "pandoc"
        // they are pandoc.fodt and pandoc-w6.fodt.
        files.push_back(base + "-w6.doc");
        converted.push_back(&p);
    }
    // All files go to LibreOffice in one call, after every document has been written, and with the
    // profile directory that already served to make the peer documents.
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    for (const interop::PeerDocument* p : converted) {
        // The path is built from the peer's name, so this relies on the RTF file having that name
        // as well.
        const std::string source_fodt = dir.File("read/" + p->name + ".fodt");
        const std::string ours_fodt = dir.File("read/" + p->name + "-w6.fodt");
        interop::OdfReading source, ours;
        ASSERT_TRUE(interop::ReadFlatOdf(testfiles::ReadFile(source_fodt), source)) << p->name;
        ASSERT_TRUE(interop::ReadFlatOdf(testfiles::ReadFile(ours_fodt), ours))
            << p->name << ": LibreOffice cannot read our document";
        // Two empty readings would compare as equal, so the source must have given something.
        EXPECT_FALSE(source.paragraphs.empty()) << p->name;
        const std::vector<Kind> kinds(std::begin(interop::kKindsWithPages),
                                      std::end(interop::kKindsWithPages));
        // The source's reading stands first, as what is expected, and ours second. Differences
        // that kExpected covers are let through for this peer only.
        interop::ExpectOnlyKnownDifferences(p->name, Variant::kDefault,
                                            interop::Compare(source, ours, kinds), kExpected);
        // A coarse check beside the comparison: where the source has a table, at least some of its
        // cells must survive, whatever the expected differences allow.
        if (!source.cells.empty()) {
            EXPECT_FALSE(ours.cells.empty()) << p->name;
        }
    }
    if (!reader_converts) return;

    // Our reader reads each document back (on through PVX19T for LibreOffice) with the same
    // texts. It gives table cells as paragraphs of their own for now, so the words of the
    // paragraphs and cells together are compared, not where they stand.
    std::vector<std::string> backs;
    // Each document goes from Word to the intermediate file and on to RTF, because LibreOffice
    // cannot read the intermediate file itself.
    for (const interop::PeerDocument* p : converted) {
        const std::string back = dir.File(p->name + "-back.int");
        auto read = hosttest::RunProgram(hosttest::Pvxhost(),
                                         {"from", "PVX49F", dir.File(p->name + "-w6.doc"), back});
        ASSERT_TRUE(Succeeded(read.status)) << p->name << ": PVX49F ended with " << read.status;
        auto to_rtf = hosttest::RunProgram(hosttest::Pvxhost(),
                                           {"to", "PVX19T", back, dir.File(p->name + "-back.rtf")});
        ASSERT_TRUE(Succeeded(to_rtf.status)) << p->name;
        backs.push_back(dir.File(p->name + "-back.rtf"));
    }
    lotest::ConvertAll(backs, "fodt", dir.File("read"), dir.File("profile"));
    for (const interop::PeerDocument* p : converted) {
        // The measure here is our Word document as LibreOffice reads it, not the peer's RTF. What
        // the writer left out is thus missing on both sides, and only the reader's own differences
        // show.
        interop::OdfReading ours, again;
        ASSERT_TRUE(interop::ReadFlatOdf(
            testfiles::ReadFile(dir.File("read/" + p->name + "-w6.fodt")), ours));
        ASSERT_TRUE(interop::ReadFlatOdf(
            testfiles::ReadFile(dir.File("read/" + p->name + "-back.fodt")), again))
            << p->name << ": LibreOffice cannot read the document our reader gave";
        std::vector<std::string> expected = SortedWords(ours);
        if (auto a = kReaderInlinesAnnotations.find(p->name);
            a != kReaderInlinesAnnotations.end()) {
            // Takes out one occurrence only, as other places may use the same word. The check for
            // end() is needed because erase must not be given it.
            auto before = std::find(expected.begin(), expected.end(), a->second.word_before);
            if (before != expected.end()) expected.erase(before);
            // For libreoffice-tables the joined string splits into "tablesReviewerA", "comment",
            // "that", "is", "not" and "text.", which take the place of the single word "tables".
            std::istringstream in(std::string(a->second.word_before) + a->second.inline_text);
            for (std::string w; in >> w;)
                expected.push_back(w);
            // The new words were put at the end, so the list has to be sorted again before it can
            // equal the sorted words of the other reading.
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(SortedWords(again), expected) << p->name;
    }
}

}  // namespace
