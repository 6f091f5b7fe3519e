// The modem command file compiler, the compiled form and the shared table of XPC_SDS.
#include "modem/modem_files.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver.h"
#include "vlcore/database.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/task.h"

namespace xpc {
namespace {

// Compiles modem command files into shared blocks and looks entries up in them. Find_Script turns
// a file name into a path, reuses a table entry with the same path and time stamp, or has
// Build_Script read the file line by line, collect the entries in a Work and lay them out through
// Finish_Script. The blocks sit in the table of XPC_SDS with a count of the ports' uses, and
// Release_Script frees a block when its count falls to 0. Readers go through Get_ModemEntry, which
// follows chains of 16-bit offsets, so the layout written and the layout read must change
// together.
constexpr uint16_t kCompiledType = 0x9403;
constexpr uint16_t kTableSize = 1028;  // entries 1 to 1027 are used
constexpr uint32_t kMaxObject = 0xFFFF;
constexpr uint16_t kMaxLine = 255;

// Section names and the key texts of each slot, by string id.
constexpr uint16_t kSectionIds[4] = {0x1482, 0x14A0, 0x1464, 0x14BE};
// The position in each of these tables is the slot number that ends up in the compiled block, so
// the order matters and is not simply that of the ids: 0x1490 stands before 0x148F.
constexpr uint16_t kCommandKeys[kCommandSlots] = {
    0x1483, 0x1484, 0x1485, 0x1486, 0x1487, 0x1488, 0x1494, 0x1495, 0x1489, 0x148A,
    0x148B, 0x148C, 0x148D, 0x148E, 0x1490, 0x148F, 0x1491, 0x1492, 0x1493};
constexpr uint16_t kResponseKeys[kResponseSlots] = {0x14A1, 0x14A2, 0x14A3, 0x14A4, 0x14A5,
                                                    0x14A6, 0x14A7, 0x14A8, 0x14A9, 0x14AA};
constexpr uint16_t kAttributeKeys[kAttributeSlots] = {0x1465, 0x1466, 0x1467, 0x1468, 0x1469,
                                                      0x146D, 0x146E, 0x146A, 0x146B, 0x146C,
                                                      0x146F, 0x1470, 0x1471, 0x1472};
// Missing-section texts (Attributes, Commands, Responses).
constexpr uint16_t kMissingAttributes = 0x14D7, kMissingCommands = 0x14D8,
                   kMissingResponses = 0x14D9;
constexpr uint16_t kOnLine = 0x142B, kCannotOpen = 0xAE2;

std::string Text(uint16_t id) {
    char text[256] = {};
    CoreLoadString(nullptr, id, text, sizeof text);
    return text;
}

// A product log line formatted by the core (string ids through %e).
void Log(const char* format, ...) {
    char text[CORE_FORMAT_MAX];
    va_list ap;
    va_start(ap, format);
    CoreFormatArgs(text, sizeof text, format, ap);
    va_end(ap);
    // The finished text goes through "%s", so a percent sign in a path is not taken for a format.
    LogLine("%s", text);
}

// The file being compiled: a 1024-byte buffer refilled from the file.
struct Reader {
    CoreFile file = 0;
    uint32_t left = 0;  // bytes of the file not yet read into the buffer
    uint16_t have = 0, at = 0;
    char buffer[1024];
    uint16_t last_end = 0;  // how the previous line ended (0x2 CR, 0x4 LF)
};

// Both positions start at 0, which makes the first call fill the buffer. A read error or an empty
// read sets left to 0 and so counts as the end of the file, for this call and all later ones.
bool NextChar(Reader& r, char* c) {
    if (r.at == r.have) {
        if (r.left == 0) return false;
        uint16_t got = 0;
        const uint16_t want = r.left < sizeof r.buffer ? static_cast<uint16_t>(r.left) : 1024;
        if (CoreFileRead(r.file, r.buffer, want, &got) != 0 || got == 0) {
            r.left = 0;
            return false;
        }
        r.left -= got;
        r.have = got;
        r.at = 0;
    }
    *c = r.buffer[r.at++];
    return true;
}

// One line into buffer (kMaxLine + 1 bytes), NUL-terminated; flags: 0x1 end of the file, 0x2
// ended by CR, 0x4 ended by LF, 0x8 the second character of a CR LF or LF CR pair.
uint16_t Read_ModemLine(Reader& r, char* buffer) {
    uint16_t n = 0, flags = 0;
    char c = 0;
    bool any = false;
    // A line longer than 255 characters is returned in pieces: the first comes back with flags 0
    // and the rest is read as the next line.
    while (n < kMaxLine && NextChar(r, &c)) {
        any = true;
        if (c == '\n' || c == '\r') {
            const uint16_t end = c == '\n' ? 0x4 : 0x2;
            // For CR LF, the CR ends the line and the LF that opens the next call is flagged 0x8.
            // Two LFs are two line ends, since only a different character makes a pair. last_end
            // then goes back to 0, so in CR LF CR LF the second CR ends an empty line instead of
            // pairing with the LF before it.
            const bool pair = n == 0 && r.last_end != 0 && r.last_end != end;
            flags = pair ? 0x8 : end;
            r.last_end = pair ? 0 : end;
            break;
        }
        buffer[n++] = c;
    }
    if (flags == 0) r.last_end = 0;
    buffer[n] = '\0';
    // Text after the last line end is still returned as a line; the end of the file is reported
    // only by a call that reads no character at all.
    if (!any) flags = 0x1;
    return flags;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

bool Octal(char c) {
    return c >= '0' && c <= '7';
}

// "\\" a backslash, "\^" a caret, "\ooo" the byte of three octal digits, "^c" the control
// character c AND 0xBF; false for anything else after a backslash or a caret at the end.
bool Unescape(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        const char c = in[i];
        if (c == '\\') {
            if (i + 1 >= in.size()) return false;
            const char next = in[i + 1];
            if (next == '\\' || next == '^') {
                out->push_back(next);
                i += 2;
            } else if (i + 3 < in.size() && Octal(in[i + 1]) && Octal(in[i + 2]) &&
                       Octal(in[i + 3])) {
                // "\015" gives 0 * 64 + 1 * 8 + 5 = 13, a carriage return. Values above "\377"
                // keep only their low 8 bits.
                out->push_back(static_cast<char>((in[i + 1] - '0') * 64 + (in[i + 2] - '0') * 8 +
                                                 (in[i + 3] - '0')));
                i += 4;
            } else {
                return false;
            }
        } else if (c == '^') {
            if (i + 1 >= in.size()) return false;
            // Only bit 0x40 is cleared: "^M" (0x4D) gives 0x0D, but "^m" (0x6D) gives 0x2D, a
            // minus sign, so control characters need the capital letter.
            out->push_back(static_cast<char>(static_cast<uint8_t>(in[i + 1]) & 0xBF));
            i += 2;
        } else {
            out->push_back(c);
            ++i;
        }
    }
    return true;
}

// prefix is the length of a response text that was written with a closing '*', otherwise 0. text2
// is filled only in the Secondary section, where it holds the key.
struct WorkEntry {
    uint32_t speed, carrier;
    uint16_t prefix;
    std::string text1, text2;
};

// size is kept in step with what Finish_Script will write, since it becomes the length of the
// block before a single entry is copied.
struct Work {
    std::vector<WorkEntry> slots[4][kCommandSlots];
    uint32_t size = 0;  // of the compiled object so far
    uint32_t line = 0;
};

uint16_t SlotCount(uint16_t section) {
    switch (section) {
        case kSecCommands:
            return kCommandSlots;
        case kSecResponses:
            return kResponseSlots;
        case kSecAttributes:
            return kAttributeSlots;
        default:
            return 1;
    }
}

// The most entries a slot takes. Apart from slot 9, an attribute may be given once; a second value
// is refused with kErrModemLimit and the first one stays.
uint32_t Limit(uint16_t section, uint16_t slot) {
    switch (section) {
        case kSecCommands:
            return 20;
        case kSecResponses:
            return 300;
        case kSecAttributes:
            return slot == 9 ? 25 : 1;
        default:
            return 100;
    }
}

// The comparison is exact, including upper and lower case. The Secondary section must not come
// here: its keys are free text and it has no table of its own.
int FindKey(uint16_t section, const std::string& key) {
    const uint16_t* ids = section == kSecCommands    ? kCommandKeys
                          : section == kSecResponses ? kResponseKeys
                                                     : kAttributeKeys;
    for (uint16_t slot = 0; slot < SlotCount(section); ++slot)
        if (key == Text(ids[slot])) return slot;
    return -1;
}

uint32_t EntrySize(const WorkEntry& e, bool second) {
    return static_cast<uint32_t>(e.text1.size() + 1 + (second ? e.text2.size() + 1 : 0));
}

// One entry line; 0 or the error status (the caller logs it).
uint16_t Add_ModemEntry(Work& w, uint16_t section, const std::string& raw_key, uint32_t speed,
                        uint32_t carrier, const std::string& raw_value) {
    const std::string value = Trim(raw_value);
    // Values of the Attributes and Secondary sections that are empty add nothing.
    if ((section == kSecAttributes || section == kSecSecondary) && value.empty()) return 0;
    WorkEntry e{speed, carrier, 0, {}, {}};
    if (!Unescape(value, &e.text1)) return kErrModemEscape;
    e.text1 = std::string(e.text1.c_str());  // a NUL byte ends the text
    const std::string key = Trim(raw_key);
    uint16_t slot = 0;
    if (section == kSecSecondary) {
        e.text2 = key;
    } else {
        const int found = FindKey(section, key);
        if (found < 0) return kErrModemKey;
        slot = static_cast<uint16_t>(found);
    }
    // "CONNECT*" is stored as "CONNECT" with prefix 7. A lone "*" leaves an empty text with prefix
    // 0, the same as no star. The test runs after Unescape, so a star written as "\052" counts as
    // well.
    if (section == kSecResponses && !e.text1.empty() && e.text1.back() == '*') {
        e.text1.pop_back();
        e.prefix = static_cast<uint16_t>(e.text1.size());
    }
    if (w.slots[section][slot].size() >= Limit(section, slot)) return kErrModemLimit;
    // The block's 16-bit offsets reach no further than 64 KB: an entry that would cross it is
    // refused like one over its slot's limit.
    const uint32_t grown = (w.size + EntrySize(e, section == kSecSecondary) + 18) & ~3u;
    if (grown > kMaxObject) return kErrModemLimit;
    w.size = grown;
    w.slots[section][slot].push_back(std::move(e));
    return 0;
}

void Put16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}

uint16_t Get16(const uint8_t* b, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, b + at, 2);
    return v;
}

