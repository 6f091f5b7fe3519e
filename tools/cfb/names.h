// Stream paths on the command line: names joined by "/", a byte written \xHH (two hex
// digits), so that "ObjectPool/_12/\x03PIC" names a picture stream; and entry names written
// back the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cfbtool {

// The names of a path; empty parts ("a//b", a leading "/") are left out.
std::vector<std::string> ParsePath(const std::string& text);
// One name as typed: \xHH decoded, "/" taken as it stands.
std::string ParseName(const std::string& text);
// An entry's name units as a path part: printable ASCII as it is, other bytes, "/" and "\" as
// \xHH, units above 255 as \uHHHH.
std::string EscapeName(const uint16_t* units, int count);

}  // namespace cfbtool
