/*
 * Runs the converter on a document and brings what it wrote into forms that tests can compare.
 * Fixtures come from a Python script, and a host process converts them, or corpus files, into an
 * intermediate file in the test's directory. That file is kept as raw bytes, as parsed entries and
 * as a printed listing: the plain text is rebuilt from the entries, while the record helpers pick
 * their lines out of the listing. LibreOffice's reading of the same documents is fetched
 * separately, and both texts are then cut into normalized paragraphs or words.
 */
#include "doc_support.h"

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "dump.h"
#include "host_process.h"
#include "libreoffice.h"
#include "pvx/page_unicode.h"

namespace doctest {
namespace {

constexpr char kPython[] = "/usr/bin/python3";

// Code page 1252's characters 0x80-0x9F; the rest of its upper half is Latin 1.
constexpr uint16_t kWindowsHigh[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Writes one to three bytes, enough for code points up to U+FFFF. 20AC goes out as E2 82 AC: 20AC
// >> 12 = 2, the middle six bits are 02, the last six 2C.
void Utf8(uint32_t u, std::string& out) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | u >> 6);
        out += static_cast<char>(0x80 | (u & 63));
    } else {
        out += static_cast<char>(0xE0 | u >> 12);
        out += static_cast<char>(0x80 | ((u >> 6) & 63));
        out += static_cast<char>(0x80 | (u & 63));
    }
}

// Page 819 is read as Windows does: 80-9F go through the table, so 93 becomes U+201C, and the
// other bytes are their own code points. On other pages a byte without a positive Unicode value
// stands for itself, so it still shows in the text.
uint32_t FromPage(int page, int c) {
    if (page == 819 && c >= 0x80 && c < 0xA0) return kWindowsHigh[c - 0x80];
    if (page == 819) return static_cast<uint32_t>(c);
    int32_t code = pvx::UnicodeOfPageByte(page, c);
    return code > 0 ? static_cast<uint32_t>(code) : static_cast<uint32_t>(c);
}

// A parameter that is not there reads as empty text, which atoi and strtol turn into 0.
std::string Param(const pvxdump::Entry& e, size_t i) {
    return i < e.params.size() ? e.params[i].bytes : "";
}

}  // namespace

