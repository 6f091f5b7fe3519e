// PVX48F against libwpd: every WordPerfect document of the corpus and the hand-made ones, read
// by our reader into the intermediate format and by wpd2text and wpd2raw; the texts, tables,
// notes, headers, footers and text boxes must agree but for the kept differences.
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "conformance_files.h"
#include "expectations.h"
#include "test_files.h"
#include "work_dir.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6conf;
using wp6test::ToUtf8;

struct Judged {
    std::string name;  // in reports and expectations
    std::string path;
};

// The corpus files and the hand-made ones (written into dir).
std::vector<Judged> Documents(const interop::WorkDir& dir) {
    std::vector<Judged> docs;
    for (const std::string& f : CorpusWp6Files())
        docs.push_back({ShortName(f), f});
    if (docs.empty()) std::cout << "[ SKIPPED  ] no corpus at " << CorpusDir() << "\n";
    for (const auto& [name, path] : WriteSampleDocuments(dir.path()))
        docs.push_back({name, path});
    return docs;
}

// The notes wpd2raw finds in the document.
size_t NoteCount(const std::string& path) {
    const std::string raw = RunTool("wpd2raw", {path});
    return wp6test::CallCount(raw, "openFootnote") + wp6test::CallCount(raw, "openEndnote");
}

std::vector<std::string> Names(const std::vector<Judged>& docs) {
    std::vector<std::string> names;
    for (const Judged& d : docs)
        names.push_back(d.name);
    return names;
}

// The lines of a text, squeezed, the empty ones left out.
std::vector<std::u32string> SqueezedLines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    std::u32string line;
    for (char32_t c : text + U"\n") {
        if (c != U'\n') {
            line.push_back(c);
            continue;
        }
        if (std::u32string s = Squeezed(line); !s.empty()) lines.push_back(s);
        line.clear();
    }
    return lines;
}

// Each line of one text stands in the other: the texts hold the same paragraphs, wherever a
// reader puts its headers, footers and boxes. Lines not found are reported with `side`.
void ExpectLinesIn(const std::string& document, const std::vector<std::u32string>& lines,
                   const std::u32string& other, const char* side, int* failures) {
    for (const std::u32string& line : lines) {
        if (other.find(line) != std::u32string::npos) continue;
        const std::string description = std::string(side) + ": " + ToUtf8(line);
        if (IsKept(Check::kReaderText, document, description)) continue;
        if (++*failures <= 8) ADD_FAILURE() << document << ": " << description;
    }
}

// The text of every part of the stream and of wpd2text's reading, line by line both ways,
// and the notes in order.
TEST(Wp6ConformanceReader, TextAgreesWithWpd2text) {
    if (wp6test::FindProgram("wpd2text").empty())
        GTEST_SKIP() << "wpd2text (libwpd-tools) is not installed";
    interop::WorkDir dir("wp6-reader-1");
    const std::vector<Judged> docs = Documents(dir);
    for (const Judged& d : docs) {
        wp6test::Converted out = wp6test::ConvertFile(d.path);
        ASSERT_TRUE(out.result == 0 || out.result == 5 || out.result == 12)
            << d.name << ": " << out.result;
        ASSERT_TRUE(out.problems.empty()) << d.name << ": " << out.problems.front();
        std::vector<wp6test::AttributedText> notes;
        const std::u32string ours = wp6test::CharsOf(
            wp6test::StreamTextSelected(out.parsed,
                                        wp6test::kHeaderParts | wp6test::kFrameParts |
                                            wp6test::kCellLines | wp6test::kNoNumberLabels,
                                        &notes));
        const Wpd2TextReading theirs =
            ReadWpd2Text(RunTool("wpd2text", {d.path}), NoteCount(d.path));
        std::u32string their_text;
        for (const std::u32string& line : theirs.lines)
            their_text += line + U"\n";
        ASSERT_FALSE(Squeezed(their_text).empty()) << d.name << ": wpd2text reads nothing";
        int failures = 0;
        ExpectLinesIn(d.name, SqueezedLines(their_text), Squeezed(ours), "only wpd2text",
                      &failures);
        ExpectLinesIn(d.name, SqueezedLines(ours), Squeezed(their_text), "only PVX48F", &failures);
        std::vector<std::string> our_notes;
        for (const wp6test::AttributedText& n : notes)
            our_notes.push_back(ToUtf8(Squeezed(wp6test::CharsOf(n))));
        std::vector<std::string> their_notes;
        for (const std::u32string& n : theirs.notes)
            their_notes.push_back(ToUtf8(Squeezed(n)));
        if (our_notes != their_notes && !IsKept(Check::kReaderText, d.name, "notes differ")) {
            ADD_FAILURE() << d.name << ": notes differ: " << our_notes.size() << " against "
                          << their_notes.size() << " of wpd2text";
        }
        EXPECT_LE(failures, 0) << d.name << ": " << failures << " lines differ";
    }
    ExpectKeptDifferencesMet(Check::kReaderText, Names(docs));
}

