// The dump's listing: one line for each text run and record, each problem below its line.
//
//   OFFSET  the record's or run's first byte, eight hex digits
//   a text run:  "the text"
//   a record:    LET Name name=value ...   (nested records indented two blanks a level)
//   a problem:   OFFSET ! message
//
// Numbers and hex bytes stand bare, text and anything that does not fit its kind stands
// quoted with non-printable bytes as \xHH, and a nested record's place inside a parameter
// shows as \[LET]. Runs of hex pairs longer than 16 bytes show their size and first 16 bytes.
#pragma once

#include <string>

#include "stream_parser.h"

namespace pvxdump {

std::string FormatListing(const Parsed& parsed);

}  // namespace pvxdump
