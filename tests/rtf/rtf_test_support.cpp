/*
 * Turns RTF source into something a test can compare: a document is written to or taken from disk,
 * run through the RTF reader under the test filter harness, and the stream it leaves is parsed,
 * checked and rendered as text. The Convert functions all lead through RunReader and Finish to one
 * Converted, which the text and body helpers then take apart. Conversion itself reports trouble
 * only as data in that struct; CleanBody and ExpectCleanBodies raise test failures.
 */
#include "rtf_test_support.h"

#include <gtest/gtest.h>

#include "pvx/catalogue.h"
#include "reader/rtf_reader.h"
#include "stream_check.h"
#include "stream_render.h"
#include "test_filter.h"

namespace rtftest {
namespace {

Converted Finish(int result, const std::string& bytes) {
    Converted c;
    c.result = result;
    c.bytes = bytes;
    c.parsed = pvxdump::ParseStream(c.bytes);
    pvxdump::CheckRecords(c.parsed);
    for (const pvxdump::Problem& problem : c.parsed.problems) {
        c.problems.push_back(std::to_string(problem.offset) + ": " + problem.message);
    }
    bool in_body = false;
    for (size_t i = 0; i < c.parsed.entries.size(); ++i) {
        const pvxdump::Entry& e = c.parsed.entries[i];
        // Nested entries are skipped because RenderEntry writes them inside the record that holds
        // them; rendering them here too would double them.
        if (e.depth != 0) continue;
        std::string one;
        streamtext::RenderEntry(c.parsed, i, one);
        c.all += one;
        // The text is added before the flag is set, so the first TabStopTable ends the preamble
        // without being part of body, while later ones are included. A stream with no such record
        // at depth 0 leaves body empty.
        if (in_body) c.body += one;
        if (e.is_record && streamtext::RecordName(e) == "TabStopTable") in_body = true;
    }
    return c;
}

int RunReader(const std::string& source, const std::string& intermediate, const Setup& setup) {
    testfilter::RunSpec run;
    run.direction = pvx::Direction::From;
    run.first = source;
    run.second = intermediate;
    run.options = setup.options;
    run.format = setup.format;
    return testfilter::RunFilter(run, testfilter::Body(pvx::RtfToIntermediate));
}

}  // namespace

Converted ConvertRtf(const std::string& rtf, const Setup& setup) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("doc.rtf"), rtf);
    for (const auto& [name, contents] : setup.files)
        testfilter::WriteFile(dir.File(name), contents);
    std::string intermediate = dir.File("doc.int");
    int result = RunReader(dir.File("doc.rtf"), intermediate, setup);
    // A run that left no file counts as an empty stream, so its result code still reaches the
    // caller.
    std::string bytes = testfilter::Exists(intermediate) ? testfilter::ReadFile(intermediate) : "";
    return Finish(result, bytes);
}

Converted ConvertFile(const std::string& path) {
    testfilter::TempDir dir;
    std::string intermediate = dir.File("doc.int");
    int result = RunReader(path, intermediate, Setup{});
    std::string bytes = testfilter::Exists(intermediate) ? testfilter::ReadFile(intermediate) : "";
    return Finish(result, bytes);
}

std::string PlainText(const Converted& c) {
    std::string out;
    for (const pvxdump::Entry& e : c.parsed.entries) {
        if (e.depth != 0) continue;
        if (!e.is_record) {
            out += e.text;
            continue;
        }
        std::string name = streamtext::RecordName(e);
        if (name == "HardReturn" && (e.params.empty() || e.params[0].bytes.empty())) {
            out += "\n";
        } else if (name == "ExtendedCharacter" && !e.params.empty()) {
            // The parameter is hexadecimal text: "82" becomes the byte 0x82.
            out += static_cast<char>(std::stoi(e.params[0].bytes, nullptr, 16));
        } else if (name == "AdvanceToNextStop" && e.params.empty()) {
            out += "\t";
        } else if (name == "ColumnBreak") {
            out += "|";
        }
    }
    return out;
}

Converted ConvertText(const std::string& text, const Setup& setup) {
    return ConvertRtf("{\\rtf1 " + text + "}", setup);
}

std::string WithoutFirstFont(std::string body) {
    // Only the first exact match goes, wherever it stands; a body without it comes back unchanged.
    const std::string font = "<FontChange 10,0,10,0,240,Tms Rmn>";
    if (size_t at = body.find(font); at != std::string::npos) body.erase(at, font.size());
    return body;
}

std::string CleanBody(const std::string& text, const Setup& setup) {
    Converted out = ConvertText(text, setup);
    EXPECT_EQ(out.result, 0) << text;
    // The message, and with it front(), is evaluated only when the check fails, so the list then
    // has an entry.
    EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    return WithoutFirstFont(out.body);
}

void ExpectCleanBodies(const BodyCase* begin, const BodyCase* end) {
    for (const BodyCase* c = begin; c != end; ++c)
        EXPECT_EQ(CleanBody(c->text), c->body) << c->text;
}

std::string FirstRecord(const std::string& rendered, const std::string& name) {
    return streamtext::FirstRecord(rendered, name);
}

int Count(const std::string& haystack, const std::string& needle) {
    return streamtext::Count(haystack, needle);
}

}  // namespace rtftest
