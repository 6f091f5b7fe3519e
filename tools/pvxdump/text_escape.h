// Showing stream bytes on a line: printable ASCII as itself, everything else escaped.
#pragma once

#include <string>
#include <string_view>

namespace pvxdump {

// Bytes 0x20-0x7E stand for themselves except '\' ("\\") and '"' ("\""); any other byte is
// \xHH.
std::string Escape(std::string_view bytes);

}  // namespace pvxdump
