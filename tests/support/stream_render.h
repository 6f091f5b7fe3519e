// Intermediate streams as short text for test expectations: document text as it stands, each
// record as <Name p1,p2,...> with its nested records rendered inside their parameters.
#pragma once

#include <cstddef>
#include <string>

#include "stream_parser.h"

namespace streamtext {

// The role name of a record entry, or "?" and its letters for a code the catalogue lacks.
std::string RecordName(const pvxdump::Entry& e);
// Appends entry `index` of the stream: a text run as it is, a record as <Name params>.
// TabStopTable comes without its parameters (a bitmap nobody reads in a test).
void RenderEntry(const pvxdump::Parsed& p, size_t index, std::string& out);

// The first record of a rendering whose name is `name`, "<Name ...>" with what is nested in
// it, or "" when there is none.
std::string FirstRecord(const std::string& rendered, const std::string& name);
// How often `needle` occurs in `haystack`.
int Count(const std::string& haystack, const std::string& needle);

}  // namespace streamtext
