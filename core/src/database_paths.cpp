/*
 * Turns database names from callers into normalized names relative to the data directory, and
 * those names into file paths. CheckedDbName works on the text alone; DbFilePath then asks the
 * file system where links lead, and expects a name that has already been checked. An empty string
 * means refusal throughout, so callers must test for it.
 */
#include "database_paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "environment.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// The slash test keeps "/data2/x" from passing as inside "/data". The directory itself doesn't
// count as inside.
bool Inside(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

}  // namespace

// "mail\.\a.vdb" becomes "mail/a.vdb", so different spellings of one path give one name.
std::string CheckedDbName(const std::string& raw) {
    std::string name = raw;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name.size() > 255 || name[0] == '/') return {};
    // A NUL would end the path early in the C calls that receive it later.
    if (name.find('\0') != std::string::npos) return {};
    std::string normal;
    for (const std::string& part : SplitTrim(name, '/')) {
        // Refused even where it would stay inside, as in "a/../b".
        if (part == "..") return {};
        if (part == ".") continue;
        if (!normal.empty()) normal += '/';
        normal += part;
    }
    return normal;
}

std::string DbFilePath(const std::string& checked) {
    if (checked.empty()) return {};
    const std::string& data = Env().data_dir;
    std::string path = data + "/" + checked;
    // Whatever links lie on the way, the file must stay inside the data directory.
    char resolved[PATH_MAX];
    // data_dir is compared with a resolved path, so it must itself be absolute and free of links.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return Inside(resolved, data) ? path : std::string();
    }
    // Not there (yet): its directory must be inside.
    std::string dir = path.substr(0, path.rfind('/'));
    if (dir == data) return path;
    if (::realpath(dir.c_str(), resolved) == nullptr) return path;
    return Inside(resolved, data) || data == resolved ? path : std::string();
}

std::string RelativeToData(const std::string& path) {
    const std::string& data = Env().data_dir;
    if (!Inside(path, data)) return {};
    return CheckedDbName(path.substr(data.size() + 1));
}

std::string DisplayPath(const std::string& path) {
    std::string relative = RelativeToData(path);
    return relative.empty() ? path : relative;
}

}  // namespace vlcore

using namespace vlcore;

// Returns 1 for null, absolute or refused names, 0 for usable ones.
VLCORE_API int CorePathOutsideData(const char* path) {
    if (path == nullptr) return 1;
    std::string p(path, BoundedLength(path, 4096));
    if (!p.empty() && p[0] == '/') return 1;  // absolute: to be made relative first
    return CheckedDbName(p).empty() ? 1 : 0;
}

// Rewrites path in place, so its buffer must have room for 257 bytes.
VLCORE_API CoreStatus CorePathMakeRelative(char* path, uint16_t flags) {
    (void)flags;
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string p(path, BoundedLength(path, 256));
    std::string relative = (!p.empty() && p[0] == '/') ? RelativeToData(p) : CheckedDbName(p);
    if (relative.empty()) return CORE_ERR_NO_SUCH_DB;
    CopyCut(path, 257, relative);
    return CORE_NOERROR;
}

// Returns a pointer into path, not a copy: for "mail/a.vdb" it points at "a.vdb" and the offset is
// 5. The 0xFFFF bound keeps the offset within 16 bits.
VLCORE_API const char* CorePathFileName(const char* path, uint16_t* offset) {
    if (path == nullptr) return nullptr;
    size_t n = BoundedLength(path, 0xFFFF);
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':') start = i + 1;
    if (offset != nullptr) *offset = static_cast<uint16_t>(start);
    return path + start;
}
