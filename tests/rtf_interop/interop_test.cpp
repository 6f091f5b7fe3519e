// RTF that other programs wrote, through PVX19F and PVX19T as "./vorlin convert in.rtf
// out.rtf" runs them, and what LibreOffice reads from the source and from our output: the
// paragraph texts, the bold and italic words, table cells, headers and footers, notes and
// pictures must agree but for the differences listed below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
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
using interop::Succeeded;
using interop::Variant;
using interop::WorkDir;

// Reasons shared by several documents.
constexpr char kListLabels[] =
    "the intermediate format gets no list records from the reader: the label that "
    "\\listtext or \\pntext gives readers without lists comes back as text";
constexpr char kTextInListText[] =
    "AbiWord writes these list items' text inside \\listtext, which LibreOffice skips as the "
    "label it makes itself and the reader keeps as text";
constexpr char kNoEndnotes[] =
    "below the WinWord 6 variant the writer knows no endnotes: an endnote is a footnote that "
    "\\enddoc sets at the end of the document, and LibreOffice reads a footnote";
constexpr char kShapePicture[] =
    "AbiWord gives the picture only in \\*\\shppict, a destination the reader does not know "
    "and drops with its group";
constexpr char kJapanese[] =
    "Japanese has no code page in the intermediate format: the reader leaves double-byte "
    "text out (and ends with 12, parts dropped)";

// Differences the conversion makes by design, or that the other program's RTF or
// LibreOffice cause.
const std::vector<Expected> kExpected = {
    {"abiword", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"abiword", Variant::kEither, Kind::kImages, Cover::kAll, "", kShapePicture},

    {"libreoffice", Variant::kDefault, Kind::kNotes, Cover::kContaining, "endnote: ", kNoEndnotes},
    {"libreoffice-rich", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"libreoffice-tables", Variant::kEither, Kind::kCells, Cover::kEmptyAdded, "",
     "a cell that spans rows (\\clvmgf, \\clvmrg) is later RTF than the reader's keywords: "
     "the rows come back unmerged, with an empty cell below the spanning one"},
    {"libreoffice-tables", Variant::kEither, Kind::kParagraphs, Cover::kContaining,
     "Inside the frame",
     "LibreOffice writes a text frame only as a shape, {\\shp{\\*\\shpinst ...{\\shptxt "
     "...}}}, a destination the reader does not know and drops with its group"},

    {"abiword-odt", Variant::kEither, Kind::kParagraphs, Cover::kContaining, " bullet",
     kTextInListText},
    {"abiword-odt", Variant::kDefault, Kind::kNotes, Cover::kContaining, "endnote: ", kNoEndnotes},
    {"abiword-odt", Variant::kEither, Kind::kImages, Cover::kAll, "", kShapePicture},
    {"abiword-odt-rich", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "numbered",
     kTextInListText},
    {"abiword-odt-rich", Variant::kEither, Kind::kEmphasis, Cover::kContaining, "upright",
     "the reader gives a range the character formatting of the paragraph style that \\s "
     "names; LibreOffice takes only what the text states, and AbiWord repeats \\s in every "
     "group but leaves out the \\i0 of a word the style would make italic"},

    {"tika-list", Variant::kEither, Kind::kParagraphs, Cover::kListLabel, "", kListLabels},
    {"tika-ms932", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kJapanese},
    // Nearly all of it is Japanese; what stays are list labels and stray signs.
    {"tika-japanese", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kEmphasis, Cover::kAll, "", kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kCells, Cover::kLettersOutsideWindowsSet, "",
     kJapanese},
    {"tika-japanese", Variant::kEither, Kind::kHeadersFooters, Cover::kAll, "", kJapanese},
};

// The output variants, as the host names them, and the suffix of our files of each.
struct VariantRun {
    Variant variant;
    std::vector<std::string> options;
    const char* suffix;
};
const VariantRun kVariants[] = {
    {Variant::kDefault, {}, "-ours"},
    {Variant::kWinWord6, {"-f", "Microsoft RTF (WinWord 6)"}, "-ww6"},
};