uint32_t SectionBase(uint16_t section) {
    return section == kSecCommands     ? kMfCommands
           : section == kSecResponses  ? kMfResponses
           : section == kSecAttributes ? kMfAttributes
                                       : kMfSecondary;
}

const char* kSectionTitles[4] = {"Commands\n", "Responses\n", "Attributes\n",
                                 "Secondary Command Files\n"};

// The compiled object: header, path, time stamp and the entries of every slot in file order.
std::vector<uint8_t> Finish_Script(const Work& w, const std::string& path, const uint8_t stamp[8]) {
    // The block starts as zeros, and a link that is never written stays 0. That is what marks an
    // empty slot and the end of a chain.
    std::vector<uint8_t> b(w.size, 0);
    std::memcpy(b.data() + kMfTime, stamp, 8);
    std::memcpy(b.data() + kMfPath, path.c_str(), path.size() + 1);
    // Entries start on a multiple of 4 behind the path: a path of 20 characters gives 123, rounded
    // down to 120. Build_Script starts w.size with the same sum, and the two must agree or the
    // copies below run past the block.
    uint32_t at = (static_cast<uint32_t>(path.size()) + 103) & ~3u;
    for (uint16_t section = 0; section < 4; ++section) {
        for (uint16_t slot = 0; slot < SlotCount(section); ++slot) {
            // link is the place where the next entry's offset is to be stored: first the slot's
            // word in the header, then the first word of the entry just written. This chains the
            // entries in file order.
            uint32_t link = SectionBase(section) + 2u * slot;
            for (const WorkEntry& e : w.slots[section][slot]) {
                Put16(b, link, static_cast<uint16_t>(at));
                std::memcpy(b.data() + at + 2, &e.speed, 4);
                std::memcpy(b.data() + at + 6, &e.carrier, 4);
                const bool second = section == kSecSecondary;
                // The offset of the second text counts from the first text, not from the block:
                // with "ATZ" it is 4, past the three letters and the NUL.
                Put16(b, at + 10, second ? static_cast<uint16_t>(e.text1.size() + 1) : 0);
                Put16(b, at + 12, e.prefix);
                std::memcpy(b.data() + at + 14, e.text1.c_str(), e.text1.size() + 1);
                if (second)
                    std::memcpy(b.data() + at + 14 + e.text1.size() + 1, e.text2.c_str(),
                                e.text2.size() + 1);
                link = at;
                // 14 bytes of entry header plus the texts, rounded up to a multiple of 4. "ATZ" at
                // 104 needs 18 bytes, and (104 + 4 + 18) & ~3 = 124 is the next entry.
                // Add_ModemEntry uses the same sum for w.size.
                at = (at + EntrySize(e, second) + 18) & ~3u;
            }
        }
    }
    return b;
}

