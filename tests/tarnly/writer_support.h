// Running the Tarnly Pro writer on an intermediate stream inside a real "to" run, and reading
// the document it wrote, as it stands and back through the reader.
#pragma once

#include <string>
#include <vector>

#include "intermediate.h"
#include "tarnly_test_support.h"
#include "test_files.h"

namespace tnywtest {

using rtfwtest::Stream;

struct Written {
    int result = -1;
    std::string document;
    // The document up to and including "[edoc]" CR LF, and the body after it up to the
    // CR LF ">" that ends it.
    std::string head;
    std::string body;
    std::vector<std::string> reasons;
    std::string exception_list;  // the list file's contents, when the run wrote one
};

// Writes the stream into a document with the options given.
Written Write(const std::string& intermediate, const std::vector<std::string>& options = {});
// The same in the caller's directory, into target.
Written WriteIn(const testfiles::TempDir& dir, const std::string& intermediate,
                const std::vector<std::string>& options, const std::string& target = "out.tny");

// What the reader makes of the written document.
tnytest::Converted ReadBack(const Written& w);

// A stream that begins as the readers begin theirs.
Stream Begin();

// The format checker: what is wrong with a written document's layout, empty when nothing.
// The head's sections come in the writer's order, the body ends with CR LF ">", and a
// document with pictures ends with the "[Embedded]" list, its trailer pointing at that line
// and every entry's data inside the file, behind the body.
std::vector<std::string> FormatProblems(const std::string& document);

}  // namespace tnywtest
