// How sap-client and sap-query read services from their command lines and print them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace saptools {

// A service type: hexadecimal with 0x ("0x1234") or decimal; 0 to 0xFFFF.
std::optional<uint16_t> ParseType(std::string_view text);
// "NET:NODE:SOCKET" in hexadecimal (up to 8, exactly 12, up to 4 digits; 0x allowed on
// each) as the 12 bytes IPX carries.
std::optional<std::array<uint8_t, 12>> ParseAddress(std::string_view text);
// A whole number of milliseconds, 0 to 86400000.
std::optional<int32_t> ParseMilliseconds(std::string_view text);

// A name of up to max bytes (up to its first NUL) as text: bytes outside "!" to "~", and the
// backslash, as \xHH, so that a name from the network stays one word on one line.
std::string ShowName(const uint8_t* name, size_t max);
std::string ShowType(uint16_t type);  // "0x1234"

// One 64-byte entry of a response: "op 4 type 0x1234 name S1 net 00000001 node 020202020202
// socket 0x8104 hops 1".
std::string ShowEntry(uint16_t operation, const uint8_t* entry);

}  // namespace saptools
