// Word 6 documents, the generated ones and the Word 6.0 and Word 95 files of the corpus,
// through PVX49F and PVX49T as "./vorlin convert in.doc out.doc" runs them: LibreOffice reads
// from our document the paragraphs, bold and italic words, table cells, notes, headers and
// footers and page sizes it reads from the original, but for the differences listed below; a
// second round through both filters changes nothing more; and super- and subscripts, shaded
// cells and a long section list keep what LibreOffice shows of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "comparison.h"
#include "doc_support.h"
#include "dump.h"
#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "work_dir.h"

namespace {

using interop::Cover;
using interop::Expected;
using interop::Kind;
using interop::Succeeded;
using interop::Variant;
using interop::WorkDir;

// These reason texts are constexpr arrays, so they are ready before kExpected, a vector that is
// built when the program starts. An entry holds one of them where the same reason serves several
// entries or is too long to read well inside the table.
constexpr char kAnnotationInline[] =
    "the reader gives an annotation's text in the text where it stands, and the writer "
    "writes it as text: LibreOffice keeps the original's annotation a comment";
// Bug49933 and Bug50955 use this for paragraphs, emphasis and cells, 52117 for paragraphs alone.
// With the letters gone there is no text left to name an item by, so these entries go in with
// Cover::kAll and an empty text.
constexpr char kCyrillic[] =
    "the text is Cyrillic (code page 1251), which no code page of the intermediate format "
    "holds: the reader leaves the letters out (warning 12), and what is left of the "
    "paragraphs, cells and bold words pairs up with nothing";
// The charsets document needs this reason twice: once for letters that come back as base letters,
// and once for the "Russian: " paragraph, whose Cyrillic letters are missing altogether. Bug60936
// needs only the first.
constexpr char kWindowsText[] =
    "a Word 6 document's text is in the Windows character set: letters the reader carries in "
    "another code page (Central European) come back as their base letters, and Cyrillic ones "
    "are left out by the reader (no code page of the intermediate format holds them)";

constexpr char kDrawnObject[] =
    "LibreOffice does not show a Word 6 drawn object; the reader gives its text boxes as "
    "frames, which the writer writes as positioned paragraphs around the anchor";

// Differences the conversion makes by design, or that LibreOffice's reading causes.
const std::vector<Expected> kExpected = {
    {"annotation", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "A remark on it.",
     kAnnotationInline},
    {"tab_255", Variant::kEither, Kind::kParagraphFormat, Cover::kContaining, "Column after a tab.",
     "the paragraph's tab change (sprmPChgTabs) has the length byte 255, whose real length "
     "Word takes from its counts; LibreOffice takes 255 bytes and so passes over the "
     "justification that follows it (right, sprmPJc 2): it shows the original left-aligned, "
     "our document right-aligned as the paragraph is"},
    {"specials", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "Date ",
     "the special characters for the current date and time become DATE and TIME fields, "
     "whose results LibreOffice shows; for the characters themselves it shows nothing"},
    {"specials", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "Symbol ",
     "a symbol of the Symbol font (sprmCSymbol, 0xB7) comes back as the character it draws, "
     "a bullet of the Windows set; LibreOffice shows the symbol's code as a Latin 1 letter"},
    {"fields", Variant::kEither, Kind::kParagraphs, Cover::kContaining, "German ",
     "the reader knows the German SONDZEICHEN field as SYMBOL and gives its character; "
     "LibreOffice shows nothing for a field it does not know"},
    {"autonum", Variant::kEither, Kind::kParagraphs, Cover::kAll, "",
     "the reader gives AUTONUMLGL fields as paragraph numbers (ParagraphNumberBegin) and the "
     "writer leaves the number to the section's outline list (sprmPNLvlAnm), where "
     "LibreOffice shows no number"},
    {"autonum", Variant::kEither, Kind::kEmphasis, Cover::kAll, "",
     "the bold numbers of the AUTONUMLGL fields, as above"},
    {"charsets", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsText},
    {"charsets", Variant::kEither, Kind::kParagraphs, Cover::kContaining,
     "Russian: ", kWindowsText},
    {"pictures", Variant::kEither, Kind::kImages, Cover::kAll, "",
     "the Macintosh picture goes through a graphics filter, and the stand-ins here turn no "
     "Macintosh picture into a metafile: the writer leaves it out"},
    {"drawn_object", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kDrawnObject},
    {"drawn_object_styled", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kDrawnObject},

    {"Word6_sections2", Variant::kEither, Kind::kHeadersFooters, Cover::kContaining, "sip10sco.doc",
     "LibreOffice shows a FILENAME field as the name of the file it reads; our document "
     "keeps the name Word last showed"},
    {"Bug49933", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kCyrillic},
    {"Bug49933", Variant::kEither, Kind::kEmphasis, Cover::kAll, "", kCyrillic},
    {"Bug49933", Variant::kEither, Kind::kCells, Cover::kAll, "", kCyrillic},
    {"Bug50955", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kCyrillic},
    {"Bug50955", Variant::kEither, Kind::kEmphasis, Cover::kAll, "", kCyrillic},
    {"Bug50955", Variant::kEither, Kind::kCells, Cover::kAll, "", kCyrillic},
    {"52117", Variant::kEither, Kind::kParagraphs, Cover::kAll, "", kCyrillic},
    {"Bug60936", Variant::kEither, Kind::kParagraphs, Cover::kLettersOutsideWindowsSet, "",
     kWindowsText},
    {"Bug51944", Variant::kEither, Kind::kParagraphs, Cover::kAll, "",
     "the document is in a Chinese font (code page 950): the reader leaves its double-byte "
     "characters out (warning 12), a typographic apostrophe and a digit among them"},
    {"Bug60942", Variant::kEither, Kind::kCells, Cover::kContaining, "jj/",
     "French Word writes the DATE field's picture with French letters (\\@ jj/MM/aa): the "
     "reader knows the English picture letters and keeps j and a as text, which LibreOffice "
     "then shows as letters"},
    {"Bug51944", Variant::kEither, Kind::kParagraphFormat, Cover::kSourceContaining,
     "| left | widow control",
     "the paragraph property pages give the letter's last paragraphs (the name under the "
     "signature, \"xblock4x xxxx\", \"encl.\") justification 3 (full), as every paragraph "
     "before them, and the reader gives them JustifyFull; LibreOffice reads this fast-saved "
     "file's last paragraphs with no formatting of their own (Standard, left-aligned)"},
    {"TestInvertedClassID", Variant::kEither, Kind::kParagraphFormat, Cover::kSourceContaining,
     "| left | no widow control",
     "the drawn objects' text boxes (Capitalisation, Recueil, Contribution, Création et "
     "Innovations): LibreOffice reads them as the text of drawing shapes, whose paragraphs "
     "have no paragraph style (left-aligned, no widow control); the property pages give them "
     "Normal (or Titre 4) with no justification of their own, and the reader gives them as "
     "frames of those paragraphs, with the style's widow control"},
    {"divenbog", Variant::kEither, Kind::kHeadersFooters, Cover::kAll, "",
     "the file is fast-saved: the section's header flags (sprmSGprfIhdt 0x0A, an odd-page "
     "header and footer) and its title page stand in the property modifiers of its pieces "
     "(the one that ends the section among them), not in the section's own list; the reader "
     "applies them as Word does and gives the section the two stories the header table "
     "holds, LibreOffice reads the section's list alone and shows none"},
};

// One document as both comparisons take it, whether generated or from the corpus. It has to stay
// an aggregate: Document d{name, path} fills the first two members and leaves holds at its
// default, to which the table's kinds are then appended.
struct Document {
    // The name also builds the names of the work files (NAME.int, NAME-w6.doc, NAME-1.int), so two
    // documents with one name in the same directory would overwrite each other. It must match the
    // key in kExpected and kSecondRoundDiffers letter for letter.
    std::string name;  // in reports and in the expectations
    // For a generated document this is the copy in the work directory; for a corpus file it is the
    // file itself, which the tests only read or link to.
    std::string path;  // where it lies
    // What LibreOffice must find in the original, so that keeping it means something.
    std::vector<Kind> holds = {Kind::kParagraphs};
};

// The generated documents the suite takes, with what each holds beyond its paragraphs.
const struct {
    // Serves as the document's suite name and as the stem of the file MakeDocs leaves behind, so
    // "notes" is looked for as notes.doc.
    const char* name;
    // An empty list still leaves the check for paragraphs. "structure", for example, ends up with
    // four kinds: paragraphs, cells, notes, and headers and footers.
    std::vector<Kind> holds;
} kFixtures[] = {
    {"three_paragraphs", {Kind::kEmphasis}},
    {"headings", {}},
    {"accented", {}},
    {"sections", {Kind::kPageSizes}},
    {"fast_saved", {Kind::kEmphasis}},
    {"two_pieces", {}},
    {"columns", {}},
    {"indents", {}},
    {"centre_then_left", {}},
    {"superscript", {}},
    {"scripts", {}},
    {"colour", {}},
    {"tab_255", {}},
    {"page_break", {}},
    {"indent_tabs", {}},
    {"attributes", {Kind::kEmphasis}},
    {"paragraph_codes", {}},
    {"specials", {}},
    {"hidden_paragraph", {}},
    {"long_section_modifiers", {Kind::kPageSizes}},
    {"outline_columns", {Kind::kPageSizes}},
    {"tables_equal", {Kind::kCells}},
    {"table_split", {Kind::kCells}},
    {"table_merged", {Kind::kCells}},
    {"table_shaded", {Kind::kCells}},
    {"table_101", {Kind::kCells}},
    {"frame", {}},
    {"notes", {Kind::kNotes}},
    {"annotation", {}},
    {"headers", {Kind::kHeadersFooters}},
    {"structure", {Kind::kCells, Kind::kNotes, Kind::kHeadersFooters}},
    {"fields", {}},
    {"autonum", {}},
    {"bookmarks", {}},
    {"numbering", {}},
    {"charsets", {}},
    {"pictures", {}},
    {"picture_scaled", {}},
    {"drawn_object", {}},
    {"master", {}},
    {"header_empty_first", {Kind::kHeadersFooters}},
    {"table_cell_tabs", {Kind::kCells}},
    {"style_no_widow", {}},
    {"table_justified", {Kind::kCells}},
    {"drawn_object_styled", {}},
};

// The Word 6.0 and Word 95 files of the corpus (the encrypted one has tests of its own).
const struct {
    // A short name of the suite's own, which need not follow the file's: "divenbog" stands for a
    // much longer file name. Reports, work files and the expectations use this one.
    const char* name;
    // Relative to the directory doctest::CorpusDir() gives.
    const char* file;
    // List a kind here only if LibreOffice finds it in the original, not merely because the
    // document has it. divenbog has a header and a footer, but LibreOffice shows none in the
    // original, so naming kHeadersFooters here would fail the test.
    std::vector<Kind> holds;
} kCorpus[] = {
    {"Word6", "poi/Word6.doc", {}},
    {"Word95", "poi/Word95.doc", {Kind::kEmphasis}},
    {"Word6_sections", "poi/Word6_sections.doc", {Kind::kPageSizes}},
    {"Word6_sections2", "poi/Word6_sections2.doc", {Kind::kHeadersFooters}},
    {"Bug49933", "poi/Bug49933.doc", {Kind::kCells}},
    {"Bug51944", "poi/Bug51944.doc", {}},
    {"Bug60936", "poi/Bug60936.doc", {}},
    {"Bug50955", "more/word6/poi-Bug50955.doc", {}},
    {"Bug60942", "more/word6/poi-Bug60942.doc", {Kind::kCells}},
    {"TestInvertedClassID", "more/word6/poi-TestInvertedClassID.doc", {}},
    {"TestMickey", "more/word6/poi-TestMickey.doc", {}},
    {"divenbog", "more/word6/poi-cn.orthodox.www_divenbog_APRIL_30-APRIL.DOC", {}},
    {"57843", "more/word6/poi-57843.doc", {}},
    {"52117", "more/word6/poi-52117.doc", {}},
    {"95list", "more/word6/abiword-testsuite-wv-95list.doc", {}},
    {"idade-media", "more/word6/wvWareNet-a-idade-media.word95.doc", {Kind::kCells}},
};

// Copies the generated documents into dir and lists them in the order of kFixtures. The list is
// empty in two cases: without gsf, which only prints a line, and when the documents cannot be
// made, which also fails the test. A caller that skips on an empty list does not undo that
// failure.
std::vector<Document> Fixtures(const WorkDir& dir) {
    std::vector<Document> documents;
    if (!doctest::Have("gsf")) {
        std::cout << "[ SKIPPED  ] the generated documents: " << doctest::Missing("gsf") << "\n";
        return documents;
    }
    std::vector<std::string> names;
    for (const auto& f : kFixtures)
        names.push_back(f.name);
    // The documents are made in a directory local to this function. The paths handed back must
    // outlast it, so they point at copies in dir.
    testfiles::TempDir made;
    if (!doctest::MakeDocs(made, names)) {
        ADD_FAILURE() << "make_doc.py cannot write the generated documents";
        return documents;
    }
    for (const auto& f : kFixtures) {
        // The "-source" keeps the copy clear of dir/NAME.doc. CompareThroughLibreOffice removes
        // that name and puts a link there; a copy of the same name would be deleted and the link
        // would then point at itself.
        const std::string path = dir.File(std::string(f.name) + "-source.doc");
        // Without overwrite_existing, copy_file throws when the target is already there.
        std::filesystem::copy_file(made.File(std::string(f.name) + ".doc"), path,
                                   std::filesystem::copy_options::overwrite_existing);
        Document d{f.name, path};
        // Appending keeps kParagraphs at the front: three_paragraphs becomes {kParagraphs,
        // kEmphasis}.
        d.holds.insert(d.holds.end(), f.holds.begin(), f.holds.end());
        documents.push_back(d);
    }
    return documents;
}

// Looks for each file on its own, so a partial corpus still tests what it has. A file that is not
// there is printed and left out without failing anything; only when none is found is the list
// empty, and the callers decide what that means.
std::vector<Document> CorpusDocuments() {
    std::vector<Document> documents;
    const std::string corpus = doctest::CorpusDir();
    for (const auto& f : kCorpus) {
        const std::string path = corpus + "/" + f.file;
        if (!testfiles::Exists(path)) {
            std::cout << "[ SKIPPED  ] " << f.file << " is not in the corpus at " << corpus << "\n";
            continue;
        }
        Document d{f.name, path};
        d.holds.insert(d.holds.end(), f.holds.begin(), f.holds.end());
        documents.push_back(d);
    }
    return documents;
}

// PVX49F reads document into intermediate; a copy of it goes to PVX49T, which writes target.
// Empty, or what failed.
std::string BothFilters(const std::string& document, const std::string& intermediate,
                        const std::string& target) {
    auto from =
        hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX49F", document, intermediate});
    // Stops here because PVX49T would have no sound intermediate file to read. The status goes
    // into the message, which the caller puts after the document's name.
    if (!Succeeded(from.status)) return "PVX49F ended with " + std::to_string(from.status);
    // PVX49T works on its own copy, so NAME.int stays exactly as PVX49F wrote it. The second-round
    // test depends on this: it reads NAME-1.int after that file has been through PVX49T.
    const std::string handed = intermediate + ".to";
    std::filesystem::copy_file(intermediate, handed,
                               std::filesystem::copy_options::overwrite_existing);
    auto to = hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX49T", handed, target});
    if (!Succeeded(to.status)) return "PVX49T ended with " + std::to_string(to.status);
    return "";
}

// The reading LibreOffice gave of a file it converted into dir/read, or nothing.
bool Reading(const WorkDir& dir, const std::string& base, interop::OdfReading& reading) {
    // A file that was never written and one that ReadFlatOdf refuses both give false. The
    // existence test comes first so that ReadFile is not asked for a file that is not there.
    const std::string fodt = dir.File("read/" + base + ".fodt");
    return testfiles::Exists(fodt) && interop::ReadFlatOdf(testfiles::ReadFile(fodt), reading);
}

// Converts each document into NAME-w6.doc, lets one run of LibreOffice read the originals and
// ours, and compares what it read.
void CompareThroughLibreOffice(const WorkDir& dir, const std::vector<Document>& documents) {
    std::vector<std::string> files;
    // Points into the caller's vector, which must stay unchanged until the function ends. Only
    // documents that passed both filters are listed, so the comparison below does not report a
    // filter failure a second time.
    std::vector<const Document*> converted;
    for (const Document& d : documents) {
        // LibreOffice names what it writes after the file it reads: each original goes in
        // under its suite name, by a link so that it is read where it lies.
        const std::string source = dir.File(d.name + ".doc");
        // create_symlink does not replace an existing name, so whatever is at source goes first;
        // having nothing to remove is no error. A relative d.path would be resolved from the
        // link's own directory, not from the current one, so the paths have to be absolute.
        std::error_code ignored;
        std::filesystem::remove(source, ignored);
        std::filesystem::create_symlink(d.path, source, ignored);
        const std::string failure =
            BothFilters(source, dir.File(d.name + ".int"), dir.File(d.name + "-w6.doc"));
        if (!failure.empty()) {
            ADD_FAILURE() << d.name << ": " << failure;
            // One document's failure must not hide the others: it is recorded, and the loop goes
            // on without handing its files to LibreOffice.
            continue;
        }
        files.push_back(source);
        files.push_back(dir.File(d.name + "-w6.doc"));
        converted.push_back(&d);
    }
    // Nothing got through the filters, and each document has already recorded its failure, so
    // LibreOffice is not started.
    if (files.empty()) return;
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    // A busy machine now and then makes a conversion fail; what is missing gets a second run.
    std::vector<std::string> missing;
    // The output is found by the stem of the input: Word6.doc gives read/Word6.fodt and
    // Word6-w6.doc gives read/Word6-w6.fodt. The two files of a document are checked separately,
    // so one can be repeated without the other. What is still absent after the second run becomes
    // a failure in the loop below.
    for (const std::string& f : files) {
        const std::string base = std::filesystem::path(f).stem().string();
        if (!testfiles::Exists(dir.File("read/" + base + ".fodt"))) missing.push_back(f);
    }
    if (!missing.empty())
        lotest::ConvertAll(missing, "fodt", dir.File("read"), dir.File("profile"));
    // A Word document keeps its paragraphs' alignment and widow control too.
    std::vector<Kind> kinds(std::begin(interop::kKindsWithPages),
                            std::end(interop::kKindsWithPages));
    // The kParagraphFormat entries of kExpected (tab_255, Bug51944, TestInvertedClassID) depend on
    // this kind being compared.
    kinds.push_back(Kind::kParagraphFormat);
    for (const Document* d : converted) {
        interop::OdfReading source, ours;
        // The original is checked first, so that a file LibreOffice cannot read at all is not
        // blamed on our writer.
        if (!Reading(dir, d->name, source)) {
            ADD_FAILURE() << d->name << ": LibreOffice cannot read the original";
            continue;
        }
        if (!Reading(dir, d->name + "-w6", ours)) {
            ADD_FAILURE() << d->name << ": LibreOffice cannot read our document";
            continue;
        }
        // Guards against an empty success: if LibreOffice found no notes in either document, the
        // two readings would agree and prove nothing. EXPECT rather than ASSERT lets the remaining
        // kinds and documents be checked too.
        for (Kind kind : d->holds) {
            EXPECT_FALSE(interop::Items(source, kind).empty())
                << d->name << ": LibreOffice finds no " << interop::KindName(kind)
                << " in the original";
        }
        // d->name ties the differences to the entries of kExpected, so renaming a document in
        // kFixtures or kCorpus means renaming its entries as well.
        interop::ExpectOnlyKnownDifferences(d->name, Variant::kDefault,
                                            interop::Compare(source, ours, kinds), kExpected);
    }
}

// The work directory holds the generated originals as well as the results, so the same dir goes to
// both Fixtures and the comparison and has to live until the comparison is done.
TEST(Word6Interop, GeneratedDocumentsKeepWhatLibreOfficeReads) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << doctest::Missing("soffice (LibreOffice)");
    WorkDir dir("word6-generated");
    const std::vector<Document> documents = Fixtures(dir);
    if (documents.empty()) GTEST_SKIP() << "no generated document";
    CompareThroughLibreOffice(dir, documents);
}

