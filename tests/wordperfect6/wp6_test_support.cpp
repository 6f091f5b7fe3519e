/*
 * Runs the WordPerfect 6 reader on a document and gathers the result code, stream, checker
 * problems and warnings in one Converted. ConvertText builds a Document for ConvertDocument, which
 * hands its bytes to ConvertBytes; that function and ConvertFile both go through Run, which drives
 * the filter, and Finish, which parses and renders what it wrote. Output files live in a TempDir,
 * so they are read back before the function that made it returns.
 */
#include "wp6_test_support.h"

#include <gtest/gtest.h>

#include "pvx/warnings.h"
#include "reader/wp6_reader.h"
#include "stream_check.h"
#include "stream_render.h"
#include "test_filter.h"

namespace wp6test {
namespace {

Converted Finish(int result, const std::string& bytes) {
    Converted c;
    c.result = result;
    c.bytes = bytes;
    c.parsed = pvxdump::ParseStream(c.bytes);
    pvxdump::CheckRecords(c.parsed);
    for (const pvxdump::Problem& problem : c.parsed.problems)
        c.problems.push_back(std::to_string(problem.offset) + ": " + problem.message);
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        c.reasons.push_back(note.reason);
    // The prelude ends with the first font behind the tab stops of the page defaults.
    bool after_tabs = false;
    // Set only after an entry has been appended, so the font record that ends the prelude stands
    // in all but not in body. Without a TabStopTable and a later FontChange, body stays empty.
    bool in_body = false;
    for (size_t i = 0; i < c.parsed.entries.size(); ++i) {
        const pvxdump::Entry& e = c.parsed.entries[i];
        if (e.depth != 0) continue;
        std::string one;
        streamtext::RenderEntry(c.parsed, i, one);
        c.all += one;
        if (in_body) c.body += one;
        if (!e.is_record) continue;
        const std::string name = streamtext::RecordName(e);
        if (name == "TabStopTable") after_tabs = true;
        if (after_tabs && name == "FontChange") in_body = true;
    }
    return c;
}

Converted Run(const std::string& source, const std::string& intermediate, const Setup& setup) {
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = source;
    run.second = intermediate;
    run.options = setup.options;
    run.format = setup.format;
    int result = testfilter::RunFilter(run, testfilter::Body(pvx::ConvertWp6Document));
    // A failed run may leave no file; Finish then parses an empty string.
    std::string bytes =
        testfilter::Exists(intermediate) ? testfilter::ReadFile(intermediate) : std::string();
    return Finish(result, bytes);
}

}  // namespace

Converted ConvertBytes(const std::string& file, const Setup& setup) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.wpd"), file);
    for (const auto& [name, bytes] : setup.files)
        testfilter::WriteFile(dir.File(name), bytes);
    // A copy, since the option needs the path of a directory that exists only in this call.
    Setup run = setup;
    if (setup.dependents) run.options.push_back("/RL=" + dir.File("deps.lst"));
    Converted out = Run(dir.File("doc.wpd"), dir.File("doc.int"), run);
    if (setup.dependents && testfilter::Exists(dir.File("deps.lst")))
        out.dependents = testfilter::ReadFile(dir.File("deps.lst"));
    return out;
}

Converted ConvertDocument(const Document& doc, const Setup& setup) {
    return ConvertBytes(doc.Build(), setup);
}

Converted ConvertText(const std::string& text) {
    Document doc;
    doc.text = text;
    return ConvertDocument(doc);
}

std::string CleanBody(const std::string& text) {
    Converted out = ConvertText(text);
    EXPECT_EQ(out.result, 0) << text;
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    return out.body;
}

Converted ConvertFile(const std::string& path) {
    testfilter::TempDir dir;
    return Run(path, dir.File("doc.int"), Setup{});
}

}  // namespace wp6test
