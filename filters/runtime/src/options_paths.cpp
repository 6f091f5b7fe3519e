// Side files that options steer: the list of dependent files a host asked for ("/RL="), the
// directory side files are written to ("/RF"), and the temporaries a stopped streamed run
// must remove.
#include <cstring>
#include <iterator>
#include <string>

#include "pvx/files.h"
#include "pvx/options.h"

namespace pvx {
namespace {

// Kind words of the dependent-file list, by kind number from 1.
constexpr const char* kKindWords[] = {"ole",         "graphic",    "stylesheet", "text",
                                      "spreadsheet", "formatting", "footnote",   "dependent"};

const char* KindWord(int kind) {
    constexpr int count = static_cast<int>(std::size(kKindWords));
    return kind >= 1 && kind <= count ? kKindWords[kind - 1] : "?";
}

// The position behind the last "\", "/" or ":" of path (0 when it has none).
size_t BaseStart(const std::string& path) {
    size_t sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? 0 : sep + 1;
}

bool EndsInSeparator(const std::string& path) {
    return !path.empty() && std::strchr("\\/:", path.back()) != nullptr;
}

}  // namespace

int AddDependentFile(const char* name, int kind) {
    const RunOptions& o = Options();
    if (!o.dependent_list_name || name == nullptr) return 0;
    FileHandle h = FileOpenMode(o.dependent_list_name->c_str(), 4);
    if (h == kNoFile) return 0;
    // The name with its NUL, the kind word without one, then CR LF.
    std::string entry(name, std::strlen(name) + 1);
    if (kind != 0) entry += KindWord(kind);
    entry += "\r\n";
    FileWrite(h, entry.data(), static_cast<int32_t>(entry.size()));
    FileClose(h);
    return 0;
}

int OutputFilePath(const char* reference, const char* name, std::string& result) {
    const RunOptions& o = Options();
    std::string file = name != nullptr ? name : "";
    if (!o.output_directory_flag) {
        result = file;
        return 0;
    }
    // "/RF=" with an empty directory means the reference's directory, as "/RF" does.
    if (o.output_directory && !o.output_directory->empty()) {
        result = *o.output_directory;
        if (!EndsInSeparator(result)) result += '\\';
    } else {
        std::string ref = reference != nullptr ? reference : "";
        result = ref.substr(0, BaseStart(ref));
    }
    result += file.substr(BaseStart(file));
    return 0;
}

int RecordTempFile(const char* name) {
    if (name != nullptr) Options().temp_files.emplace_back(name);
    return 0;
}

}  // namespace pvx