// One comparison of a count or a set of texts: ours against libwpd's.
void ExpectSame(const std::string& document, const std::string& what, const std::string& ours,
                const std::string& theirs) {
    if (ours == theirs) return;
    const std::string description = what + ": " + ours + " against libwpd's " + theirs;
    if (!IsKept(Check::kReaderParts, document, description))
        ADD_FAILURE() << document << ": " << description;
}

std::string Listed(const std::set<std::string>& texts) {
    std::string out = "{";
    for (const std::string& t : texts)
        out += (out.size() > 1 ? ", \"" : "\"") + t.substr(0, 60) + "\"";
    return out + "}";
}

// Those of a's texts that b has not.
std::set<std::string> Without(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    for (const std::string& t : a)
        if (b.count(t) == 0) out.insert(t);
    return out;
}

// Tables (rows and cells), notes, headers, footers and text boxes as wpd2raw reports them.
TEST(Wp6ConformanceReader, PartsAgreeWithWpd2raw) {
    if (wp6test::FindProgram("wpd2raw").empty())
        GTEST_SKIP() << "wpd2raw (libwpd-tools) is not installed";
    interop::WorkDir dir("wp6-reader-2");
    const std::vector<Judged> docs = Documents(dir);
    using wp6test::CallCount;
    using wp6test::Count;
    using wp6test::ReportPartTexts;
    using wp6test::StreamPartTexts;
    for (const Judged& d : docs) {
        wp6test::Converted out = wp6test::ConvertFile(d.path);
        ASSERT_TRUE(out.problems.empty()) << d.name << ": " << out.problems.front();
        const std::string raw = RunTool("wpd2raw", {d.path});
        ASSERT_FALSE(raw.empty()) << d.name;
        ExpectSame(d.name, "table rows", std::to_string(Count(out.all, "<TableRow")),
                   std::to_string(CallCount(raw, "openTableRow")));
        // A cell that another spans has a TableCell of its own (its fourth value 1); libwpd
        // reports none for it.
        int cells = 0;
        for (const pvxdump::Entry& e : out.parsed.entries) {
            if (e.depth == 0 && e.is_record && streamtext::RecordName(e) == "TableCell" &&
                !(e.params.size() > 3 && e.params[3].bytes == "1"))
                ++cells;
        }
        ExpectSame(d.name, "table cells", std::to_string(cells),
                   std::to_string(CallCount(raw, "openTableCell")));
        ExpectSame(d.name, "notes", std::to_string(Count(out.all, "<FootnoteBegin")),
                   std::to_string(CallCount(raw, "openFootnote") + CallCount(raw, "openEndnote")));
        ExpectSame(d.name, "note texts", Listed(StreamPartTexts(out.parsed, wp6test::kNoteParts)),
                   Listed(ReportPartTexts(raw, "openFootnote", "closeFootnote")));
        // libwpd shows one header of a kind per page span (a later one on the same page
        // replaces it), so every header it reads must be ours.
        for (const bool footer : {false, true}) {
            const std::set<std::string> ours =
                StreamPartTexts(out.parsed, wp6test::kHeaderParts, footer);
            const std::set<std::string> theirs =
                footer ? ReportPartTexts(raw, "openFooter", "closeFooter")
                       : ReportPartTexts(raw, "openHeader", "closeHeader");
            ExpectSame(d.name,
                       footer ? "footers libwpd reads that the stream lacks"
                              : "headers libwpd reads that the stream lacks",
                       Listed(Without(theirs, ours)), "{}");
        }
        const std::set<std::string> boxes = ReportPartTexts(raw, "openTextBox", "closeTextBox");
        ExpectSame(d.name, "text boxes libwpd reads that the stream lacks",
                   Listed(Without(boxes, StreamPartTexts(out.parsed, wp6test::kFrameParts))), "{}");
        ExpectSame(d.name, "frames at least as many as libwpd's",
                   std::to_string(std::min(Count(out.all, "<FrameBegin"),
                                           static_cast<int>(CallCount(raw, "openFrame")))),
                   std::to_string(CallCount(raw, "openFrame")));
    }
    ExpectKeptDifferencesMet(Check::kReaderParts, Names(docs));
}

