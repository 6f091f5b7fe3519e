// Running the WordPerfect 6 reader on a document inside a real "from" run, and reading what
// it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stream_parser.h"
#include "stream_render.h"
#include "wp6_builder.h"

namespace wp6test {

struct Converted {
    int result = -1;
    std::string bytes;  // the intermediate stream; empty when the run left none
    pvxdump::Parsed parsed;
    // The stream as text: document text as it stands, each record as <Name p1,p2,...>;
    // TabStopTable without its parameters.
    std::string all;
    // The same from the first record behind the prelude (which ends with the page defaults,
    // the tab stops and the first font).
    std::string body;
    // The checker's problems (an unknown code, a bad parameter list, a broken frame).
    std::vector<std::string> problems;
    // The reasons the run gave for its warnings or its failure.
    std::vector<std::string> reasons;
    // The list of dependent files ("/RL="), when the setup asked for it.
    std::string dependents;
};

struct Setup {
    std::vector<std::string> options;
    std::string format;  // the format variant's display name
    // Files written beside the document, by name.
    std::vector<std::pair<std::string, std::string>> files;
    bool dependents = false;  // ask for the list of dependent files
};

Converted ConvertBytes(const std::string& file, const Setup& setup = {});
Converted ConvertDocument(const Document& doc, const Setup& setup = {});
// A document whose document area is text, without packets.
Converted ConvertText(const std::string& text);
// The body of ConvertText, where the run must end with 0 and the checker pass (both checked
// with the text in the message).
std::string CleanBody(const std::string& text);
// A document on disk, read in place.
Converted ConvertFile(const std::string& path);

using streamtext::Count;
using streamtext::FirstRecord;

}  // namespace wp6test