// A name with a slash is tested as a path. A bare name is looked for in three fixed directories;
// PATH is not consulted.
bool Have(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::string Missing(const std::string& program) {
    return program + " is not installed";
}

std::string MakeDocScript() {
    return std::string(VORLIN_SOURCE_DIR) + "/tests/word6/make_doc.py";
}

std::string CorpusDir() {
    const char* given = std::getenv("VORLIN_CORPUS_DIR");
    // A variable that is set but empty counts as not set, and the directory compiled in is used.
    return given != nullptr && *given != '\0' ? given : VORLIN_CORPUS_DIR;
}

// The script takes the target directory first, then the fixtures. A name may carry a size behind a
// colon: "pieces:1000" makes pieces.doc.
bool MakeDocs(const TempDir& dir, const std::vector<std::string>& names) {
    std::vector<std::string> args = {MakeDocScript(), dir.path()};
    args.insert(args.end(), names.begin(), names.end());
    return hosttest::RunProgram(kPython, args).status == 0;
}

std::vector<std::string> FixtureNames() {
    return hosttest::Lines(hosttest::RunProgram(kPython, {MakeDocScript(), "--list"}).out);
}

// Each option becomes a pair "-o", value, and all pairs stand ahead of the command. The output
// name is fixed, so a further conversion in the same directory uses the same path; what a test
// needs of the first has to be in its Converted by then.
Converted Convert(const std::string& document, const TempDir& dir,
                  const std::vector<std::string>& options) {
    Converted c;
    std::string intermediate = dir.File("out.int");
    std::vector<std::string> args;
    for (const std::string& o : options) {
        args.push_back("-o");
        args.push_back(o);
    }
    for (const std::string& a : {std::string("from"), std::string("PVX49F"), document, intermediate})
        args.push_back(a);
    hosttest::Outcome ran = hosttest::RunProgram(hosttest::Pvxhost(), args);
    c.result = ran.status;
    // A run that wrote no file gives empty bytes, which is how tests recognize a refused document.
    c.bytes = testfiles::Exists(intermediate) ? testfiles::ReadFile(intermediate) : "";
    c.parsed = pvxdump::Examine(c.bytes);
    c.listing = pvxdump::Listing(c.bytes);
    for (const pvxdump::Problem& p : c.parsed.problems)
        c.problems.push_back(p.message);
    // The whole name must match, PX with six digits and .TMP. The entire directory is searched, so
    // a temporary left by an earlier conversion there shows up in later results too.
    static const std::regex temp("PX[0-9]{6}\\.TMP");
    for (const std::string& name : dir.List())
        if (std::regex_match(name, temp)) c.left_behind.push_back(name);
    return c;
}

std::string PlainText(const Converted& c) {
    std::string out;
    // Set behind an XCS record, whose character comes a second time as a substitute: either the
    // first byte of the next text or a UCS or HEX record. That substitute is dropped, or the
    // character would appear twice.
    bool fallback = false;
    for (const pvxdump::Entry& e : c.parsed.entries) {
        // Content nested in a record, such as hidden or deleted text, is no part of the plain
        // text. Skipping it leaves the fallback flag as it was.
        if (e.depth != 0) continue;
        if (!e.is_record) {
            std::string text = e.text;
            if (fallback && !text.empty()) text.erase(0, 1);
            fallback = false;
            out += text;
            continue;
        }
        if (fallback && (e.letters == "UCS" || e.letters == "HEX")) {
            fallback = false;
            continue;
        }
        // Any other record at the outer level ends the wait, so text behind it keeps its first
        // byte.
        fallback = false;
        if (e.letters == "XCS") {
            // The page is decimal, the character hexadecimal: 819 and "E9" give U+00E9, written as
            // C3 A9.
            int page = std::atoi(Param(e, 0).c_str());
            int ch = static_cast<int>(std::strtol(Param(e, 1).c_str(), nullptr, 16));
            Utf8(FromPage(page, ch), out);
            fallback = true;
        } else if (e.letters == "HNL" || e.letters == "HCB") {
            // A paragraph ends a line, and so does a table cell.
            out += "\n";
        } else if (e.letters == "NBR") {
            out += " ";
        } else if (e.letters == "TAB") {
            out += "\t";
        }
    }
    return out;
}

std::vector<std::string> RecordLines(const Converted& c) {
    std::vector<std::string> lines;
    // A listing line is eight hex digits, a column of three characters and the entry. Only the
    // entry is kept, so tests compare names and values, not positions.
    static const std::regex line("^[0-9A-F]{8} +[A-Z0-9 ]{3} (.*)$");
    for (const std::string& l : hosttest::Lines(c.listing)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) lines.push_back(m[1]);
    }
    return lines;
}

void Generated::SetUp() {
    // A skip in SetUp keeps the test body from running.
    if (!Have("gsf")) GTEST_SKIP() << Missing("gsf (libgsf-bin)");
}

Converted Generated::Run(const std::string& name, const std::vector<std::string>& options) {
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. The
    // name is also the file's name here, so fixtures with a size behind a colon call MakeDocs and
    // Convert themselves.
    EXPECT_TRUE(MakeDocs(dir_, {name}));
    return Convert(dir_.File(name + ".doc"), dir_, options);
}

