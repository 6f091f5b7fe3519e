/*
 * Turns a name found in a document into a path that may be read: first a check on the name's text,
 * then, unless the host serves the files, a check on the paths the platform resolves. The lookups
 * work from g_run.document_path, so it has to be set before them. Files made to outlive the run
 * are entered in the file layer's table of created files and marked there to stay if the run
 * succeeds.
 */
#include "document_files.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "files_internal.h"
#include "host_files.h"
#include "run_state.h"

namespace pvx::detail {
namespace {

bool IsNameSeparator(char c) {
    return c == '/' || c == '\\';
}

std::optional<std::string> RealPath(const std::string& path) {
    // An empty path stands for the current directory, which is what DocumentDirectory means when
    // the document's path has no separator. realpath allocates the result here, so it is freed
    // below.
    char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string result = real;
    std::free(real);
    return result;
}

// The name as a path inside the document's directory, when it stays there lexically.
std::optional<std::string> InsideDocumentDirectory(const std::string& name) {
    if (name.empty() || IsNameSeparator(name[0]) || name.find(':') != std::string::npos) {
        return std::nullopt;  // absolute, or on a drive
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the end so the last part is closed like the others: "a\b/./c.png" gives
    // a, b and c.png, joined as "a/b/c.png".
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsNameSeparator(name[i])) continue;
        std::string part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return std::nullopt;
    std::string path = DocumentDirectory();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        path += parts[i];
    }
    return path;
}

// Whether an existing file is really inside the document's directory: a link inside it may
// point anywhere. Files the host serves are the host's to place.
bool ResolvesInside(const std::string& path) {
    if (HostHas(kIfsExists) || HostHas(kIfsOpen)) return true;
    auto directory = RealPath(DocumentDirectory());
    auto file = RealPath(path);
    if (!directory || !file) return false;
    // The closing slash keeps "/docs/ab/x" from matching the directory "/docs/a"; the root already
    // ends in one.
    std::string prefix = *directory == "/" ? "/" : *directory + "/";
    return file->compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> Readable(const std::string& name) {
    auto path = InsideDocumentDirectory(name);
    if (!path || FileMissing(path->c_str()) != 0 || !ResolvesInside(*path)) return std::nullopt;
    return path;
}

}  // namespace

std::string DocumentDirectory() {
    const std::string& document = g_run.document_path;
    size_t cut = document.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : document.substr(0, cut + 1);
}

std::string BaseName(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::optional<std::string> FindDocumentNamedFile(const char* name) {
    if (name == nullptr) return std::nullopt;
    if (auto path = Readable(name)) return path;
    // Second try: "C:\pics\logo.bmp" is refused for its colon, then "logo.bmp" is looked for
    // beside the document.
    return Readable(BaseName(name));
}

FileHandle CreateKeptFile(const char* name) {
    if (name == nullptr) return kNoFile;
    // A host serving the files places them itself; tag 1 tells it the file is no temporary.
    if (HostHas(kIfsOpen)) return FileOpenTracked(name, 2, 1);
    FileHandle handle = FileOpenTracked(name, 2, kTagTemporary);  // the exclusive create
    // Has to follow the open, because the mark is set on the table entry the open made.
    if (handle != kNoFile) KeepIfRunSucceeds(name);
    return handle;
}

void KeepPastRun(const std::string& name) {
    KeepIfRunSucceeds(name.c_str());
}

}  // namespace pvx::detail

namespace pvx {

bool DocumentNamedFileExists(const char* name) {
    return detail::FindDocumentNamedFile(name).has_value();
}

std::string FindDocumentFile(const char* name) {
    std::optional<std::string> found = detail::FindDocumentNamedFile(name);
    return found ? *found : std::string();
}

std::string FindFileBesideDocument(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos) {
        return "";
    }
    std::string directory = detail::DocumentDirectory() + folder;
    if (!folder.empty() && directory.back() != '/') directory += '/';
    std::string path = directory + name;
    if (FileMissing(path.c_str()) != 0) return "";
    if (detail::HostHas(detail::kIfsExists) || detail::HostHas(detail::kIfsOpen)) return path;
    // The file must resolve below this folder, so a link to a file elsewhere in the document's
    // directory gives an empty result.
    auto real_directory = detail::RealPath(directory);
    auto real_file = detail::RealPath(path);
    if (!real_directory || !real_file) return "";
    std::string prefix = *real_directory == "/" ? "/" : *real_directory + "/";
    return real_file->compare(0, prefix.size(), prefix) == 0 ? path : "";
}

}  // namespace pvx