void Dump_Script(uint16_t index, const std::string& path) {
    Trace("\n Modem Command File %s contents:\n\n", path.c_str());
    for (uint16_t section = 0; section < 4; ++section) {
        Trace("%s", kSectionTitles[section]);
        for (uint16_t slot = 0; slot < SlotCount(section); ++slot) {
            ModemEntry e;
            for (uint16_t n = 0; Get_ModemEntry(index, section, slot, n, &e); ++n)
                Trace("%d:  speed=%ld carrier=%ld Offset2=%d, %s  %s\n", slot,
                      static_cast<long>(e.speed), static_cast<long>(e.carrier),
                      section == kSecSecondary ? static_cast<int>(std::strlen(e.text1) + 1) : 0,
                      e.text1, e.text2);
            Trace("\n");
        }
    }
}

// The time stamp of a file (8 bytes); false when the core cannot read it.
bool Get_FileTime(const std::string& path, uint8_t out[8]) {
    CoreHandle info = 0;
    // On failure out is left untouched, which is why both callers pass a stamp filled with zeros.
    if (CoreFileInfo(path.c_str(), &info) != 0) return false;
    const auto* b = static_cast<const uint8_t*>(CoreHandleLock(info));
    std::memcpy(out, b + CORE_FILE_INFO_TIME, 8);
    CoreHandleUnlock(info);
    CoreHandleFree(info);
    return true;
}

