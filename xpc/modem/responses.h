// What the modem says and what it is told: its response lines classified by the Responses
// and Secondary sections of the port's compiled modem file, the dial command built from the
// Commands section, and the dial request's texts checked before any of them reach the modem.
#pragma once

#include <cstdint>
#include <string>

namespace xpc {

constexpr uint16_t kNoMatch = 9;             // response code of an unmatched line
constexpr uint16_t kErrBadDialText = 0xA1C;  // the number or its appended text is refused

struct ResponseMatch {
    uint16_t code = kNoMatch;  // the Responses slot (0 success, 1 ring, 2 connect, 3 ignored,
                               // 4 to 8 failures), or 9
    uint32_t speed = 0;        // of the matching entry (0: none)
    uint32_t carrier = 0;
    uint16_t index = 0;  // Match_Identity: the Secondary entry
};

// Classifies a response line (trimmed) by the Responses slots 0 to 8 of compiled file
// `file`, each slot's entries in file order: a prefix entry ("TEXT*") matches a line that
// begins with TEXT, an entry "*TEXT" a line that ends with TEXT, any other the whole line.
ResponseMatch Match_Response(uint16_t file, const std::string& line);
// The first Secondary entry whose text the line begins with: code 0 and its index; else 9.
ResponseMatch Match_Identity(uint16_t file, const std::string& line);

// The dial command: the dial prefix (slot 15 with prefix2, else 14), the number, the dial
// suffix (slot 16) and, when appended is not empty, "|" and it; for an answer the answer-mode
// command (slot 12). At most 256 bytes.
std::string Build_DialCommand(uint16_t file, bool dial, bool prefix2, const std::string& number,
                              const std::string& appended);

// Whether the number holds only what a modem dials (digits, A to D, * # , W P T ! @ + - ( ) .
// and blanks) and the appended text no control character; a CR in either would let the
// caller give the modem commands of its own.
bool Check_DialText(const std::string& number, const std::string& appended);

}  // namespace xpc