std::vector<std::string> BodyEntries(const Converted& c) {
    std::vector<std::string> entries;
    static const std::regex line("^[0-9A-F]{8} +(?:[A-Z0-9 ]{3} (.*)|(\".*\"))$");
    bool body = false;
    for (const std::string& l : hosttest::Lines(c.listing)) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        std::string entry = m[1].matched ? m[1].str() : m[2].str();
        // The first style, header or footer opens the body, and its own entry is included. Once
        // set, the flag stays set; without any of the three the result is empty.
        for (const char* first : {"NamedFormatBegin", "HeaderBegin", "FooterBegin"})
            body = body || entry.rfind(first, 0) == 0;
        if (body) entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> BodyLines(const Converted& c) {
    std::vector<std::string> lines;
    for (const std::string& e : BodyEntries(c))
        if (e.empty() || e[0] != '"') lines.push_back(e);
    return lines;
}

int Find(const std::vector<std::string>& entries, const std::string& prefix, int from) {
    // A negative start counts as 0, so the -1 of a failed search can be passed on as from.
    for (int i = std::max(from, 0); i < static_cast<int>(entries.size()); ++i)
        if (entries[static_cast<size_t>(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

std::string FirstRecord(const Converted& c, const std::string& name) {
    for (const std::string& l : RecordLines(c))
        if (l.compare(0, name.size(), name) == 0 &&
            (l.size() == name.size() || l[name.size()] == ' '))
            return l;
    return "";
}

// The name must end at a blank or at the line's end: "Indent" does not count IndentReset. It may
// include leading values, as in "PictureHeader kind=622".
int CountRecords(const Converted& c, const std::string& name) {
    int n = 0;
    for (const std::string& l : RecordLines(c))
        if (l.compare(0, name.size(), name) == 0 &&
            (l.size() == name.size() || l[name.size()] == ' '))
            ++n;
    return n;
}

// Keyed by the path as given. The map is empty without soffice, and a document that got no text
// file has no entry. Output files are named by base name alone, so the documents of one call need
// different ones.
std::map<std::string, std::string> LibreOfficeTexts(const std::vector<std::string>& documents,
                                                    const TempDir& dir) {
    std::map<std::string, std::string> texts;
    if (lotest::Soffice().empty()) return texts;
    std::string out = dir.File("lo-out");
    lotest::ConvertAll(documents, "txt:Text (encoded):UTF8", out, dir.File("lo-profile"));
    for (const std::string& d : documents) {
        std::string base = d.substr(d.find_last_of('/') + 1);
        base = base.substr(0, base.find_last_of('.'));
        std::string txt = out + "/" + base + ".txt";
        if (!testfiles::Exists(txt)) continue;
        std::string text = testfiles::ReadFile(txt);
        // The byte order mark would otherwise stick to the first word and spoil its comparison.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        texts[d] = text;
    }
    return texts;
}

// One paragraph per line, with runs of blanks and tabs made a single blank and empty lines
// dropped, so that two readers' spacing does not matter.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string w; words >> w;)
            joined += (joined.empty() ? "" : " ") + w;
        if (!joined.empty()) out.push_back(joined);
    }
    return out;
}

std::vector<std::string> MissingParagraphs(const std::string& expected, const std::string& actual) {
    std::string flat;
    for (const std::string& p : Paragraphs(actual))
        flat += p + "\n";
    // Paragraphs may be joined by a soft return or a page break in our text: compare against
    // the text with its line ends as blanks too.
    std::string spaced;
    for (const std::string& p : Paragraphs(actual))
        spaced += p + " ";
    std::vector<std::string> missing;
    // The match is by substring: "one two" is found where ours has "one" and "two" on separate
    // lines. Repeats are not counted, and the missing ones keep the order of the expected text.
    for (const std::string& p : Paragraphs(expected))
        if (flat.find(p) == std::string::npos && spaced.find(p) == std::string::npos)
            missing.push_back(p);
    return missing;
}

std::vector<std::string> AsciiWords(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    auto flush = [&] {
        // Single characters are not kept as words.
        if (w.size() > 1) words.push_back(w);
        w.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (std::isalnum(ch) && ch < 0x80) {
            w += static_cast<char>(ch);
        } else {
            // A word with a letter of another script in it is no ASCII word.
            if (ch >= 0x80) {
                // Runs to the end of the mixed word, and the clear below discards its beginning:
                // "skóre a 7 lety" gives only "lety".
                while (i + 1 < text.size() &&
                       (static_cast<unsigned char>(text[i + 1]) >= 0x80 ||
                        std::isalnum(static_cast<unsigned char>(text[i + 1]))))
                    ++i;
                w.clear();
                continue;
            }
            flush();
        }
    }
    // A word that ends with the text has no separator behind it to store it.
    flush();
    return words;
}

}  // namespace doctest
