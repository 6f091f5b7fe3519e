// Item values written from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vldb.h"

namespace vldb {

// Turns command line text into item values and writes them into notes. WriteItemSpec takes one
// NAME[:TYPE]=VALUE apart and picks the conversion by type: a list goes through Split and then
// ListValue, a time through ParseTimeOfDay and, if that fails, ParseTime, which itself uses
// ParseTimeOfDay for its clock part. The parsers set their output only on success. OpenOrCreate
// stands apart and opens a database, creating it first on request.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        // Only spaces are trimmed, and a piece left empty is dropped: " a ,, b" split at commas
        // gives "a" and "b".
        size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
        part = b == std::string::npos ? "" : part.substr(b, e - b + 1);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Lays out the entry count, then all the lengths, then the texts with no terminators. {"ab", "c"}
// gives 02 00, 02 00, 01 00 and "abc", 9 bytes in all.
std::string ListValue(const std::vector<std::string>& entries) {
    std::string v;
    // Writes 16 bits, low byte first on any host, so the entry count and each entry's length must
    // not exceed 65535.
    auto put16 = [&](size_t n) {
        v.push_back(static_cast<char>(n & 0xFF));
        v.push_back(static_cast<char>((n >> 8) & 0xFF));
    };
    put16(entries.size());
    for (const std::string& e : entries)
        put16(e.size());
    for (const std::string& e : entries)
        v += e;
    return v;
}

// Gives hundredths of a second since midnight: "9:30" is 570 minutes, 34200 seconds, 3420000
// ticks.
bool ParseTimeOfDay(const std::string& text, uint32_t* ticks) {
    int h = 0, m = 0, s = 0, n = 0;
    // n is set after the minutes and again after the seconds, and must reach the end of the text.
    // "9:30" leaves n at 4 and passes; "9:30:" also leaves 4 but has 5 characters and fails.
    if (std::sscanf(text.c_str(), "%d:%d%n:%d%n", &h, &m, &n, &s, &n) < 2 ||
        static_cast<size_t>(n) != text.size())
        return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    *ticks = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 100);
    return true;
}

bool ParseTime(const std::string& text, TIMEDATE* time) {
    CoreTimeParts p{};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%n", &p.year, &p.month, &p.day, &consumed) != 3)
        return false;
    std::string rest = text.substr(static_cast<size_t>(consumed));
    // Lets a space or a T stand between date and time. With nothing after it the hour, minute and
    // second stay 0 from the initialisation.
    while (!rest.empty() && (rest[0] == ' ' || rest[0] == 'T'))
        rest.erase(0, 1);
    if (!rest.empty()) {
        uint32_t tod = 0;
        if (!ParseTimeOfDay(rest, &tod)) return false;
        // Undoes the tick count: 3420000 / 360000 is hour 9, and 3420000 / 6000 is 570, which
        // leaves minute 30.
        p.hour = static_cast<int32_t>(tod / 360000);
        p.minute = static_cast<int32_t>(tod / 6000 % 60);
        p.second = static_cast<int32_t>(tod / 100 % 60);
    }
    p.zone = -1;
    p.dst = -1;
    if (CoreTimeFromParts(&p) != 0) return false;
    *time = p.time;
    return true;
}

CoreStatus WriteItemSpec(CoreNote note, const std::string& spec, std::string* error) {
    // The first '=' divides, so the value may itself hold '=' or ':'. "Size:number=12" gives name
    // Size, type number and value 12.
    size_t eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "an item is NAME[:TYPE]=VALUE: " + spec;
        return CORE_ERR_BAD_ARGUMENT;
    }
    std::string name = spec.substr(0, eq);
    std::string value = spec.substr(eq + 1);
    std::string type = "text";
    size_t colon = name.find(':');
    if (colon != std::string::npos) {
        type = name.substr(colon + 1);
        name.resize(colon);
    }
    if (name.empty() || name.size() > 255) {
        *error = "an item needs a name of 1 to 255 characters";
        return CORE_ERR_BAD_ARGUMENT;
    }
    // Makes the new value replace an old one; the result is ignored. This comes before the value
    // is parsed, so after a parse error the open note has no old item left.
    CoreNoteDeleteItem(note, name.c_str(), CORE_WHOLE);
    if (type == "text") {
        return CoreNoteAppendText(note, CORE_ITEM_SUMMARY, name.c_str(), CORE_WHOLE, CORE_TYPE_TEXT,
                                  value.data(), static_cast<uint32_t>(value.size()));
    }
    if (type == "number") {
        char* end = nullptr;
        NUMBER n = std::strtod(value.c_str(), &end);
        // The first test catches text with no number in it, including an empty value, the second
        // anything left over, as in "12x".
        if (end == value.c_str() || *end != '\0') {
            *error = "not a number: " + value;
            return CORE_ERR_BAD_ARGUMENT;
        }
        return CoreNoteWriteNumber(note, name.c_str(), &n);
    }
    if (type == "list") {
        std::string list = ListValue(Split(value, ','));
        return CoreNoteAppendText(note, CORE_ITEM_SUMMARY, name.c_str(), CORE_WHOLE,
                                  CORE_TYPE_TEXT_LIST, list.data(),
                                  static_cast<uint32_t>(list.size()));
    }
    if (type == "time") {
        TIMEDATE t;
        uint32_t tod = 0;
        // The clock form is tried first; a date such as "2024-01-05" fails it at the first '-' and
        // goes on to ParseTime.
        if (ParseTimeOfDay(value, &tod)) {
            CoreTimeFromTimeOfDay(CORE_ANY_DATE, tod, &t);
        } else if (!ParseTime(value, &t)) {
            *error = "not a time (YYYY-MM-DD [HH:MM[:SS]] or HH:MM[:SS]): " + value;
            return CORE_ERR_BAD_ARGUMENT;
        }
        return CoreNoteWriteTime(note, name.c_str(), &t);
    }
    if (type == "rich") {
        CoreHandle builder = 0;
        CoreStatus s = CoreRichTextCreate(note, name.c_str(), &builder);
        if (s != 0) return s;
        s = CoreRichTextAddText(builder, 0, 0, value.data(), static_cast<uint32_t>(value.size()),
                                "|", CORE_TEXT_IN_MEMORY, 0);
        if (s != 0) {
            CoreRichTextFree(builder);
            return s;
        }
        return CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr);
    }
    *error = "unknown item type: " + type;
    return CORE_ERR_BAD_ARGUMENT;
}

CoreStatus OpenOrCreate(const std::string& path, bool create, CoreDb* db) {
    CoreStatus s = CoreDbOpen(path.c_str(), db);
    // Only a missing database leads to creation; any other status, success included, goes straight
    // back.
    if (s != CORE_ERR_NO_SUCH_DB || !create) return s;
    CoreHandle creation = 0;
    s = CoreDbCreateFromTemplate(path.c_str(), nullptr, nullptr, &creation);
    if (s == 0) s = CoreDbCreateFinish(creation);
    // CORE_ERR_DB_EXISTS is accepted because another process may create the database after the
    // first open failed; the second open then uses that one.
    if (s != 0 && s != CORE_ERR_DB_EXISTS) return s;
    return CoreDbOpen(path.c_str(), db);
}

}  // namespace vldb
