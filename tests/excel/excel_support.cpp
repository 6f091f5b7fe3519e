/*
 * Runs the Excel reader inside the test filter host and turns what it writes into values that
 * tests can compare. Convert and ConvertFile go through Run, which does the conversion in a
 * temporary directory and hands the output to Finish. Finish parses, checks and renders a
 * tabbed-text stream, but keeps a binary sheet structure as plain bytes, which the caller passes
 * to ReadStructure. Finish asks for the warnings without naming a run, so it is called straight
 * after the filter returns. The rest starts and measures other programs, finds the corpus and
 * probes for the tools used in cross-checks.
 */
#include "excel_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pvx/catalogue.h"
#include "pvx/warnings.h"
#include "reader/excel_reader.h"
#include "stream_check.h"
#include "test_filter.h"

namespace exceltest {
namespace {

namespace fs = std::filesystem;

// Letters that are not three long or have no known name come back with a leading "?", so an
// unknown record stays visible in the rendering instead of vanishing.
std::string Name(const pvxdump::Entry& e) {
    if (e.letters.size() == 3) {
        const char* name = pvx::CodeName(pvx::CodePack(e.letters.c_str()));
        if (name != nullptr) return name;
    }
    return "?" + e.letters;
}

// TabStopTable as its kinds and positions: "<TabStopTable L0 R2016>".
std::string TabStops(const pvxdump::Entry& e) {
    std::string out = "<TabStopTable";
    // 32 bitmap bytes, 20 kind bytes, 40 leaders, the count, the positions.
    if (e.params.size() < 93) return out + " ?>";
    // 32 + 20 + 40 parameters come first, so the count is at index 92 and the positions start at
    // 93.
    const int count = std::atoi(e.params[92].bytes.c_str());
    // The count comes from the stream, so the loop also stops where the parameters run out.
    for (int i = 0; i < count && 93 + i < static_cast<int>(e.params.size()); ++i) {
        // Two stops share one kind byte, written in hex, the even stop in the high half. With "12"
        // in params[32], stop 0 is C and stop 1 is R.
        const int byte = std::stoi(e.params[32 + i / 2].bytes, nullptr, 16);
        const int nibble = (i & 1) != 0 ? byte & 0xF : byte >> 4;
        const char kind = nibble == 1 ? 'C' : nibble == 2 ? 'R' : 'L';
        out += " ";
        out += kind;
        out += e.params[93 + i].bytes;
    }
    return out + ">";
}

// Appends one entry to out and calls itself for records nested in a parameter, so a whole tree
// becomes a single line of text.
void Render(const pvxdump::Parsed& p, size_t index, std::string& out) {
    const pvxdump::Entry& e = p.entries[index];
    if (!e.is_record) {
        out += e.text;
        return;
    }
    const std::string name = Name(e);
    if (name == "TabStopTable") {
        out += TabStops(e);
        return;
    }
    out += "<" + name;
    bool first = true;
    for (const pvxdump::Param& param : e.params) {
        out += first ? " " : ",";
        first = false;
        size_t at = 0;
        // Each mark gives an offset into the parameter's bytes where a nested record belongs.
        // Bytes "abcd" with a mark at 2 give "ab", the record, then "cd". The marks have to be in
        // ascending order, or the length mark.at - at would wrap around.
        for (const pvxdump::NestedMark& mark : param.nested) {
            out += param.bytes.substr(at, mark.at - at);
            at = mark.at;
            Render(p, mark.entry, out);
        }
        out += param.bytes.substr(at);
    }
    out += ">";
}

Converted Finish(int result, bool written, const std::string& bytes, bool binary) {
    Converted c;
    c.result = result;
    c.written = written;
    c.bytes = bytes;
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        c.warnings.push_back(note.reason);
    // Warnings are collected before this return, so binary and failed runs have them too;
    // rendered, text and problems stay empty for those.
    if (binary || !written) return c;
    pvxdump::Parsed parsed = pvxdump::ParseStream(bytes);
    pvxdump::CheckRecords(parsed);
    for (const pvxdump::Problem& problem : parsed.problems)
        c.problems.push_back(std::to_string(problem.offset) + ": " + problem.message);
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        const pvxdump::Entry& e = parsed.entries[i];
        // Nested entries are in the same list as the outer ones. Render reaches them through their
        // parent's marks, so taking them here would print them twice and mix their text into the
        // cells' lines.
        if (e.depth != 0) continue;
        Render(parsed, i, c.rendered);
        if (!e.is_record) {
            c.text += e.text;
            continue;
        }
        const std::string name = Name(e);
        if (name == "AdvanceToNextStop") c.text += "\t";
        if (name == "HardReturn") c.text += "\n";
        if (name == "HardPageBreak") c.text += "\f";
    }
    return c;
}

// The version code's letters pick the mode: "s" placed text and "c" a table come before "v",
// the binary sheet structure.
bool Binary(const std::vector<std::string>& options) {
    for (const std::string& o : options) {
        // The second character marks a version option and up to three characters after it are the
        // code: "/V4v" gives "4v", which is binary. A code with none of the letters leaves the
        // choice to the next option.
        if (o.size() <= 2 || (o[1] != 'V' && o[1] != 'v')) continue;
        const std::string code = o.substr(2, 3);
        if (code.find_first_of("sScC") != std::string::npos) return false;
        if (code.find_first_of("vV") != std::string::npos) return true;
    }
    return false;
}

// The directory must not already hold a book.int: the file's existence alone tells whether the run
// wrote anything.
Converted Run(const std::string& path, const std::string& dir,
              const std::vector<std::string>& options) {
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = path;
    run.second = dir + "/book.int";
    run.options = options;
    run.format = "0";
    int result = testfilter::RunFilter(run, testfilter::Body(pvx::excel::ConvertExcelDocument));
    // Asked of the disk rather than derived from result, since a run may end with a warning code
    // and still leave its output.
    const bool written = testfiles::Exists(run.second);
    return Finish(result, written, written ? ReadFile(run.second) : "", Binary(options));
}

// Reads a little-endian word: bytes 34 12 give 0x1234. Past the end it returns -1, which no real
// word can equal, so callers can spot a cut record. The casts keep bytes from 0x80 on from turning
// negative.
int U16(const std::string& b, size_t at) {
    if (at + 2 > b.size()) return -1;
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

bool Ok(int probe) {
    return probe >= 0;
}

}  // namespace

Converted Convert(const std::string& workbook, const std::vector<std::string>& options) {
    TempDir dir;
    WriteFile(dir.File("book.xls"), workbook);
    return Run(dir.File("book.xls"), dir.path(), options);
}

Converted ConvertFile(const std::string& path, const std::vector<std::string>& options) {
    TempDir dir;
    return Run(path, dir.path(), options);
}

// Walks the records by their leading type word. Every case moves at past its own record, which
// keeps the loop in step. The first error ends the walk, and the sheets completed before it stay
// in the result.
Structure ReadStructure(const std::string& b) {
    Structure s;
    size_t at = 0;
    // The cases advance at only after their checks, so the reported offset is the start of the
    // offending record. valid is still false here.
    auto fail = [&](const std::string& why) {
        s.error = why + " at " + std::to_string(at);
        return s;
    };
    while (at < b.size()) {
        const int type = U16(b, at);
        if (!Ok(type)) return fail("a cut record type");
        if (s.ended) return fail("a record after the end of file");
        switch (type) {
            case 0:
                if (b.compare(at + 2, 4, "KVT ") != 0) return fail("no signature");
                s.sheet_count = U16(b, at + 6);
                at += 8;
                break;
            // A page record opens a new sheet, and the records after it attach to s.sheets.back().
            // It has 18 fixed bytes and six per width entry, so two entries make 30 bytes.
            case 1: {
                SheetGroup g;
                Page& p = g.page;
                p.left = U16(b, at + 2);
                p.right = U16(b, at + 4);
                p.top = U16(b, at + 6);
                p.bottom = U16(b, at + 8);
                p.page_value = U16(b, at + 10);
                p.landscape = U16(b, at + 12);
                p.default_width = U16(b, at + 14);
                const int n = U16(b, at + 16);
                // The entry count is the last fixed field, so if it could be read, the fields
                // before it were there as well.
                if (n < 0) return fail("a cut page record");
                for (int i = 0; i < n; ++i) {
                    const size_t e = at + 18 + 6 * static_cast<size_t>(i);
                    if (U16(b, e) != 2) return fail("a width entry of another type");
                    p.widths.emplace_back(U16(b, e + 2), U16(b, e + 4));
                }
                at += 18 + 6 * static_cast<size_t>(n);
                // push_back copies g, so the page has to be complete by now.
                s.sheets.push_back(g);
                break;
            }
            case 3:
                if (s.sheets.empty()) return fail("a range before the page record");
                for (int i = 0; i < 4; ++i)
                    s.sheets.back().range[i] = U16(b, at + 2 + 2 * static_cast<size_t>(i));
                at += 10;
                break;
            case 4:
                if (U16(b, at + 2) != 6 || U16(b, at + 4) != 0) return fail("a font record");
                at += 6;
                break;
            case 5: {
                if (s.sheets.empty()) return fail("font names before the page record");
                const int length = U16(b, at + 2);
                const int count = U16(b, at + 4);
                size_t p = at + 6;
                for (int i = 0; i < count && p < b.size(); ++i) {
                    const size_t end = b.find('\0', p);
                    if (end == std::string::npos) return fail("a font name without its NUL");
                    s.sheets.back().font_names.push_back(b.substr(p, end - p));
                    p = end + 1;
                }
                // The names must fill the record exactly. One name "Arial" takes 6 + 5 + 1 bytes,
                // so length has to be 12.
                if (length < 6 || p != at + static_cast<size_t>(length))
                    return fail("a font-name record of the wrong length");
                at += static_cast<size_t>(length);
                break;
            }
            case 6: {
                if (s.sheets.empty()) return fail("a cell before the page record");
                const int length = U16(b, at + 2);
                // 76 is the size of a cell with empty text, format and formula, the text's NUL
                // included.
                if (length < 76 || at + static_cast<size_t>(length) > b.size())
                    return fail("a cut cell record");
                // Working on a copy of this one record makes offsets relative to it and keeps the
                // searches for a NUL from running into the next record.
                const std::string r = b.substr(at, static_cast<size_t>(length));
                Cell c;
                c.row = U16(r, 4);
                c.column = U16(r, 6);
                c.attributes = U16(r, 8);
                c.red = static_cast<uint8_t>(r[10]);
                c.green = static_cast<uint8_t>(r[11]);
                c.blue = static_cast<uint8_t>(r[12]);
                c.borders = U16(r, 13);
                c.alignment = U16(r, 15);
                c.font = U16(r, 17);
                c.size = U16(r, 19);
                const size_t end = r.find('\0', 21);
                if (end == std::string::npos) return fail("a cell text without its NUL");
                c.text = r.substr(21, end - 21);
                // Every field behind the text moves by its length. For "Tea" t is 3, so kind is at
                // 59 and value at 65.
                const size_t t = c.text.size();
                if (76 + t > r.size()) return fail("a cut cell record");
                for (int k = 0; k < 3; ++k)
                    std::memcpy(c.colours[k], r.data() + 22 + t + 4 * static_cast<size_t>(k), 4);
                c.shading = U16(r, 34 + t);
                c.fill_pattern = U16(r, 36 + t);
                for (int k = 0; k < 4; ++k)
                    std::memcpy(c.colours[3 + k], r.data() + 38 + t + 4 * static_cast<size_t>(k),
                                4);
                c.kind = U16(r, 56 + t);
                // memcpy because the offset need not be aligned for a double; the bytes are taken
                // in the host's own order.
                std::memcpy(&c.value, r.data() + 62 + t, 8);
                c.font_flags = U16(r, 70 + t);
                c.format_length = U16(r, 72 + t);
                const size_t f = static_cast<size_t>(c.format_length);
                // The format's length comes from the record, so it is checked before anything
                // behind the format is read. It counts the NUL: "0.00" has length 5, and 0 means
                // no format text.
                if (74 + t + f + 2 > r.size()) return fail("a cut format text");
                if (f > 0) {
                    if (r[74 + t + f - 1] != '\0') return fail("a format text without its NUL");
                    c.format = r.substr(74 + t, f - 1);
                }
                c.formula_length = U16(r, 74 + t + f);
                // The parts must add up to the record exactly: text of 3, format of 5 and formula
                // of 10 need 94 bytes.
                if (76 + t + f + static_cast<size_t>(c.formula_length) != r.size())
                    return fail("a cell record whose length does not add up");
                c.formula = r.substr(76 + t + f);
                s.sheets.back().cells.push_back(c);
                at += static_cast<size_t>(length);
                break;
            }
            case 7:
                if (s.sheets.empty()) return fail("an end of sheet before any sheet");
                s.sheets.back().ended = true;
                at += 2;
                break;
            case 8:
                s.ended = true;
                at += 2;
                break;
            // Without knowing a type's layout there is no length to skip by, so the walk cannot go
            // on.
            default:
                return fail("record type " + std::to_string(type));
        }
    }
    // Only the end-of-file record decides valid; sheet_count and the sheets' own ended flags are
    // merely recorded for the caller.
    s.valid = s.ended;
    if (!s.ended) s.error = "no end-of-file record";
    return s;
}

// A status of -1 means that the fork failed or the program did not exit normally, and 127 is what
// the child returns when it cannot be started.
Measured RunMeasured(const std::string& program, const std::vector<std::string>& args) {
    Measured m;
    // Built before the fork, so the child only has to redirect its output and exec. The pointers
    // borrow from program and args, and execv needs the closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Quiet: what the program prints does not matter here.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) return m;
    int status = 0;
    // wait4 gives the usage of this one child, where getrusage would mix in other children that
    // have already been waited for.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.max_rss_kb = usage.ru_maxrss;
    return m;
}

std::string CorpusDir() {
    // A variable that is set but empty counts as unset, and the path compiled in is used.
    if (const char* env = std::getenv("VORLIN_CORPUS_DIR"); env != nullptr && *env != '\0')
        return env;
    return VORLIN_CORPUS_DIR;
}

std::vector<std::string> CorpusWorkbooks() {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a missing corpus gives an empty list instead of an exception; an error
    // on the way ends the walk with the files found so far.
    for (fs::recursive_directory_iterator it(CorpusDir(), error), end; !error && it != end;
         it.increment(error)) {
        // Compared in lower case, so BOOK.XLS is taken too, while .xlsx is not.
        std::string ext = it->path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (it->is_regular_file() && ext == ".xls") files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

hosttest::Outcome RunPython(const std::vector<std::string>& args) {
    return hosttest::RunProgram("/usr/bin/python3", args);
}

bool HaveXlrd() {
    // Starting Python is slow, so the answer is kept for the life of the process. The access check
    // comes first and spares the launch where there is no interpreter.
    static const bool have =
        ::access("/usr/bin/python3", X_OK) == 0 && RunPython({"-c", "import xlrd"}).status == 0;
    return have;
}

bool HaveXlwt() {
    // Also false without xlrd, so a test that needs both can ask this alone.
    static const bool have = HaveXlrd() && RunPython({"-c", "import xlwt"}).status == 0;
    return have;
}

bool HaveSsconvert() {
    return ::access("/usr/bin/ssconvert", X_OK) == 0;
}

bool HaveXls2csv() {
    return ::access("/usr/bin/xls2csv", X_OK) == 0;
}

std::string Comparer() {
    return VORLIN_EXCEL_TEST_DIR "/kvt_compare.py";
}

}  // namespace exceltest
