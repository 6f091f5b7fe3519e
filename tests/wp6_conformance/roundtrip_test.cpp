// WordPerfect files there and back: through PVX48F and PVX48T, where libwpd reads the same
// text, attributes, tables, notes and headers from the copy as from the original and our
// reader the same stream; through PVX48F and PVX19T to RTF, where LibreOffice reads what
// wpd2text reads from the WordPerfect file; and "./vorlin convert" to RTF and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "conformance_files.h"
#include "expectations.h"
#include "host_process.h"
#include "libreoffice.h"
#include "test_files.h"
#include "work_dir.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6conf;
using wp6test::AttributedText;
using wp6test::Letters;
using wp6test::ToUtf8;

// One document to judge: name goes into messages, work file names and the lookup of kept
// differences, while path is what the programs are run on.
struct Judged {
    std::string name;
    std::string path;
};

// Corpus files come first under their short names, then the sample documents, which are written
// into dir. The samples are added with or without a corpus, so the tests do not depend on one.
std::vector<Judged> Documents(const interop::WorkDir& dir) {
    std::vector<Judged> docs;
    for (const std::string& f : CorpusWp6Files())
        docs.push_back({ShortName(f), f});
    // A printed notice instead of GTEST_SKIP: the test still runs on the samples, and GTEST_SKIP
    // returns void, which would not compile in this function.
    if (docs.empty()) std::cout << "[ SKIPPED  ] no corpus at " << CorpusDir() << "\n";
    for (const auto& [name, path] : WriteSampleDocuments(dir.path()))
        docs.push_back({name, path});
    return docs;
}

// The notes wpd2raw finds in the document.
size_t NoteCount(const std::string& path) {
    // Footnotes and endnotes are added up because ReadWpd2Text takes a single count for both.
    const std::string raw = RunTool("wpd2raw", {path});
    return wp6test::CallCount(raw, "openFootnote") + wp6test::CallCount(raw, "openEndnote");
}

// 5 and 12 pass beside 0 because the tests go on to judge the output itself; any other status is a
// failure.
bool Succeeded(int status) {
    return status == 0 || status == 5 || status == 12;
}

// A file name of its own for each document.
std::string Stem(const std::string& name) {
    // Slashes would name directories, and a dot would be taken for the start of an extension.
    // "a/b.wpd" becomes "a-b-wpd", so LibreOffice's reading of "a-b-wpd.rtf" is looked up as
    // "read/a-b-wpd.txt".
    std::string out;
    for (char c : name)
        out += c == '/' || c == '.' ? '-' : c;
    return out;
}

// A failed check is reported unless IsKept knows it for this document. IsKept is handed the
// description as well, so the wording of the messages is part of that lookup. The failure is not
// fatal: the remaining checks of the document still run.
void Expect(const std::string& document, bool holds, const std::string& description) {
    if (holds || IsKept(Check::kRoundTrip, document, description)) return;
    ADD_FAILURE() << document << ": " << description;
}

// Where two texts part, with some context, or "" when they are the same.
std::string FirstDifference(const AttributedText& a, const AttributedText& b, bool attributes) {
    // Only the common length is walked here; a text that merely goes on longer than the other is
    // caught after the loop.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The character counts in both modes; with attributes set, bold, italic, underline and
        // position must agree as well, and other attributes are not looked at.
        const bool same =
            a[i].c == b[i].c &&
            (!attributes ||
             (a[i].a.bold == b[i].a.bold && a[i].a.italic == b[i].a.italic &&
              a[i].a.underline == b[i].a.underline && a[i].a.position == b[i].a.position));
        if (same) continue;
        // The excerpt runs from 30 characters before the difference to 30 after it, cut at the
        // ends of each text: i = 100 shows 70 to 130, i = 12 starts at 0. Without the test, i - 30
        // would wrap around, as size_t has no negative values. The start lies inside both texts
        // because i is below n.
        const size_t from = i > 30 ? i - 30 : 0;
        return "at " + std::to_string(i) + ": \"" +
               ToUtf8(wp6test::CharsOf(
                   AttributedText(a.begin() + static_cast<long>(from),
                                  a.begin() + static_cast<long>(std::min(a.size(), i + 30))))) +
               "\" against \"" +
               ToUtf8(wp6test::CharsOf(
                   AttributedText(b.begin() + static_cast<long>(from),
                                  b.begin() + static_cast<long>(std::min(b.size(), i + 30))))) +
               "\"";
    }
    // Reached only when the common part agrees, so the lengths decide: 120 characters against 100
    // give "one ends at 100".
    if (a.size() == b.size()) return "";
    return "one ends at " + std::to_string(n);
}