// The attributes of the body's ASCII letters and digits (tables included; headers, notes and boxes
// apart) as wpd2raw's spans give them: bold, italic, underline and super- or subscript. The
// texts are walked side by side, past what only one of them has.
TEST(Wp6ConformanceReader, AttributeRunsAgreeWithWpd2raw) {
    if (wp6test::FindProgram("wpd2raw").empty())
        GTEST_SKIP() << "wpd2raw (libwpd-tools) is not installed";
    interop::WorkDir dir("wp6-reader-3");
    const std::vector<Judged> docs = Documents(dir);
    for (const Judged& d : docs) {
        wp6test::Converted out = wp6test::ConvertFile(d.path);
        // ASCII letters and digits only: letters that one side gives as others (a
        // user-defined set) would part the texts for long stretches.
        auto ascii = [](const wp6test::AttributedText& t) {
            wp6test::AttributedText out;
            for (const wp6test::AttributedChar& c : t)
                if (c.c < 0x80 && std::isalnum(static_cast<int>(c.c)) != 0) out.push_back(c);
            return out;
        };
        const wp6test::AttributedText a =
            ascii(wp6test::StreamTextSelected(out.parsed, wp6test::kNoNumberLabels));
        const wp6test::AttributedText b = ascii(wp6test::OracleText(RunTool("wpd2raw", {d.path})));
        const std::u32string ca = wp6test::CharsOf(a);
        const std::u32string cb = wp6test::CharsOf(b);
        // Where the texts part, the next place where eight characters agree again.
        auto resync = [&](size_t& i, size_t& j) {
            constexpr size_t kRun = 8;
            constexpr size_t kReach = 400;
            auto agree = [&](size_t x, size_t y) {
                for (size_t k = 0; k < kRun; ++k)
                    if (x + k >= a.size() || y + k >= b.size() || a[x + k].c != b[y + k].c)
                        return false;
                return true;
            };
            for (size_t skip = 1; skip < kReach; ++skip) {
                for (size_t left = 0; left <= skip; ++left) {
                    if (agree(i + left, j + skip - left)) {
                        i += left;
                        j += skip - left;
                        return true;
                    }
                }
            }
            // Farther: the next place of either side's next eight characters in the other.
            const size_t in_a = ca.find(cb.substr(j, kRun), i);
            const size_t in_b = cb.find(ca.substr(i, kRun), j);
            if (in_a == std::u32string::npos && in_b == std::u32string::npos) return false;
            if (in_b == std::u32string::npos ||
                (in_a != std::u32string::npos && in_a - i <= in_b - j))
                i = in_a;
            else
                j = in_b;
            return true;
        };
        size_t compared = 0;
        std::vector<std::string> failures;
        for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            if (a[i].c != b[j].c && !resync(i, j)) break;
            const wp6test::Attributes& x = a[i].a;
            const wp6test::Attributes& y = b[j].a;
            const std::pair<const char*, bool> checks[] = {
                {"bold", x.bold == y.bold},
                {"italic", x.italic == y.italic},
                {"underline", x.underline == y.underline},
                {"position", x.position == y.position},
            };
            for (const auto& [attribute, same] : checks) {
                if (same) continue;
                const size_t from = j > 20 ? j - 20 : 0;
                wp6test::AttributedText around(
                    b.begin() + static_cast<long>(from),
                    b.begin() + static_cast<long>(std::min(b.size(), j + 20)));
                const std::string description = std::string(attribute) + " differs near \"" +
                                                ToUtf8(wp6test::CharsOf(around)) + "\"";
                if (!IsKept(Check::kReaderAttributes, d.name, description))
                    failures.push_back(description);
            }
            ++compared;
            ++i;
            ++j;
        }
        EXPECT_GT(compared * 10, std::min(a.size(), b.size()) * 9)
            << d.name << ": the texts part too often to compare their attributes";
        for (size_t k = 0; k < failures.size() && k < 5; ++k)
            ADD_FAILURE() << d.name << ": " << failures[k];
        EXPECT_TRUE(failures.empty()) << d.name << ": " << failures.size() << " characters differ";
    }
    ExpectKeptDifferencesMet(Check::kReaderAttributes, Names(docs));
}

}  // namespace
