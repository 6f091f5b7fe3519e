/*
 * Runs the writer over an intermediate stream and takes what the run left on disk into memory,
 * then offers a layout check on the result. Write makes a directory of its own and goes through
 * WriteIn, which puts down the input file, runs the filter, gathers warnings and output files and
 * cuts the document into head and body. ReadBack hands the same document to the reader.
 * FormatProblems works on the bytes alone, ranking the head's sections through SectionRank and
 * checking an "[Embedded]" list by file offsets.
 */
#include "writer_support.h"

#include <algorithm>
#include <sstream>

#include "pvx/warnings.h"
#include "test_filter.h"
#include "writer/tarnly_writer.h"

namespace tnywtest {

Written WriteIn(const testfiles::TempDir& dir, const std::string& intermediate,
                const std::vector<std::string>& options, const std::string& target) {
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File(target);
    spec.format.assign(1, '0');  // the first variant
    spec.options = options;
    testfilter::WriteFile(spec.first, intermediate);
    testfilter::SetLaterRuntime(true);
    Written w;
    w.result = testfilter::RunFilter(spec, testfilter::Body(pvx::TarnlyWriterMain));
    testfilter::SetLaterRuntime(false);
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        w.reasons.push_back(note.reason);
    if (testfilter::Exists(spec.second)) w.document = testfilter::ReadFile(spec.second);
    // Only this name in this directory is looked for, so a caller that wants the list has to point
    // its option here.
    if (testfilter::Exists(dir.File("except.lst")))
        w.exception_list = testfilter::ReadFile(dir.File("except.lst"));
    const std::string edoc = "[edoc]\r\n";
    const size_t at = w.document.find(edoc);
    if (at != std::string::npos) {
        w.head = w.document.substr(0, at + edoc.size());
        // Searched from the back, because notes and headers inside the body close with the same CR
        // LF ">". For an empty body the match is the CR LF of the "[edoc]" line itself, 2 before
        // from, and the body stays empty.
        const size_t end = w.document.rfind("\r\n>");
        const size_t from = at + edoc.size();
        if (end != std::string::npos && end >= from) w.body = w.document.substr(from, end - from);
    }
    return w;
}

Written Write(const std::string& intermediate, const std::vector<std::string>& options) {
    testfiles::TempDir dir;
    return WriteIn(dir, intermediate, options);
}

tnytest::Converted ReadBack(const Written& w) {
    return tnytest::ConvertTny(w.document);
}

Stream Begin() {
    Stream s;
    s.Source(19);
    return s;
}

namespace {

int SectionRank(const std::string& name) {
    // Only the first character of a rank is read, so ranks stay single digits. "lay" and "elay"
    // share 6 and may alternate.
    static const char* const kOrder[][2] = {
        {"ver", "0"}, {"sty", "1"},  {"fopts", "2"}, {"lnopts", "3"}, {"desc", "4"}, {"tag", "5"},
        {"lay", "6"}, {"elay", "6"}, {"frm", "7"},   {"l1", "8"},     {"edoc", "9"}};
    for (const auto& row : kOrder) {
        if (name == row[0]) return row[1][0] - '0';
    }
    return -1;
}

}  // namespace

std::vector<std::string> FormatProblems(const std::string& d) {
    std::vector<std::string> problems;
    if (d.rfind("[ver]\r\n\t4\r\n", 0) != 0) problems.push_back("no version header");
    const size_t edoc = d.find("\r\n[edoc]\r\n");
    if (edoc == std::string::npos) {
        problems.push_back("no [edoc]");
        return problems;
    }
    int rank = 0;
    for (size_t at = 0; at <= edoc + 2; at = d.find("\r\n", at) + 2) {
        if (d[at] == '[') {
            const std::string name = d.substr(at + 1, d.find(']', at) - at - 1);
            const int r = SectionRank(name);
            if (r < 0) problems.push_back("an unknown section [" + name + "]");
            if (r < rank) problems.push_back("[" + name + "] out of order");
            // Keeping the highest rank means one misplaced section does not lower the bar for
            // those after it; equal ranks pass, so a section may repeat.
            rank = std::max(rank, r);
        }
        if (d.find("\r\n", at) == std::string::npos) break;
    }
    const size_t list = d.rfind("\r\n[Embedded]\r\n");
    if (list == std::string::npos) {
        if (d.size() < 3 || d.compare(d.size() - 3, 3, "\r\n>") != 0)
            problems.push_back("the body does not end with CR LF >");
        return problems;
    }
    // The trailer: eight digits or more and CR LF, the offset of the "[Embedded]" line.
    const size_t last = d.rfind("\r\n", d.size() - 3);
    // The search for last starts before the closing CR LF. With eight digits last is size - 12,
    // and the length here is 12 - 4 = 8.
    const std::string trailer = d.substr(last + 2, d.size() - last - 4);
    if (trailer.size() < 8 || trailer.find_first_not_of("0123456789") != std::string::npos ||
        d.compare(d.size() - 2, 2, "\r\n") != 0) {
        problems.push_back("a bad trailer \"" + trailer + "\"");
        return problems;
    }
    if (std::stoull(trailer) != list + 2) problems.push_back("the trailer misses [Embedded]");
    const size_t body_end = d.find("\r\n>\r\n", edoc);
    if (body_end == std::string::npos || body_end > list)
        problems.push_back("the body does not end with CR LF > before the data");
    // 14 is the length of CR LF "[Embedded]" CR LF; the entries run up to the CR LF before the
    // trailer.
    std::istringstream entries(d.substr(list + 14, last + 2 - (list + 14)));
    std::string line;
    while (std::getline(entries, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream values(line);
        long long number = 0;
        std::string extension;
        long long offset = 0;
        long long size = 0;
        if (!(values >> number >> extension >> offset >> size)) {
            problems.push_back("a bad entry \"" + line + "\"");
            continue;
        }
        if (size == 0 && offset == 0) continue;
        // The 5 steps over CR LF ">" CR LF. Data may end exactly at list, whose CR LF is not part
        // of it.
        if (offset < static_cast<long long>(body_end) + 5 ||
            offset + size > static_cast<long long>(list))
            problems.push_back("an entry outside the data: \"" + line + "\"");
    }
    return problems;
}

}  // namespace tnywtest