// Needs LibreOffice but not gsf, as nothing is generated. The work directory is made only once
// there is a document to put through it.
TEST(Word6Interop, CorpusDocumentsKeepWhatLibreOfficeReads) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << doctest::Missing("soffice (LibreOffice)");
    const std::vector<Document> documents = CorpusDocuments();
    if (documents.empty())
        GTEST_SKIP() << "no Word 6 file in the corpus at " << doctest::CorpusDir();
    WorkDir dir("word6-corpus");
    CompareThroughLibreOffice(dir, documents);
}

// The entries of an intermediate stream, one line each, with the document's file name in the
// summary left out (it names the file the reader read).
std::vector<std::string> Entries(const std::string& stream) {
    std::vector<std::string> lines;
    // The depth starts each line, so an entry that moves to another level counts as a difference
    // even when its contents are the same.
    for (const pvxdump::Entry& e : pvxdump::Examine(stream).entries) {
        if (!e.is_record) {
            // The quotes keep text apart from records: the text SSI at depth 1 gives 1 "SSI", the
            // record gives 1 SSI.
            lines.push_back(std::to_string(e.depth) + " \"" + e.text + "\"");
            continue;
        }
        std::string line = std::to_string(e.depth) + " " + e.letters;
        // The brackets mark where a parameter ends, so [ab] [c] and [a] [bc] stay different. The
        // file name, at index 20 counted from zero, must go because the two streams compared come
        // from NAME-w6.doc and NAME-w6b.doc. Its space is still written, so a parameter more or
        // less still shows.
        for (size_t i = 0; i < e.params.size(); ++i) {
            constexpr size_t kSummaryFileName = 20;
            line += " ";
            if (e.letters != "SSI" || i != kSummaryFileName) line += "[" + e.params[i].bytes + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

// The first line where the two differ, with the lines around it.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // When one list is the beginning of the other, i stops at the end of the shorter one. Only if
    // both end there are they equal, and the result is empty.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size()) return "";
    std::string out = "entry " + std::to_string(i) + ":";
    // Shows two entries before the difference and two after it: a difference at 5 prints 3 to 7,
    // one at 1 prints 0 to 3. The test for i >= 2 is needed because size_t would wrap below zero.
    // Positions past the end of a list print as (end).
    for (size_t k = i >= 2 ? i - 2 : 0; k < i + 3; ++k) {
        out += "\n  first:  " + (k < a.size() ? a[k] : std::string("(end)"));
        out += "\n  second: " + (k < b.size() ? b[k] : std::string("(end)"));
    }
    return out;
}

// Documents a second round still changes, each with what makes it differ: the hidden text
// ones by design, the other in an empty run that formats no character.
constexpr char kHiddenText[] =
    "the first round makes hidden text an annotation, and the second reads the annotation "
    "inline as text";
// Keyed by suite name. An entry excuses whatever difference the document has, not a particular
// one, and an entry whose document no longer differs fails the test.
const std::map<std::string, const char*> kSecondRoundDiffers = {
    {"hidden_paragraph", kHiddenText},
    {"attributes", kHiddenText},
    {"TestInvertedClassID",
     "a framed heading's mark is bold by a run of its own in the first round and by its "
     "style in the second; the reader opens a mark's own character properties at the start "
     "of the next paragraph, here an empty bold run, and the writer writes no empty run"},
};

// Each document goes original, NAME.int, NAME-w6.doc, NAME-1.int, NAME-w6b.doc, NAME-2.int, and
// the last two intermediate files are compared. NAME.int is left out of the comparison, since the
// first round may change things by design. LibreOffice takes no part, so this runs without it.
TEST(Word6Interop, ASecondRoundChangesNothingMore) {
    // Our document, read and written again, and read once more: both readings are the same
    // stream.
    WorkDir dir("word6-second-round");
    std::vector<Document> documents = Fixtures(dir);
    const std::vector<Document> corpus = CorpusDocuments();
    // Both lists share one work directory from here on, so a name may not occur in both kFixtures
    // and kCorpus.
    documents.insert(documents.end(), corpus.begin(), corpus.end());
    if (documents.empty()) GTEST_SKIP() << "no generated document and no corpus";
    for (const Document& d : documents) {
        const std::string base = dir.File(d.name);
        std::string failure = BothFilters(d.path, base + ".int", base + "-w6.doc");
        if (failure.empty())
            failure = BothFilters(base + "-w6.doc", base + "-1.int", base + "-w6b.doc");
        // This third reading only supplies the stream to compare. Its status is looked at only if
        // both rounds went well, so the message reported is that of the first step that failed.
        auto last = hosttest::RunProgram(hosttest::Pvxhost(),
                                         {"from", "PVX49F", base + "-w6b.doc", base + "-2.int"});
        if (failure.empty() && !Succeeded(last.status))
            failure = "PVX49F ended with " + std::to_string(last.status);
        if (!failure.empty()) {
            ADD_FAILURE() << d.name << ": " << failure;
            continue;
        }
        // Comparing entries rather than raw bytes lets the file name be left out and gives a
        // report that shows where the streams part.
        const std::string difference =
            FirstDifference(Entries(testfiles::ReadFile(base + "-1.int")),
                            Entries(testfiles::ReadFile(base + "-2.int")));
        auto known = kSecondRoundDiffers.find(d.name);
        if (known == kSecondRoundDiffers.end()) {
            EXPECT_TRUE(difference.empty())
                << d.name << ": the second round differs at " << difference;
            continue;
        }
        // The check is turned round for known documents: a list entry that is no longer needed
        // fails here, so the list cannot go stale unnoticed.
        EXPECT_FALSE(difference.empty())
            << d.name << ": the second round changes nothing now; take it out of the known ("
            << known->second << ")";
        std::cout << "[ KNOWN    ] " << d.name << " differs in the second round: " << known->second
                  << "\n";
    }
    // Names the known documents that this run did not have, for want of gsf or of a corpus file.
    // Their entries were not checked, and this line is the only sign of it; the test does not fail
    // for them.
    for (const auto& [name, reason] : kSecondRoundDiffers) {
        const bool listed = std::any_of(documents.begin(), documents.end(),
                                        [&](const Document& d) { return d.name == name; });
        if (!listed) std::cout << "[ SKIPPED  ] " << name << " is not here (" << reason << ")\n";
    }
}

}  // namespace