// Source through PVX19F into the intermediate format and back through PVX19T into the
// target of each variant; an empty result, or what failed.
std::string RoundTrip(const std::string& source, const std::string& base) {
    const std::string intermediate = base + ".int";
    for (const VariantRun& v : kVariants) {
        // PVX19T takes its intermediate file away, so each variant reads a fresh one.
        auto from =
            hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", source, intermediate});
        if (!Succeeded(from.status)) return "PVX19F ended with " + std::to_string(from.status);
        std::vector<std::string> args = {"to", "PVX19T", intermediate, base + v.suffix + ".rtf"};
        args.insert(args.end(), v.options.begin(), v.options.end());
        auto to = hosttest::RunProgram(hosttest::Pvxhost(), args);
        if (!Succeeded(to.status)) {
            return std::string("PVX19T (") + v.suffix + ") ended with " + std::to_string(to.status);
        }
    }
    return "";
}

struct Document {
    std::string name;    // in reports and in the expectations
    std::string source;  // the RTF file as its writer made it
    // Why LibreOffice cannot read the source, when it cannot: then only our output is read.
    const char* source_unreadable = nullptr;
    // What LibreOffice must find in the source, so that keeping it means something.
    std::vector<Kind> holds = {};
};

// What each peer's document holds as LibreOffice reads it.
std::vector<Kind> PeerDocumentHolds(const std::string& name) {
    const struct {
        const char* name;
        std::vector<Kind> holds;
    } table[] = {
        {"pandoc", {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kNotes, Kind::kImages}},
        {"pandoc-template", {Kind::kParagraphs, Kind::kHeadersFooters, Kind::kNotes}},
        {"pandoc-cells", {Kind::kParagraphs, Kind::kCells}},
        {"abiword", {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kImages}},
        {"libreoffice",
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters, Kind::kNotes,
          Kind::kImages}},
        {"libreoffice-rich",
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters, Kind::kNotes}},
        {"libreoffice-tables",
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters, Kind::kNotes}},
        {"libreoffice-heading", {Kind::kParagraphs}},
        {"abiword-odt",
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters, Kind::kNotes,
          Kind::kImages}},
        {"abiword-odt-rich",
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters, Kind::kNotes}},
    };
    for (const auto& row : table) {
        if (row.name == name) return row.holds;
    }
    return {};
}

std::vector<Kind> HandWrittenHolds(const std::string& name) {
    if (name == "wordpad-1250") return {Kind::kParagraphs, Kind::kEmphasis};
    if (name == "cut-off") return {};
    return {Kind::kParagraphs};
}

// Converts every document, lets one run of LibreOffice read the sources and our outputs,
// and compares what it read.
void CompareThroughLibreOffice(const WorkDir& dir, const std::vector<Document>& documents) {
    std::vector<std::string> files;
    std::vector<const Document*> converted;
    for (const Document& d : documents) {
        // LibreOffice names what it writes after the file it reads, so each document goes
        // in under its suite name; the source by a link, so that it is read where it lies.
        const std::string source = dir.File(d.name + ".rtf");
        if (source != d.source) {
            std::error_code ignored;
            std::filesystem::remove(source, ignored);
            std::filesystem::create_symlink(d.source, source, ignored);
        }
        const std::string failure = RoundTrip(source, dir.File(d.name));
        if (!failure.empty()) {
            ADD_FAILURE() << d.name << ": " << failure;
            continue;
        }
        files.push_back(source);
        for (const VariantRun& v : kVariants)
            files.push_back(dir.File(d.name + v.suffix + ".rtf"));
        converted.push_back(&d);
    }
    if (files.empty()) return;
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    // A busy machine now and then makes a conversion fail; what is missing gets a second
    // run (not the sources LibreOffice is known not to read).
    std::vector<std::string> missing;
    for (const Document* d : converted) {
        std::vector<std::string> names;
        if (d->source_unreadable == nullptr) names.push_back(d->name);
        for (const VariantRun& v : kVariants)
            names.push_back(d->name + v.suffix);
        for (const std::string& n : names) {
            if (!testfiles::Exists(dir.File("read/" + n + ".fodt")))
                missing.push_back(dir.File(n + ".rtf"));
        }
    }
    if (!missing.empty())
        lotest::ConvertAll(missing, "fodt", dir.File("read"), dir.File("profile"));
    for (const Document* d : converted) {
        interop::OdfReading source;
        const std::string source_fodt = dir.File("read/" + d->name + ".fodt");
        const bool source_read = testfiles::Exists(source_fodt) &&
                                 interop::ReadFlatOdf(testfiles::ReadFile(source_fodt), source);
        std::vector<interop::OdfReading> ours(std::size(kVariants));
        std::vector<bool> ours_read(std::size(kVariants));
        for (size_t i = 0; i < std::size(kVariants); ++i) {
            const std::string fodt = dir.File("read/" + d->name + kVariants[i].suffix + ".fodt");
            ours_read[i] = interop::ReadFlatOdf(testfiles::ReadFile(fodt), ours[i]);
            EXPECT_TRUE(ours_read[i]) << d->name << ": LibreOffice cannot read " << fodt;
        }
        if (d->source_unreadable != nullptr) {
            EXPECT_FALSE(source_read) << d->name << ": LibreOffice reads the source now";
            std::cout << "[ SKIPPED  ] comparing " << d->name << ": " << d->source_unreadable
                      << "\n";
            continue;
        }
        if (!source_read) {
            ADD_FAILURE() << d->name << ": LibreOffice cannot read the source";
            continue;
        }
        EXPECT_FALSE(source.paragraphs.empty() && source.cells.empty())
            << d->name << ": LibreOffice reads no text";
        for (Kind kind : d->holds) {
            EXPECT_FALSE(interop::Items(source, kind).empty())
                << d->name << ": LibreOffice finds no " << interop::KindName(kind)
                << " in the source";
        }
        for (size_t i = 0; i < std::size(kVariants); ++i) {
            if (!ours_read[i]) continue;
            interop::ExpectOnlyKnownDifferences(d->name, kVariants[i].variant,
                                                interop::Compare(source, ours[i]), kExpected);
        }
    }
}

