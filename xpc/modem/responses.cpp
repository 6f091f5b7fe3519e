/*
 * Classifies the modem's lines and builds the commands that dial or answer. Both read the compiled
 * file through Get_ModemEntry, whose false result ends the walk through a slot, and nothing is
 * kept between calls. Build_DialCommand does not check its texts, so Check_DialText has to run on
 * them first.
 */
#include "modem/responses.h"

#include <cstring>

#include "modem/modem_files.h"

namespace xpc {
namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

bool Matches(const ModemEntry& e, const std::string& line) {
    const std::string text = e.text1;
    // With prefix 7 and text CONNECT, the line CONNECT 9600 matches. A line shorter than the
    // prefix does not.
    if (e.prefix != 0)
        return line.compare(0, e.prefix, text, 0, e.prefix) == 0 && line.size() >= e.prefix;
    if (!text.empty() && text[0] == '*') {
        const std::string end = text.substr(1);
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    }
    return line == text;
}

std::string Command(uint16_t file, uint16_t slot) {
    ModemEntry e;
    return Get_ModemEntry(file, kSecCommands, slot, 0, &e) ? e.text1 : "";
}

}  // namespace

ResponseMatch Match_Response(uint16_t file, const std::string& raw) {
    const std::string line = Trim(raw);
    ResponseMatch m;
    // Lower slots win: a line that fits entries in slots 0 and 4 gets code 0.
    for (uint16_t slot = 0; slot < 9; ++slot) {
        ModemEntry e;
        for (uint16_t n = 0; Get_ModemEntry(file, kSecResponses, slot, n, &e); ++n) {
            if (!Matches(e, line)) continue;
            m.code = slot;
            m.speed = e.speed;
            m.carrier = e.carrier;
            return m;
        }
    }
    return m;
}

ResponseMatch Match_Identity(uint16_t file, const std::string& line) {
    ResponseMatch m;
    ModemEntry e;
    for (uint16_t n = 0; Get_ModemEntry(file, kSecSecondary, 0, n, &e); ++n) {
        const size_t length = std::strlen(e.text1);
        if (line.compare(0, length, e.text1) == 0) {
            m.code = 0;
            m.index = n;
            return m;
        }
    }
    return m;
}

std::string Build_DialCommand(uint16_t file, bool dial, bool prefix2, const std::string& number,
                              const std::string& appended) {
    std::string c;
    if (dial) {
        c = Command(file, prefix2 ? 15 : 14) + number + Command(file, 16);
        if (!appended.empty()) c += "|" + appended;
    } else {
        c = Command(file, 12);
    }
    // The cut falls at the end, so an overlong command loses its appended text and suffix before
    // the number.
    if (c.size() > 256) c.resize(256);
    return c;
}

bool Check_DialText(const std::string& number, const std::string& appended) {
    for (const char c : number) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') ||
                        (c >= 'a' && c <= 'd') || std::strchr("*#,WPTwpt!@+-(). ", c) != nullptr;
        // strchr also finds the end mark of its string, so a zero byte would pass the list and has
        // to be refused separately.
        if (!ok || c == '\0') return false;
    }
    for (const char c : appended)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace xpc
