/*
 * Turns a file name given by the document into the one for the stream: names that could point
 * elsewhere are cut to their last part, the others are looked for beside the source file.
 */
#include "reader/document_names.h"

#include "pvx/files.h"

namespace pvx::rtf {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool StaysInside(const std::string& name) {
    if (name.empty() || IsSeparator(name[0]) || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        // The extra pass at i == size ends the last part, so "a/.." is refused while "a..b"
        // passes.
        if (i < name.size() && !IsSeparator(name[i])) continue;
        if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
        start = i + 1;
    }
    return true;
}

std::string BaseName(const std::string& name) {
    size_t cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

std::string NameForStream(const RtfReader& r, const std::string& name) {
    if (!StaysInside(name)) return BaseName(name);
    size_t cut = r.source_path.find_last_of("/\\");
    if (cut == std::string::npos) return name;
    std::string path = r.source_path.substr(0, cut + 1) + name;
    return FileMissing(path.c_str()) == 0 ? path : name;
}

}  // namespace pvx::rtf