// What libwpd reads from the original and from our copy.
void CompareLibwpd(const std::string& name, const std::string& original, const std::string& copy) {
    const std::string a = RunTool("wpd2raw", {original});
    const std::string b = RunTool("wpd2raw", {copy});
    // A fatal failure leaves only this function; the caller still goes on to CompareStreams for
    // the same document.
    ASSERT_FALSE(b.empty()) << name << ": wpd2raw cannot read the copy";
    const AttributedText ta = SqueezedText(wp6test::OracleText(a));
    const AttributedText tb = SqueezedText(wp6test::OracleText(b));
    const std::string text = FirstDifference(ta, tb, false);
    Expect(name, text.empty(), "libwpd's text differs " + text);
    // Attributes are compared only over equal texts. Over differing ones this second pass could
    // stop at the same character and report the text difference again as one of attributes.
    if (text.empty()) {
        const std::string spans = FirstDifference(ta, tb, true);
        Expect(name, spans.empty(), "libwpd's attributes differ " + spans);
    }
    for (const char* call :
         {"openTableRow", "openTableCell", "openFootnote", "openEndnote", "openTextBox"}) {
        // x is the original's count and y the copy's, and the message gives the copy first:
        // "openTableRow: 3 against 4" means the copy has one row less.
        const size_t x = wp6test::CallCount(a, call);
        const size_t y = wp6test::CallCount(b, call);
        Expect(name, x == y,
               std::string(call) + ": " + std::to_string(y) + " against " + std::to_string(x));
    }
    for (const auto& [open, close] : {std::pair{"openHeader", "closeHeader"},
                                      {"openFooter", "closeFooter"},
                                      {"openFootnote", "closeFootnote"},
                                      {"openTextBox", "closeTextBox"}}) {
        // As sets, the part texts are compared without regard to order, and a text that occurs
        // twice counts once. Both directions are checked so that a changed text shows up as one
        // lost and one added.
        const std::set<std::string> x = wp6test::ReportPartTexts(a, open, close);
        const std::set<std::string> y = wp6test::ReportPartTexts(b, open, close);
        for (const std::string& t : x)
            Expect(name, y.count(t) != 0, std::string(open) + " lost: \"" + t + "\"");
        for (const std::string& t : y)
            Expect(name, x.count(t) != 0, std::string(open) + " added: \"" + t + "\"");
    }
}

// What our reader makes of the original and of the copy.
void CompareStreams(const std::string& name, const std::string& original, const std::string& copy) {
    const wp6test::Converted a = wp6test::ConvertFile(original);
    const wp6test::Converted b = wp6test::ConvertFile(copy);
    // Only the copy's result is asserted, as the test has already run PVX48F on the original and
    // checked its status.
    ASSERT_TRUE(Succeeded(b.result)) << name << ": PVX48F ends with " << b.result;
    // The message is built only when the assertion fails, so front() is never called on an empty
    // list.
    ASSERT_TRUE(b.problems.empty()) << name << ": " << b.problems.front();
    const AttributedText ta = SqueezedText(wp6test::StreamTextWithParts(a.parsed));
    const AttributedText tb = SqueezedText(wp6test::StreamTextWithParts(b.parsed));
    // Text and attributes are compared in one pass here, so "the stream's text differs" with two
    // equal excerpts points to an attribute.
    const std::string text = FirstDifference(ta, tb, true);
    Expect(name, text.empty(), "the stream's text differs " + text);
    // Each cross-reference keeps the target it names.
    auto targets = [](const wp6test::Converted& c) {
        std::vector<std::string> names;
        // Only records at depth 0 are taken. A record with fewer than three parameters gives an
        // empty name instead of being left out, so the two lists still differ when their numbers
        // of cross-references do.
        for (const pvxdump::Entry& e : c.parsed.entries)
            if (e.depth == 0 && e.is_record && streamtext::RecordName(e) == "CrossReference")
                names.push_back(e.params.size() > 2 ? e.params[2].bytes : "");
        return names;
    };
    Expect(name, targets(a) == targets(b), "the cross-references name other targets");
    for (const char* record : {"<TableRow", "<TableCell", "<FootnoteBegin", "<HeaderBegin",
                               "<FooterBegin", "<FrameBegin"}) {
        // The records are counted in the whole dump by their opening text; record + 1 in the
        // message leaves out the "<".
        const int x = wp6test::Count(a.all, record);
        const int y = wp6test::Count(b.all, record);
        Expect(
            name, x == y,
            std::string(record + 1) + ": " + std::to_string(y) + " against " + std::to_string(x));
    }
}

