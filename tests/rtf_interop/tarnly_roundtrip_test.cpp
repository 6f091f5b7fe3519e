// RTF that other programs wrote, through PVX19F, PVX33T, PVX33F and PVX19T: a document made
// into a Tarnly Pro document and back. What LibreOffice reads from the source and from the
// RTF at the end must agree but for the differences listed below.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "comparison.h"
#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "peer_documents.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

using interop::Cover;
using interop::Expected;
using interop::Kind;
using interop::Variant;

// These texts fill the last column of kExpected. As named constants they can serve several rows:
// kListLabels is the reason in an "abiword" row and in a "libreoffice-rich" one.
constexpr char kListLabels[] =
    "the intermediate format gets no list records from the reader: the label that "
    "\\listtext or \\pntext gives readers without lists comes back as text";
// Rows with this reason look for the item's own words (" bullet", "numbered") and not for
// Cover::kListLabel, because the text that comes back is more than a label.
constexpr char kTextInListText[] =
    "AbiWord writes these list items' text inside \\listtext, which LibreOffice skips as the "
    "label it makes itself and the reader keeps as text";
constexpr char kNoEndnotes[] =
    "PVX19T's default variant knows no endnotes: an endnote is a footnote that \\enddoc sets "
    "at the end of the document, and LibreOffice reads a footnote";
constexpr char kShapePicture[] =
    "AbiWord gives the picture only in \\*\\shppict, a destination the RTF reader does not "
    "know and drops with its group";
constexpr char kShapeFrame[] =
    "LibreOffice writes a text frame only as a shape, a destination the RTF reader does not "
    "know and drops with its group";
constexpr char kRowSpans[] =
    "a cell that spans rows (\\clvmgf, \\clvmrg) is later RTF than the reader's keywords: "
    "the rows come back unmerged, with an empty cell below the spanning one";
constexpr char kHeadersAfterColumns[] =
    "the text columns are a page layout of their own; where they end, the writer gives the "
    "headers in force when that layout began again, beside the one the second section set";

constexpr char kWindowsLettersOnly[] =
    "the characters of a Tarnly Pro document are the Windows character set's: a letter outside "
    "it comes back as its base letter";
// One word needs two rows with this reason: "operative" differs once as paragraph text and once as
// emphasis, and a row covers a single kind.
constexpr char kNoSoftHyphens[] =
    "Tarnly Pro text has no soft or non-breaking hyphens: a soft hyphen is left out, a "
    "non-breaking one becomes a plain hyphen";
constexpr char kStyleFormatting[] =
    "the RTF reader gives a range the character formatting of the paragraph style that \\s "
    "names; LibreOffice takes only what the text states, and AbiWord repeats \\s in every "
    "group but leaves out the \\i0 of a word the style would make italic";

// A row gives the document, the variant, the kind of difference, how it is matched, the text to
// look for and the reason. The first column has to equal PeerDocument::name exactly, since the
// test passes that name along with this list; a renamed document loses its rows. The text is
// filled in where the cover is kContaining and stays empty for the other covers. The variant is
// kDefault throughout, as RoundTrip gives the filters nothing but their paths.
const std::vector<Expected> kExpected = {
    {"pandoc", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsLettersOnly},
    {"pandoc-template", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsLettersOnly},

    {"abiword", Variant::kDefault, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"abiword", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsLettersOnly},
    {"abiword", Variant::kDefault, Kind::kImages, Cover::kAll, "", kShapePicture},

    {"libreoffice", Variant::kDefault, Kind::kNotes, Cover::kContaining, "endnote: ", kNoEndnotes},
    {"libreoffice", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsLettersOnly},
    {"libreoffice-rich", Variant::kDefault, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"libreoffice-heading", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet,
     "", kWindowsLettersOnly},
    {"libreoffice-heading", Variant::kDefault, Kind::kEmphasis, Cover::kLettersOutsideWindowsSet,
     "", kWindowsLettersOnly},
    {"libreoffice-tables", Variant::kDefault, Kind::kCells, Cover::kEmptyAdded, "", kRowSpans},
    {"libreoffice-tables", Variant::kDefault, Kind::kParagraphs, Cover::kContaining,
     "Inside the frame", kShapeFrame},
    {"libreoffice-tables", Variant::kDefault, Kind::kParagraphs, Cover::kContaining, "operative",
     kNoSoftHyphens},
    {"libreoffice-tables", Variant::kDefault, Kind::kEmphasis, Cover::kContaining, "operative",
     kNoSoftHyphens},

    {"abiword-odt", Variant::kDefault, Kind::kParagraphs, Cover::kContaining, " bullet",
     kTextInListText},
    {"abiword-odt", Variant::kDefault, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsLettersOnly},
    {"abiword-odt", Variant::kDefault, Kind::kNotes, Cover::kContaining, "endnote: ", kNoEndnotes},
    {"abiword-odt", Variant::kDefault, Kind::kImages, Cover::kAll, "", kShapePicture},
    {"abiword-odt-rich", Variant::kDefault, Kind::kParagraphs, Cover::kContaining, "numbered",
     kTextInListText},
    {"abiword-odt-rich", Variant::kDefault, Kind::kEmphasis, Cover::kContaining, "upright",
     kStyleFormatting},
    {"abiword-odt-rich", Variant::kDefault, Kind::kHeadersFooters, Cover::kContaining,
     "Second section head", kHeadersAfterColumns},
};

