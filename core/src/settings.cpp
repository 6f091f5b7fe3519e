/*
 * Answers lookups of named settings from an in-memory copy of the ini file. A lookup goes through
 * Setting, which holds g_mutex while Current compares the file's present state number with that of
 * the stored snapshot and parses the file again if they differ. ParseSettings only splits the text
 * and passes each pair to a callback, which here fills the snapshot's map. Setting returns a copy,
 * so nothing refers to the snapshot once the lock is released. The exported functions turn a
 * missing setting into empty text, 0 or a status.
 */
#include "settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "environment.h"
#include "text_util.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

struct Snapshot {
    uint32_t seq = 0;
    // Set even when the file could not be opened, so a missing file counts as an empty set of
    // settings until its state number changes.
    bool read = false;
    std::map<std::string, std::string> values;  // lower-case names
};

std::mutex g_mutex;
Snapshot g_snapshot;

// A number standing for the file's state: it moves whenever the file is changed or replaced.
uint32_t FileSeq(const std::string& path) {
    struct stat st {};
    // The value 1 is kept for a file whose state cannot be read; the last line moves hashes of 0
    // and 1 to 2 and 3 so that they cannot be mistaken for it.
    if (::stat(path.c_str(), &st) != 0) return 1;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    // The inode shows a file swapped in by a rename even when size and modification time are the
    // same.
    mix(static_cast<uint64_t>(st.st_ino));
    mix(static_cast<uint64_t>(st.st_size));
    mix(static_cast<uint64_t>(st.st_mtim.tv_sec));
    mix(static_cast<uint64_t>(st.st_mtim.tv_nsec));
    mix(static_cast<uint64_t>(st.st_ctim.tv_nsec));
    uint32_t seq = static_cast<uint32_t>(h ^ (h >> 32));
    return seq <= 1 ? seq + 2 : seq;
}

void AddTo(void* context, const std::string& name, const std::string& value) {
    auto* values = static_cast<std::map<std::string, std::string>*>(context);
    values->emplace(ToLower(name), value);  // the first of a name wins
}

// The caller must hold g_mutex, and for as long as it uses the result: a later call may replace
// the contents behind the reference.
const Snapshot& Current() {
    const std::string& path = Env().ini_path;
    // Taken before the file is read, so a change during the read gives a different number next
    // time and the file is read again.
    uint32_t seq = FileSeq(path);
    if (g_snapshot.read && g_snapshot.seq == seq) return g_snapshot;
    Snapshot s;
    s.seq = seq;
    s.read = true;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        ParseSettings(text.str(), AddTo, &s.values);
    }
    g_snapshot = std::move(s);
    return g_snapshot;
}

}  // namespace

void ParseSettings(const std::string& text,
                   void (*add)(void* context, const std::string& name, const std::string& value),
                   void* context) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string t = Trim(line);
        // Section headers are skipped like comments, so a name means the same in whatever section
        // it stands.
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') continue;
        // Only the first '=' divides, so "A=b=c" gives A the value "b=c". "A=" gives an empty
        // value, which Setting reports as present.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string name = Trim(t.substr(0, eq));
        if (name.empty()) continue;
        add(context, name, Trim(t.substr(eq + 1)));
    }
}

std::optional<std::string> Setting(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Snapshot& s = Current();
    auto it = s.values.find(ToLower(name));
    if (it == s.values.end()) return std::nullopt;
    return it->second;
}

long long SettingNumber(const std::string& name) {
    std::optional<std::string> v = Setting(name);
    if (!v || v->empty()) return 0;
    char* end = nullptr;
    // Base 0 takes "0x10" as 16 but also "010" as octal 8. Text after the digits is ignored, so
    // "12 MB" gives 12, and a number out of range becomes the nearest limit of long long.
    long long n = std::strtoll(v->c_str(), &end, 0);
    return end == v->c_str() ? 0 : n;
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API int CoreIniText(const char* name, char* buffer, uint16_t maximum) {
    if (name == nullptr) return 0;
    std::optional<std::string> v = Setting(name);
    // maximum leaves out the terminator, so the buffer needs maximum + 1 bytes. Widening first
    // keeps 65535 + 1 from wrapping to 0.
    if (buffer != nullptr) CopyCut(buffer, size_t{maximum} + 1, v ? *v : std::string());
    return v.has_value() ? 1 : 0;
}

VLCORE_API int32_t CoreIniNumber(const char* name) {
    if (name == nullptr) return 0;
    long long n = SettingNumber(name);
    // Larger numbers are held at the limits; a plain cast would turn 4294967296 into 0.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

// Checks the file itself, so a caller can compare two results to learn whether settings it has
// kept are out of date.
VLCORE_API uint32_t CoreSettingsSeq(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Current().seq;
}

VLCORE_API CoreStatus CoreServerName(char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::optional<std::string> v = Setting("ServerName");
    // The buffer must hold 257 bytes. It is written on failure too, and is then empty.
    CopyCut(buffer, 257, v ? *v : std::string());
    return (v && !v->empty()) ? CORE_NOERROR : CORE_ERR_NO_SERVER_NAME;
}

VLCORE_API CoreStatus CoreServerConfigFlags(uint32_t* flags) {
    if (flags == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *flags = static_cast<uint32_t>(SettingNumber("ServerConfigFlags"));
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreDataDirectory(char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    CopyCut(buffer, 257, Env().data_dir);
    return CORE_NOERROR;
}