TEST(Wp6ConformanceRoundTrip, WordPerfectThroughTheIntermediateFormatAndBack) {
    // Of the outside readers only wpd2raw is needed here, so LibreOffice need not be installed.
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    interop::WorkDir dir("wp6-roundtrip-1");
    const std::vector<Judged> docs = Documents(dir);
    std::vector<std::string> names;
    for (const Judged& d : docs) {
        // The names tell ExpectKeptDifferencesMet which documents this run judged, which varies
        // with the corpus being there or not.
        names.push_back(d.name);
        const std::string intermediate = dir.File(Stem(d.name) + ".int");
        const std::string copy = dir.File(Stem(d.name) + "-copy.wpd");
        const auto from =
            hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX48F", d.path, intermediate});
        // This ends the whole test, not just this document: without the intermediate file PVX48T
        // has nothing to read.
        ASSERT_TRUE(Succeeded(from.status)) << d.name << ": PVX48F ends with " << from.status;
        const auto to =
            hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX48T", intermediate, copy});
        ASSERT_TRUE(Succeeded(to.status)) << d.name << ": PVX48T ends with " << to.status;
        CompareLibwpd(d.name, d.path, copy);
        CompareStreams(d.name, d.path, copy);
    }
    ExpectKeptDifferencesMet(Check::kRoundTrip, names);
}

// "./vorlin convert" of every document to RTF and back to WordPerfect ends with 0 or a
// warning; LibreOffice reads from the RTF every line wpd2text reads from the original.
TEST(Wp6ConformanceRoundTrip, WordPerfectToRtfAndBack) {
    interop::WorkDir dir("wp6-roundtrip-2");
    const std::vector<Judged> docs = Documents(dir);
    const std::string vlconvert = hosttest::BinDir() + "/vlconvert";
    std::vector<std::string> rtfs;
    for (const Judged& d : docs) {
        const std::string rtf = dir.File(Stem(d.name) + ".rtf");
        const auto there = hosttest::RunProgram(vlconvert, {d.path, rtf});
        // Not fatal, so one document that fails to convert does not keep the others from being
        // tried.
        EXPECT_TRUE(Succeeded(there.status)) << d.name << ": " << there.status << " " << there.err;
        // The way back is judged by its status alone; nothing reads the "-back.wpd" file
        // afterwards.
        const auto back =
            hosttest::RunProgram(vlconvert, {rtf, dir.File(Stem(d.name) + "-back.wpd")});
        EXPECT_TRUE(Succeeded(back.status)) << d.name << ": " << back.status << " " << back.err;
        rtfs.push_back(rtf);
    }
    // The skips stand after the conversions on purpose: both directions of vlconvert are checked
    // even where LibreOffice or wpd2text is not installed.
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    if (wp6test::FindProgram("wpd2text").empty()) GTEST_SKIP() << "wpd2text is not installed";
    lotest::ConvertAll(rtfs, "txt:Text", dir.File("read"), dir.File("profile"));
    std::vector<std::string> names;
    for (const Judged& d : docs) {
        names.push_back(d.name);
        const std::string txt = dir.File("read/" + Stem(d.name) + ".txt");
        ASSERT_TRUE(testfiles::Exists(txt)) << d.name << ": LibreOffice cannot read our RTF";
        // The export is reduced to one string and each line is sought in it as a substring, so a
        // line passes wherever in the text it stands.
        const std::string theirs = Letters(testfiles::ReadFile(txt));
        const Wpd2TextReading wpd = ReadWpd2Text(RunTool("wpd2text", {d.path}), NoteCount(d.path));
        // LibreOffice's text export leaves headers, footers and text boxes out and numbers
        // the notes where they stand; wpd2text prints all of them.
        const std::string raw = RunTool("wpd2raw", {d.path});
        // The parts are taken from the original, so a line found among them is excused without a
        // look at the RTF.
        std::set<std::string> parts;
        for (const auto& [open, close] : {std::pair{"openHeader", "closeHeader"},
                                          {"openFooter", "closeFooter"},
                                          {"openTextBox", "closeTextBox"}}) {
            for (const std::string& p : wp6test::ReportPartTexts(raw, open, close))
                parts.insert(p);
        }
        auto in_part = [&](const std::string& letters) {
            // A part may cover several lines of wpd2text, hence a line only has to occur within
            // one.
            for (const std::string& p : parts)
                if (p.find(letters) != std::string::npos) return true;
            return false;
        };
        int failures = 0;
        for (const std::u32string& line : wpd.numbered_lines) {
            const std::string letters = Letters(ToUtf8(line));
            // Lines without letters have nothing to look for.
            if (letters.empty() || theirs.find(letters) != std::string::npos) continue;
            if (in_part(letters)) continue;
            const std::string description = "LibreOffice lacks \"" + ToUtf8(line) + "\"";
            if (IsKept(Check::kRoundTripRtf, d.name, description)) continue;
            // At most 8 lines are printed for a document but all are counted: 20 missing lines
            // give 8 messages and a final failure that shows 20. Kept differences are passed over
            // before the count.
            if (++failures <= 8) ADD_FAILURE() << d.name << ": " << description;
        }
        EXPECT_EQ(failures, 0) << d.name;
    }
    ExpectKeptDifferencesMet(Check::kRoundTripRtf, names);
}

}  // namespace