TEST(RtfInterop, DocumentsOfOtherWritersSurviveTheRoundTrip) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    WorkDir dir("peers");
    std::vector<std::string> skipped;
    std::vector<Document> documents;
    for (const interop::PeerDocument& p :
         interop::MakePeerDocuments(dir.path(), dir.File("profile"), skipped)) {
        documents.push_back({p.name, p.rtf, nullptr, PeerDocumentHolds(p.name)});
    }
    for (const std::string& s : skipped)
        std::cout << "[ SKIPPED  ] " << s << "\n";
    if (documents.empty()) GTEST_SKIP() << "no other writer made a document";
    CompareThroughLibreOffice(dir, documents);
}

TEST(RtfInterop, DocumentsOfWritersWithoutAProgramHereSurviveTheRoundTrip) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    WorkDir dir("hand-written");
    std::vector<Document> documents;
    for (const interop::PeerDocument& p : interop::MakeHandWrittenDocuments(dir.path())) {
        // LibreOffice reads no RTF file that is cut off; ours, of what the reader kept, it
        // must read.
        const char* unreadable =
            p.name == "cut-off" ? "LibreOffice cannot read the source (it is cut off)" : nullptr;
        documents.push_back({p.name, p.rtf, unreadable, HandWrittenHolds(p.name)});
    }
    CompareThroughLibreOffice(dir, documents);
}

TEST(RtfInterop, CorpusDocumentsSurviveTheRoundTrip) {
    const std::string corpus = VORLIN_CORPUS_DIR;
    if (!testfiles::Exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const struct {
        const char* name;
        const char* file;
        const char* source_unreadable;
        std::vector<Kind> holds;
    } files[] = {
        {"opf-testRTF", "opf-format-corpus/testRTF.rtf", nullptr, {Kind::kParagraphs}},
        {"tika-testRTF", "tika/testRTF.rtf", nullptr, {Kind::kParagraphs}},
        {"tika-list", "tika/testRTFListMicrosoftWord.rtf", nullptr, {Kind::kParagraphs}},
        {"tika-table", "tika/testRTFTableCellSeparation.rtf", nullptr, {Kind::kCells}},
        {"tika-bin",
         "tika/testBinControlWord.rtf",
         "LibreOffice cannot read the source (a \\bin picture and almost no text)",
         {}},
        {"tika-ms932", "tika/testRTF-ms932.rtf", nullptr, {Kind::kParagraphs}},
        {"tika-japanese",
         "tika/testRTFJapanese.rtf",
         nullptr,
         {Kind::kParagraphs, Kind::kEmphasis, Kind::kCells, Kind::kHeadersFooters}},
    };
    std::vector<Document> documents;
    for (const auto& f : files) {
        const std::string path = corpus + "/" + f.file;
        if (testfiles::Exists(path)) {
            documents.push_back({f.name, path, f.source_unreadable, f.holds});
        } else {
            std::cout << "[ SKIPPED  ] " << f.file << " is not in the corpus\n";
        }
    }
    if (documents.empty()) GTEST_SKIP() << "no RTF file in the corpus at " << corpus;
    WorkDir dir("corpus");
    CompareThroughLibreOffice(dir, documents);
}

}  // namespace