// Source -> PVX19F -> PVX33T -> PVX33F -> PVX19T; "" when every run ended well.
std::string RoundTrip(const std::string& source, const std::string& base) {
    // The runs form a chain in which each output is the next input, so their order is fixed. For a
    // base ending in "pandoc" the files are pandoc.int, pandoc.tny, pandoc.back.int and
    // pandoc-tny.rtf. The second intermediate stream has a name of its own so that it does not
    // overwrite the first, and the two can be compared in a kept directory.
    const struct {
        const char* direction;
        const char* filter;
        std::string in;
        std::string out;
    } runs[] = {
        {"from", "PVX19F", source, base + ".int"},
        {"to", "PVX33T", base + ".int", base + ".tny"},
        {"from", "PVX33F", base + ".tny", base + ".back.int"},
        {"to", "PVX19T", base + ".back.int", base + "-tny.rtf"},
    };
    for (const auto& r : runs) {
        auto run = hosttest::RunProgram(hosttest::Pvxhost(), {r.direction, r.filter, r.in, r.out});
        // A warning (5 or 12) lets the chain go on. Any other status but 0 stops it here, because
        // the next filter would read an output that may be missing or half written; the text
        // returned names the filter, as in "PVX33T ended with 1".
        if (!interop::Succeeded(run.status))
            return std::string(r.filter) + " ended with " + std::to_string(run.status);
    }
    return "";
}

TEST(TarnlyInterop, DocumentsOfOtherWritersSurviveTheTarnlyProRoundTrip) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    interop::WorkDir dir("tarnly");
    std::vector<std::string> skipped;
    // The LibreOffice profile directory given here is the same one ConvertAll gets further down.
    const std::vector<interop::PeerDocument> peers =
        interop::MakePeerDocuments(dir.path(), dir.File("profile"), skipped);
    for (const std::string& s : skipped)
        std::cout << "[ SKIPPED  ] " << s << "\n";
    if (peers.empty()) GTEST_SKIP() << "no other writer made a document";

    // The two lists grow together: two files, source and result, for one name. A document enters
    // them after its whole round trip went well.
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (const interop::PeerDocument& p : peers) {
        const std::string failure = RoundTrip(p.rtf, dir.File(p.name));
        if (!failure.empty()) {
            // ADD_FAILURE does not end the test, so the remaining documents still run. Skipping
            // the rest of the loop body keeps this one out of the comparison, where its missing
            // result would trip an ASSERT.
            ADD_FAILURE() << p.name << ": " << failure;
            continue;
        }
        files.push_back(p.rtf);
        // The "-tny" ending must match the last output in RoundTrip. It also keeps the two
        // readings apart in the shared "read" directory: pandoc.fodt and pandoc-tny.fodt.
        files.push_back(dir.File(p.name + "-tny.rtf"));
        names.push_back(p.name);
    }
    // There was at least one peer, so an empty list means that every round trip failed and has
    // already been reported.
    if (files.empty()) return;
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    for (const std::string& name : names) {
        interop::OdfReading source;
        interop::OdfReading ours;
        const std::string source_fodt = dir.File("read/" + name + ".fodt");
        const std::string ours_fodt = dir.File("read/" + name + "-tny.fodt");
        // The check for the file comes first, so a conversion that wrote nothing gives this
        // message and no read is tried. Being an ASSERT, it ends the whole test: documents later
        // in the list are then not compared.
        ASSERT_TRUE(testfiles::Exists(source_fodt) &&
                    interop::ReadFlatOdf(testfiles::ReadFile(source_fodt), source))
            << name << ": LibreOffice cannot read the source";
        ASSERT_TRUE(testfiles::Exists(ours_fodt) &&
                    interop::ReadFlatOdf(testfiles::ReadFile(ours_fodt), ours))
            << name << ": LibreOffice cannot read the round trip's RTF";
        // Guards against a hollow pass, in which source and result both read as empty and so have
        // nothing to differ in.
        EXPECT_FALSE(ours.paragraphs.empty()) << name;
        std::vector<interop::Difference> found = interop::Compare(source, ours);
        interop::ExpectOnlyKnownDifferences(name, Variant::kDefault, found, kExpected);
    }
}

}  // namespace
