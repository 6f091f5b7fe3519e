// Real WordPerfect documents: the sample corpus read in place, its text and character
// attributes against libwpd's readers (wpd2raw), and every document through the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "stream_check.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "wp6_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace wp6test;

// The sample corpus beside the repository, or where VORLIN_CORPUS_DIR says (a work tree of
// the repository lies elsewhere).
const std::string kCorpus = [] {
    const char* dir = std::getenv("VORLIN_CORPUS_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : VORLIN_CORPUS_DIR);
}();

// What the reader writes differently from what libwpd reads, on purpose: functions of parts
// of the format that are not converted yet, and rules of the reader that libwpd does not
// share. Each entry is a piece of text as libwpd reads it and as the stream has it.
struct TextDifference {
    const char* oracle;
    const char* ours;
    const char* why;
};

// Attribute differences: within the given text (libwpd's), the named attribute may differ.
struct AttributeDifference {
    const char* text;
    const char* attribute;
    const char* why;
};

struct CorpusFile {
    const char* path;
    std::vector<TextDifference> text;
    std::vector<AttributeDifference> attributes;
    // Font names libwpd gives where the reader's face-name cleaning gives another.
    std::vector<std::pair<std::string, std::string>> fonts;  // {ours, libwpd's}
};

const char kSoftReturnBlank[] =
    "libwpd puts a blank at every soft line end; the reader adds none after a blank or a "
    "hyphen";
const char kCellIndent[] =
    "a table cell's start keeps the current left position, so an indent to where the cell "
    "before indented writes nothing";

const CorpusFile kFiles[] = {
    {"tika/testWordPerfect.wpd", {}, {}, {}},
    {"opf-format-corpus/testWordPerfect_6_61.wpd",
     {},
     {{"Sluwe Sjaantje sloeg de slome slager\n", "size",
       "libwpd sizes the heading by its style; the stream keeps the font change that follows "
       "the style's codes"}},
     {{"Roman ", "Roman 10cpi"}}},
    {"opf-format-corpus/TOPOPREC.WPD",
     {{"op.  Figuur", "op. Figuur", kSoftReturnBlank},
      {"illustratie- twee", "illustratie-twee", kSoftReturnBlank},
      {"Voorbeeld 1\tGemiddelde", "Voorbeeld 1Gemiddelde", kCellIndent},
      {"Voorbeeld 2\tNeerslaggr", "Voorbeeld 2Neerslaggr", kCellIndent}},
     {},
     {}},
};

std::string Context(const std::u32string& s, size_t at) {
    size_t from = at > 40 ? at - 40 : 0;
    return ToUtf8(s.substr(from, 80));
}

// Replaces every occurrence of ours by the oracle's text; false when there is none. Only the
// part between what the two have in common at their ends changes, its attributes taken from
// the character before it.
bool Reconcile(AttributedText& text, const std::u32string& ours, const std::u32string& oracle) {
    size_t prefix = 0;
    while (prefix < ours.size() && prefix < oracle.size() && ours[prefix] == oracle[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < ours.size() - prefix && suffix < oracle.size() - prefix &&
           ours[ours.size() - 1 - suffix] == oracle[oracle.size() - 1 - suffix])
        ++suffix;
    bool found = false;
    for (size_t at = 0;;) {
        const size_t hit = CharsOf(text).find(ours, at);
        if (hit == std::u32string::npos) return found;
        found = true;
        const size_t from = hit + prefix;
        const AttributedChar model = text[from > 0 ? from - 1 : from];
        text.erase(text.begin() + static_cast<long>(from),
                   text.begin() + static_cast<long>(hit + ours.size() - suffix));
        AttributedText middle;
        for (size_t i = prefix; i < oracle.size() - suffix; ++i)
            middle.push_back({oracle[i], model.attributed, model.a});
        text.insert(text.begin() + static_cast<long>(from), middle.begin(), middle.end());
        at = hit + oracle.size();
    }
}

void TrimLineEnds(AttributedText& t) {
    while (!t.empty() && t.back().c == U'\n')
        t.pop_back();
}

TEST(Wp6Corpus, TextAndAttributesAgreeWithLibwpd) {
    const std::string wpd2raw = FindProgram("wpd2raw");
    if (wpd2raw.empty()) GTEST_SKIP() << "wpd2raw (libwpd-tools) is not installed";
    for (const CorpusFile& f : kFiles) {
        const std::string path = kCorpus + "/" + f.path;
        if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
        Converted out = ConvertFile(path);
        ASSERT_TRUE(out.result == 0 || out.result == 12) << f.path << ": " << out.result;
        ASSERT_TRUE(out.problems.empty()) << f.path << ": " << out.problems.front();

        AttributedText ours = StreamText(out.parsed);
        hosttest::Outcome raw = hosttest::RunProgram(wpd2raw, {path});
        ASSERT_EQ(raw.status, 0) << f.path;
        AttributedText oracle = OracleText(raw.out);
        for (const TextDifference& d : f.text) {
            EXPECT_TRUE(Reconcile(ours, FromUtf8(d.ours), FromUtf8(d.oracle)))
                << f.path << ": the expected difference \"" << d.ours << "\" is gone (" << d.why
                << ")";
        }
        TrimLineEnds(ours);
        TrimLineEnds(oracle);
        const std::u32string a = CharsOf(ours);
        const std::u32string b = CharsOf(oracle);
        if (a != b) {
            size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            ADD_FAILURE() << f.path << ": the texts part at " << at
                          << "\n  libwpd: " << Context(b, at) << "\n  ours:   " << Context(a, at);
            continue;
        }

        // The allowed attribute differences, as ranges of the text.
        struct Allowed {
            size_t from, to;
            std::string attribute;
        };
        std::vector<Allowed> allowed;
        for (const AttributeDifference& d : f.attributes) {
            std::u32string piece = FromUtf8(d.text);
            size_t at = b.find(piece);
            EXPECT_NE(at, std::u32string::npos) << f.path << ": " << d.text;
            if (at != std::u32string::npos) allowed.push_back({at, at + piece.size(), d.attribute});
        }
        auto may_differ = [&](size_t i, const char* attribute) {
            return std::any_of(allowed.begin(), allowed.end(), [&](const Allowed& r) {
                return i >= r.from && i < r.to && r.attribute == attribute;
            });
        };
        int mismatches = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const AttributedChar& x = ours[i];
            const AttributedChar& y = oracle[i];
            if (!x.attributed || !y.attributed || a[i] == U' ' || a[i] == U'\t') continue;
            std::string font = x.a.font;
            for (const auto& [mine, theirs] : f.fonts) {
                if (font == mine) font = theirs;
            }
            const std::pair<const char*, bool> checks[] = {
                {"bold", x.a.bold == y.a.bold},
                {"italic", x.a.italic == y.a.italic},
                {"underline", x.a.underline == y.a.underline},
                {"position", x.a.position == y.a.position},
                {"size", x.a.size == y.a.size},
                {"font", font == y.a.font},
            };
            for (const auto& [attribute, same] : checks) {
                if (same || may_differ(i, attribute)) continue;
                if (++mismatches <= 5) {
                    ADD_FAILURE() << f.path << ": " << attribute << " differs at " << i << ": "
                                  << Context(b, i);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << f.path;
    }
}

// Only what is not blank, soft hyphens left out: the texts of two readers that lay out lines
// and paragraphs each their own way.
std::u32string Squeezed(const std::u32string& text) {
    std::u32string out;
    for (char32_t c : text) {
        if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r' && c != 0x00AD && c != 0x00A0)
            out.push_back(c);
    }
    return out;
}

// A real document with tables, boxes and a footnote: its rows and cells as libwpd counts
// them, its boxes as frames, the text wpd2text gives (the note's where it stands), and on to
// RTF, where LibreOffice finds its three tables.
TEST(Wp6Corpus, TablesBoxesAndTextOfARealDocument) {
    const std::string wpd2raw = FindProgram("wpd2raw");
    const std::string wpd2text = FindProgram("wpd2text");
    if (wpd2raw.empty() || wpd2text.empty()) GTEST_SKIP() << "libwpd-tools is not installed";
    const std::string path = kCorpus + "/opf-format-corpus/TOPOPREC.WPD";
    if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
    Converted out = ConvertFile(path);
    ASSERT_EQ(out.result, 0);
    ASSERT_TRUE(out.problems.empty()) << out.problems.front();
    const std::string raw = hosttest::RunProgram(wpd2raw, {path}).out;
    EXPECT_EQ(Count(out.all, "<TableRow"), Count(raw, "openTableRow("));
    EXPECT_EQ(Count(out.all, "<TableRow"), 27);
    EXPECT_GE(Count(out.all, "<TableCell"), Count(raw, "openTableCell("));
    EXPECT_EQ(Count(out.all, "<ColumnDefinition 08"), 3);
    EXPECT_EQ(Count(out.all, "<FrameBegin"), Count(out.all, "<FrameEnd>"));
    EXPECT_GE(Count(out.all, "<FrameBegin"), Count(raw, "openFrame("));
    EXPECT_EQ(Count(out.all, "<FootnoteBegin"), Count(raw, "openFootnote("));

    // wpd2text marks a note "[1]" in the text and gives its text on a line of its own.
    std::u32string body;
    std::u32string notes;
    std::u32string line;
    for (char32_t c : FromUtf8(hosttest::RunProgram(wpd2text, {path}).out) + U"\n") {
        if (c != U'\n') {
            line.push_back(c);
            continue;
        }
        const bool note = line.size() > 3 && line[0] == U'[' && line.find(U"] ") != line.npos;
        (note ? notes : body) += note ? line.substr(line.find(U"] ") + 2) : line;
        line.clear();
    }
    for (size_t at; (at = body.find(U"[1]")) != std::u32string::npos;)
        body.erase(at, 3);
    EXPECT_EQ(ToUtf8(Squeezed(CharsOf(StreamText(out.parsed)))), ToUtf8(Squeezed(body)));
    const std::u32string parts = Squeezed(CharsOf(StreamTextWithParts(out.parsed)));
    EXPECT_NE(parts.find(Squeezed(notes)), std::u32string::npos) << ToUtf8(notes);

    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    testfilter::TempDir dir;
    hosttest::Outcome convert =
        hosttest::RunProgram(hosttest::BinDir() + "/vlconvert", {path, dir.File("topo.rtf")});
    ASSERT_EQ(convert.status, 0) << convert.err;
    lotest::ConvertAll({dir.File("topo.rtf")}, "html", dir.path(), dir.File("profile"));
    const std::string html = testfilter::ReadFile(dir.File("topo.html"));
    EXPECT_EQ(Count(html, "<table"), 3);
    EXPECT_EQ(Count(html, "<td"), Count(raw, "openTableCell("));
}

// Every WordPerfect document of both corpus sets converts, with at most a warning, into a
// stream the checker passes; and text arrives.
TEST(Wp6Corpus, EveryDocumentConvertsCleanly) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(kCorpus, error), end; !error && it != end;
         it.increment(error)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (it->is_regular_file() && (ext == ".wpd" || ext == ".wp"))
            files.push_back(it->path().string());
    }
    if (files.empty()) GTEST_SKIP() << "no WordPerfect documents under " << kCorpus;
    for (const std::string& file : files) {
        Converted out = ConvertFile(file);
        EXPECT_TRUE(out.result == 0 || out.result == 5 || out.result == 12)
            << file << ": " << out.result;
        EXPECT_TRUE(out.problems.empty()) << file << ": " << out.problems.front();
        EXPECT_GT(CharsOf(StreamText(out.parsed)).size(), 20u) << file;
    }
}

}  // namespace
