// Running the Tarnly Pro reader on a document inside a real "from" run, and reading what it
// wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stream_parser.h"

namespace tnytest {

struct Converted {
    int result = -1;
    std::string bytes;  // the intermediate stream
    pvxdump::Parsed parsed;
    // The stream as text: document text as it stands, each record as <Name p1,p2,...> with
    // its nested records inside; TabStopTable without its parameters.
    std::string all;
    // The same from the first record behind the page set-up (PageOrientation) on.
    std::string body;
    // The checker's problems (an unknown code, a bad parameter list, a broken frame).
    std::vector<std::string> problems;
    // The run's warning reasons.
    std::vector<std::string> reasons;
};

struct RunSetup {
    std::vector<std::string> options;
    // The document's path below the scratch directory ("doc.tny", "a/b/doc.tny").
    std::string document = "doc.tny";
    // Further files: {path below the scratch directory, contents}.
    std::vector<std::pair<std::string, std::string>> files;
};

Converted ConvertTny(const std::string& document, const RunSetup& setup = {});
// The same for a document on disk, read in place.
Converted ConvertFile(const std::string& path, const std::vector<std::string>& options = {});

// The document text of a stream: text outside records, HardReturn as "\n"; every other
// record dropped.
std::string PlainText(const Converted& c);

// The stream's rendering of the body with the style brackets, fonts, colours and alignment
// codes of every paragraph left out: what the text itself gave.
std::string TextRecords(const Converted& c);

// The first record whose name is `name` in a rendering ("<Name ...>"), or "".
std::string FirstRecord(const std::string& rendered, const std::string& name);
int Count(const std::string& haystack, const std::string& needle);

// The body of a minimal document ("[ver]", "[edoc]", body, ">").
std::string Minimal(const std::string& body);

}  // namespace tnytest
