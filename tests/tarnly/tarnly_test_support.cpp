/*
 * Runs the reader on a document in a scratch directory and turns the stream it writes into text
 * that tests can compare. ConvertTny lays out the document and its side files and hands over to
 * ConvertFile, which runs the filter and passes the output to Finish to be parsed, checked and
 * rendered. The helpers below then work on that result: PlainText on the parsed entries,
 * TextRecords on the rendered body, FirstRecord and Count on any rendered string.
 */
#include "tarnly_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pvx/catalogue.h"
#include "pvx/warnings.h"
#include "reader/tarnly_reader.h"
#include "stream_check.h"
#include "stream_render.h"
#include "test_filter.h"

namespace tnytest {
namespace {

using streamtext::RecordName;
using streamtext::RenderEntry;

Converted Finish(int result, const std::string& bytes) {
    Converted c;
    c.result = result;
    c.bytes = bytes;
    c.parsed = pvxdump::ParseStream(c.bytes);
    // The problems are copied only after this check, so that the list covers both parsing and
    // records.
    pvxdump::CheckRecords(c.parsed);
    for (const pvxdump::Problem& problem : c.parsed.problems)
        c.problems.push_back(std::to_string(problem.offset) + ": " + problem.message);
    bool in_body = false;
    for (size_t i = 0; i < c.parsed.entries.size(); ++i) {
        const pvxdump::Entry& e = c.parsed.entries[i];
        // Nested entries are skipped because a record is rendered together with what it holds;
        // they would otherwise appear twice.
        if (e.depth != 0) continue;
        std::string one;
        RenderEntry(c.parsed, i, one);
        c.all += one;
        if (in_body) c.body += one;
        // Set after the append, so the PageOrientation record itself stays out of the body.
        // Without that record the body is empty.
        if (e.is_record && RecordName(e) == "PageOrientation") in_body = true;
    }
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        c.reasons.push_back(note.reason);
    return c;
}

}  // namespace

Converted ConvertFile(const std::string& path, const std::vector<std::string>& options) {
    testfilter::TempDir dir;
    const std::string intermediate = dir.File("out.int");
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = path;
    run.second = intermediate;
    run.options = options;
    run.format.assign(1, '0');  // the first variant
    int result = testfilter::RunFilter(run, testfilter::Body(pvx::TarnlyReaderMain));
    // A run that leaves no output file is treated as an empty stream, so tests of failing runs
    // still get a result to look at.
    std::string bytes = testfilter::Exists(intermediate) ? testfilter::ReadFile(intermediate) : "";
    return Finish(result, bytes);
}

Converted ConvertTny(const std::string& document, const RunSetup& setup) {
    testfilter::TempDir dir;
    for (const auto& [name, contents] : setup.files) {
        // A name may hold folders, as in "STYLES/HOUSE.STY", so they are made before the file is
        // written.
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
        testfilter::WriteFile(dir.File(name), contents);
    }
    const std::string path = dir.File(setup.document);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testfilter::WriteFile(path, document);
    return ConvertFile(path, setup.options);
}

std::string PlainText(const Converted& c) {
    std::string out;
    for (const pvxdump::Entry& e : c.parsed.entries) {
        if (e.depth != 0) continue;
        if (!e.is_record) {
            // Only a HardReturn without a value counts as a line end; "<HardReturn 1>", written
            // for spacing, is passed over. Text inside other records is not at depth 0 and is left
            // out as well.
            out += e.text;
        } else if (RecordName(e) == "HardReturn" &&
                   (e.params.empty() || e.params[0].bytes.empty())) {
            out += "\n";
        }
    }
    return out;
}

std::string TextRecords(const Converted& c) {
    static const char* const kDropped[] = {
        "<NamedFormatBegin", "<NamedFormatEnd", "<NamedFormatCodesEnd", "<FontChange",
        "<ColorOff",         "<ColorOn",        "<JustifyLeft"};
    std::string out = c.body;
    for (const char* name : kDropped) {
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
            size_t end = FirstRecord(out.substr(at), name + 1).size();
            if (end == 0) {
                ++at;
                continue;
            }
            // The search goes on from the same place, since the next record has moved up to it.
            out.erase(at, end);
        }
    }
    return out;
}

std::string FirstRecord(const std::string& rendered, const std::string& name) {
    size_t at = rendered.find("<" + name);
    while (at != std::string::npos) {
        size_t after = at + 1 + name.size();
        // The name must end here, so that "NamedFormat" does not match "NamedFormatBegin".
        if (after < rendered.size() && (rendered[after] == ' ' || rendered[after] == '>')) break;
        at = rendered.find("<" + name, after);
    }
    if (at == std::string::npos) return "";
    // Records can hold records, so the end is the ">" that brings the depth back to 0. If none
    // does, the rest of the string is returned.
    int depth = 0;
    for (size_t i = at; i < rendered.size(); ++i) {
        if (rendered[i] == '<') ++depth;
        if (rendered[i] == '>' && --depth == 0) return rendered.substr(at, i - at + 1);
    }
    return rendered.substr(at);
}

// Matches do not overlap. The needle must not be empty, because the search moves on by its length.
int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

// The smallest frame around a body: a version, the end of the sections, and the ">" that closes
// the text.
std::string Minimal(const std::string& body) {
    std::string document = "[ver]\r\n\t4\r\n[edoc]\r\n";
    document += body;
    document += '>';
    return document;
}

}  // namespace tnytest