const uint8_t* Block(uint16_t index, uint32_t* size) {
    Sds* sds = Proc().sds;
    // Entry 0 is never used, so an index of 0 stands for no file and gives a null block here, as
    // does an empty table entry.
    if (sds == nullptr || index == 0 || index >= kTableSize) return nullptr;
    const uint32_t h = sds->modem_handles[index];
    if (h == 0) return nullptr;
    const auto* b = static_cast<const uint8_t*>(CoreHandleLock(h));
    CoreHandleUnlock(h);
    *size = CoreHandleSize(h);
    return b != nullptr && *size > kMfPath ? b : nullptr;
}

std::string PathOf(uint16_t index) {
    uint32_t size = 0;
    const uint8_t* b = Block(index, &size);
    if (b == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(b + kMfPath),
                       strnlen(reinterpret_cast<const char*>(b + kMfPath), size - kMfPath));
}

}  // namespace

bool Make_DataPath(const std::string& name, std::string* path) {
    const std::string file = Trim(name);
    // Only a plain file name: no client makes the driver read outside the data directory.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return false;
    char data[1024] = {};
    CoreDataDirectory(data);
    std::string dir = data;
    const std::string sub = dir + "/" + Text(0x1426);
    struct stat st {};
    // The subdirectory is used only if it has a name and exists; otherwise the file is looked for
    // in the data directory itself.
    if (!Text(0x1426).empty() && ::stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dir = sub;
    *path = dir + "/" + file;
    return true;
}

bool Make_ModemPath(const char* name, std::string* path) {
    std::string file = Trim(name != nullptr ? name : "");
    // Everything from a '#' on is dropped, and the second Trim removes the blanks before it:
    // "fast.mdm #2" gives "fast.mdm". A null or blank name, or one that begins with '#', ends up
    // as auto.mdm.
    if (const size_t hash = file.find('#'); hash != std::string::npos) file.resize(hash);
    file = Trim(file);
    return Make_DataPath(file.empty() ? "auto.mdm" : file, path);
}

// Faulty lines and missing sections are logged and set kModemFileErrors on the port, but the
// object is still built from what was understood and the status is 0. Only a file that cannot be
// opened, a full table or a failed allocation gives an error, with *index left at 0. The new entry
// has a use count of 0, so the caller has to count its own use.
uint16_t Build_Script(const std::string& path, uint16_t* index) {
    *index = 0;
    Reader r;
    if (CoreFileOpen(path.c_str(), CORE_FILE_READ, &r.file) != 0) {
        Log("%e %s", static_cast<unsigned>(kCannotOpen), path.c_str());
        return kErrModemOpen;
    }
    CoreFileSize(r.file, &r.left);
    uint8_t stamp[8] = {};
    Get_FileTime(path, stamp);
    Work w;
    w.size = (static_cast<uint32_t>(path.size()) + 103) & ~3u;
    int section = -1;
    char line[kMaxLine + 1];
    bool errors = false;
    for (;;) {
        const uint16_t flags = Read_ModemLine(r, line);
        if ((flags & 0x1) != 0) break;
        // Skipped before the line is counted, so that a CR LF file reports the line numbers an
        // editor shows.
        if ((flags & 0x8) != 0) continue;
        ++w.line;
        const char* p = SkipBlanks(line);
        if (*p == ';') continue;
        if (*p == '[') {
            const char* end = std::strchr(p + 1, ']');
            const std::string name(
                p + 1, end != nullptr ? static_cast<size_t>(end - p - 1) : std::strlen(p + 1));
            // An unknown section name leaves section at -1, and its lines are then ignored without
            // an error until the next known heading. A heading without ']' takes the rest of the
            // line as its name.
            section = -1;
            for (int s = 0; s < 4; ++s)
                if (CoreStrEqual(name.c_str(), Text(kSectionIds[s]).c_str(), CORE_WHOLE, 0) != 0)
                    section = s;
            continue;
        }
        if (section < 0) continue;
        const char* eq = std::strchr(p, '=');
        if (eq == nullptr) continue;
        const std::string head(p, static_cast<size_t>(eq - p));
        // The part before '=' is a key with up to two numbers, speed and carrier:
        // "K,9600,1200=ATZ" gives key K, 9600, 1200 and the value ATZ. Without a comma the whole
        // part is the key and both numbers are 0.
        const size_t comma = head.find(',');
        const std::string key = head.substr(0, comma);
        uint32_t numbers[2] = {0, 0};
        if (comma != std::string::npos) {
            int which = 0;
            for (size_t i = comma + 1; i < head.size() && which < 2; ++i) {
                if (head[i] == ',') {
                    ++which;
                } else if (head[i] >= '0' && head[i] <= '9' && numbers[which] < 100000000u) {
                    // Characters that are not digits are passed over. The test above stops at nine
                    // digits, so the largest result is 99999999 * 10 + 9 = 999999999, which fits
                    // 32 bits; further digits are dropped.
                    numbers[which] = numbers[which] * 10 + static_cast<uint32_t>(head[i] - '0');
                }
            }
        }
        const uint16_t status =
            Add_ModemEntry(w, static_cast<uint16_t>(section), key, numbers[0], numbers[1], eq + 1);
        if (status != 0) {
            Log("%e %e %d", static_cast<unsigned>(status), static_cast<unsigned>(kOnLine),
                static_cast<int>(w.line));
            errors = true;
        }
    }
    CoreFileClose(r.file);
    auto empty = [&](uint16_t s) {
        for (uint16_t slot = 0; slot < SlotCount(s); ++slot)
            if (!w.slots[s][slot].empty()) return false;
        return true;
    };
    const std::pair<uint16_t, uint16_t> missing[] = {{kSecAttributes, kMissingAttributes},
                                                     {kSecCommands, kMissingCommands},
                                                     {kSecResponses, kMissingResponses}};
    // The Secondary section may be absent without a message; the other three must each have at
    // least one entry.
    for (const auto& [s, text] : missing) {
        if (empty(s)) {
            Log("%e %s", static_cast<unsigned>(text), path.c_str());
            errors = true;
        }
    }
    if (errors && Proc().port != nullptr) Proc().port->modem_options |= kModemFileErrors;
    const std::vector<uint8_t> object = Finish_Script(w, path, stamp);
    Sds* sds = Proc().sds;
    uint16_t free_entry = 0;
    for (uint16_t i = 1; i < kTableSize && free_entry == 0; ++i)
        if (sds->modem_handles[i] == 0) free_entry = i;
    if (free_entry == 0) {
        Log("%e", static_cast<unsigned>(kErrModemLimit));
        return kErrModemLimit;
    }
    CoreHandle h = 0;
    const uint16_t made =
        CoreHandleAllocShared(kCompiledType, static_cast<uint32_t>(object.size()), &h);
    if (made != 0) {
        Log("%e", static_cast<unsigned>(made));
        return made;
    }
    std::memcpy(CoreHandleLock(h), object.data(), object.size());
    CoreHandleUnlock(h);
    sds->modem_handles[free_entry] = h;
    sds->modem_refs[free_entry] = 0;
    *index = free_entry;
    if (Settings().show_script != 0) Trace("Built the script for file %s", path.c_str());
    if (Settings().show_script > 1) Dump_Script(free_entry, path);
    return 0;
}

// Makes the named file the port's file number which (0 or 1). Ports that name the same unchanged
// file share one table entry. On an error the port keeps the file it had, because its old entry is
// released only after the new one is found or built.
uint16_t Find_Script(uint16_t which, const char* name) {
    Port* port = Proc().port;
    Sds* sds = Proc().sds;
    if (port == nullptr || sds == nullptr || which > 1) return kErrModemOpen;
    std::string path;
    uint8_t stamp[8] = {};
    CoreFile f = 0;
    if (!Make_ModemPath(name, &path) || CoreFileOpen(path.c_str(), CORE_FILE_READ, &f) != 0) {
        Log("%e %s", static_cast<unsigned>(kCannotOpen), path.empty() ? name : path.c_str());
        return kErrModemOpen;
    }
    Get_FileTime(path, stamp);
    CoreFileClose(f);
    uint16_t current = 0, stale = 0;
    for (uint16_t i = 1; i < kTableSize && current == 0; ++i) {
        uint32_t size = 0;
        const uint8_t* b = Block(i, &size);
        if (b == nullptr || PathOf(i) != path) continue;
        // Path and time stamp must both match. The first entry with the right path but another
        // stamp is remembered as stale, in case it is the port's own.
        if (std::memcmp(b + kMfTime, stamp, 8) == 0)
            current = i;
        else if (stale == 0)
            stale = i;
    }
    const uint16_t own = port->modem_files[which];
    if (current == 0) {
        uint16_t made = 0;
        const uint16_t status = Build_Script(path, &made);
        if (status != 0) return status;
        if (stale != 0 && own == stale) {
            // The file changed under the port's own entry: the new object takes its place.
            CoreHandleFree(sds->modem_handles[stale]);
            // The index and its use count stay as they are, so every other port that holds this
            // entry also gets the new object. The entry taken by Build_Script is emptied again.
            sds->modem_handles[stale] = sds->modem_handles[made];
            sds->modem_handles[made] = 0;
            sds->modem_refs[made] = 0;
            return 0;
        }
        current = made;
    }
    // The new use is counted before the old one is released. If the port already holds this entry,
    // its count goes 1, 2, 1; the other way round it would reach 0 and the block would be freed
    // just before it is used.
    ++sds->modem_refs[current];
    Release_Script(which);
    port->modem_files[which] = current;
    return 0;
}

void Release_Script(uint16_t which) {
    Port* port = Proc().port;
    Sds* sds = Proc().sds;
    if (port == nullptr || sds == nullptr || which > 1) return;
    const uint16_t index = port->modem_files[which];
    // The port's reference is cleared first, so a second release finds 0 and does nothing.
    port->modem_files[which] = 0;
    if (index == 0 || index >= kTableSize) return;
    if (sds->modem_refs[index] > 0) --sds->modem_refs[index];
    if (sds->modem_refs[index] != 0) return;
    // The path is read from the block itself, so this has to come before the block is freed.
    if (Settings().show_script != 0)
        Trace("Releasing the script for file %s", PathOf(index).c_str());
    CoreHandleFree(sds->modem_handles[index]);
    sds->modem_handles[index] = 0;
}

// Finds the n-th entry of a slot, counted from 0, by walking the chain from its start. The texts
// are not copied: text1 and text2 point into the shared block and hold only as long as that block
// does.
bool Get_ModemEntry(uint16_t index, uint16_t section, uint16_t slot, uint16_t n,
                    ModemEntry* entry) {
    uint32_t size = 0;
    const uint8_t* b = Block(index, &size);
    if (b == nullptr || section > kSecSecondary || slot >= SlotCount(section)) return false;
    uint32_t at = Get16(b, SectionBase(section) + 2u * slot);
    for (uint16_t i = 0; at != 0; ++i) {
        // An entry needs its 14 header bytes and at least the NUL of its text inside the block.
        if (at + 15 > size) return false;
        if (i == n) {
            std::memcpy(&entry->speed, b + at + 2, 4);
            std::memcpy(&entry->carrier, b + at + 6, 4);
            entry->prefix = Get16(b, at + 12);
            entry->text1 = reinterpret_cast<const char*>(b + at + 14);
            const uint16_t second = Get16(b, at + 10);
            entry->text2 = second != 0 && at + 14 + second < size
                               ? reinterpret_cast<const char*>(b + at + 14 + second)
                               : "";
            return true;
        }
        const uint16_t next = Get16(b, at);
        if (next != 0 && next <= at) return false;  // chains only go forward
        at = next;
    }
    return false;
}

uint16_t ModemFileIndex(bool use_second) {
    Port* port = Proc().port;
    if (port == nullptr) return 0;
    // Asking for the second file falls back to the first when the port has no second one.
    return use_second && port->modem_files[1] != 0 ? port->modem_files[1] : port->modem_files[0];
}

int Get_ModemText(bool use_second, uint16_t section, uint16_t slot, uint16_t n, char* buffer,
                  uint16_t size) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    static const uint16_t kSections[3] = {kSecCommands, kSecAttributes, kSecSecondary};
    if (section > 2) return 0;
    ModemEntry e;
    // The section numbers taken here are 0 commands, 1 attributes and 2 secondary; responses
    // cannot be reached this way. For section 2, slot 1 is not a real slot but asks for the second
    // text, the key, of the same entry in slot 0.
    const bool second_text = section == 2 && slot == 1;
    if (!Get_ModemEntry(ModemFileIndex(use_second), kSections[section], second_text ? 0 : slot, n,
                        &e))
        return 0;
    // A text longer than the buffer is cut and still terminated. When no entry is found, the
    // caller gets 0 and an empty string.
    std::snprintf(buffer, size, "%s", second_text ? e.text2 : e.text1);
    return 1;
}

}  // namespace xpc
