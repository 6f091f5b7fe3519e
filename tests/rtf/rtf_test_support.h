// Running the RTF reader on a document inside a real "from" run, and reading what it wrote.
#pragma once

#include <string>
#include <vector>

#include "stream_parser.h"

namespace rtftest {

struct Converted {
    int result = -1;
    std::string bytes;  // the intermediate stream
    pvxdump::Parsed parsed;
    // The stream as text: document text as it stands, each record as <Name p1,p2,...> with
    // its nested records inside; TabStopTable without its parameters.
    std::string all;
    // The same from the first record behind the page defaults and default tab stops that
    // every stream begins with.
    std::string body;
    // The checker's problems (an unknown code, a bad parameter list, a broken frame).
    std::vector<std::string> problems;
};

struct Setup {
    std::vector<std::string> options;
    // The format variant; its version code reaches the reader as /V. A run without one would
    // keep the last run's.
    std::string format = "0";
    // Further files beside the document: {name, contents}.
    std::vector<std::pair<std::string, std::string>> files;
};

Converted ConvertRtf(const std::string& rtf, const Setup& setup = {});
// The same for a document on disk, read in place.
Converted ConvertFile(const std::string& path);

// The document text of a stream: text outside records, ExtendedCharacter as its code page
// 437 character byte, HardReturn as "\n", ColumnBreak (the end of a table cell or a text
// column) as "|", SoftReturn as nothing; every other record dropped.
std::string PlainText(const Converted& c);

// "{\rtf1 " + text + "}" converted; its body with the first FontChange (which only says 12
// points) left out, for documents whose first text comes after the records looked at.
Converted ConvertText(const std::string& text, const Setup& setup = {});
std::string WithoutFirstFont(std::string body);

// ConvertText's body without its first font, where the conversion must end with 0 and a
// stream the checker passes (both checked with the text in the message).
std::string CleanBody(const std::string& text, const Setup& setup = {});

// Documents and the clean bodies they must give.
struct BodyCase {
    const char* text;
    std::string body;
};
void ExpectCleanBodies(const BodyCase* begin, const BodyCase* end);

// The first record of a stream's rendering (as in Converted::all) whose name is `name`,
// "<Name ...>", or "" when there is none.
std::string FirstRecord(const std::string& rendered, const std::string& name);

// How often `needle` occurs in `haystack`.
int Count(const std::string& haystack, const std::string& needle);

}  // namespace rtftest
