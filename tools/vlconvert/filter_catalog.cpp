/*
 * Loads the filter libraries of a directory and answers which one serves a file name or bears a
 * given name. The FilterCatalog constructor does the loading: a file with the right exports
 * becomes a Filter, which then describes itself through its information export. The lookups
 * afterwards read only that stored description, and extensions meet in lower case without the dot
 * on both sides. Each Filter owns its module and the catalog owns the Filters, so a pointer from a
 * lookup must not outlive the catalog.
 */
#include "filter_catalog.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <set>

#include "family_extensions.h"

namespace vlconvert {
namespace {

// Room for every answer of the information queries; a filter whose longest variant string
// would not fit is asked for none of them.
constexpr size_t kInfoBuffer = 4096;
constexpr int32_t kMaxVariants = 20;  // the string table's limit
constexpr int32_t kMaxWarningReasons = 64;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsFilterFileName(const std::string& name) {
    // More than six characters means that something stands between "PVX" and ".so".
    return name.size() > 6 && name.compare(0, 3, "PVX") == 0 &&
           name.compare(name.size() - 3, 3, ".so") == 0;
}

// One character that is neither letter nor digit rejects the whole string: ".DOC" gives "doc",
// "*.doc" gives nothing.
std::string NormalExtension(std::string e) {
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    for (char c : e) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return {};
    }
    return Lower(e);
}

}  // namespace

std::string ProgramDirectory() {
    std::array<char, PATH_MAX> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    // readlink writes no terminating zero, so the length comes from its result.
    std::string self(buffer.data(), static_cast<size_t>(n));
    auto slash = self.rfind('/');
    // The slash is kept because the catalog appends file names directly to the directory.
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

std::string ExtensionOf(const std::string& file_name) {
    auto slash = file_name.rfind('/');
    auto dot = file_name.rfind('.');
    // In "a.b/file" the last dot belongs to a directory, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // A leading dot names a hidden file, not an extension.
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};
    return Lower(file_name.substr(dot + 1));
}

Filter::Filter(std::string name, std::string path, plat::ModuleHandle module, Direction direction,
               RunExport run, InfoExport info)
    : name_(std::move(name)),
      path_(std::move(path)),
      module_(module),
      direction_(direction),
      run_(run),
      info_(info) {}

Filter::~Filter() {
    // run_ and info_ point into this module, so neither may be called after this.
    plat::FreeLibrary(module_);
}

std::string Filter::InfoText(int32_t type, intptr_t argument) const {
    std::array<char, kInfoBuffer> buffer{};
    int32_t n = info_(type, argument, buffer.data());
    if (n <= 0) return {};
    // The result of info_ only tells that there is an answer; the length is found from the
    // terminating zero, within the buffer.
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size() - 1));
}

// To be called once, straight after construction: variants_ and extensions_ are appended to, so a
// second call would double them.
void Filter::Describe() {
    converts_ = info_(PVX_INFO_CONVERTS, 0, nullptr) != 0;
    const int32_t count = std::clamp(info_(1, 0, nullptr), 0, kMaxVariants);
    const int32_t longest = info_(2, 0, nullptr);
    if (longest >= 0 && static_cast<size_t>(longest) < kInfoBuffer - 1) {
        for (int32_t i = 0; i < count; ++i)
            variants_.push_back(Variant{InfoText(3, i), InfoText(4, i)});
    }
    family_ = InfoText(6, 0);
    std::set<std::string> seen;
    auto add = [&](const std::string& e) {
        std::string normal = NormalExtension(e);
        if (!normal.empty() && seen.insert(normal).second) extensions_.push_back(normal);
    };
    // Index 0 is asked for even when the filter reports no variants, so its extension is still
    // found.
    for (int32_t i = 0; i < std::max(count, 1); ++i)
        add(InfoText(9, i));
    for (const std::string& e : ExtraExtensions(family_))
        add(e);
}

std::string Filter::Title() const {
    if (!family_.empty()) return family_;
    if (!variants_.empty() && !variants_.front().name.empty()) return variants_.front().name;
    return name_;
}

// The argument is compared as it stands, so it must already be in the form ExtensionOf returns.
bool Filter::HasExtension(const std::string& lower_extension) const {
    return std::find(extensions_.begin(), extensions_.end(), lower_extension) != extensions_.end();
}

int32_t Filter::Run(const char* first, const char* second, const char* format,
                    const char* const* options, PvxProgressFn progress) const {
    return run_(first, second, format, options, progress);
}

std::vector<Filter::WarningReason> Filter::LastWarnings() const {
    std::vector<WarningReason> reasons;
    for (int32_t i = 0; i < kMaxWarningReasons; ++i) {
        std::array<char, PVX_INFO_TEXT_SIZE> buffer{};
        int32_t n = info_(PVX_INFO_WARNING_TEXT, i, buffer.data());
        // The first index without a text ends the list; kMaxWarningReasons bounds the loop for a
        // filter that keeps answering.
        if (n <= 0) break;
        WarningReason reason;
        reason.text.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size() - 1));
        reason.at = info_(PVX_INFO_WARNING_AT, i, nullptr);
        reasons.push_back(std::move(reason));
    }
    return reasons;
}

bool Filter::KnowsOption(const std::string& option) const {
    // The query takes a writable buffer, so the option goes in as a terminated copy.
    std::vector<char> text(option.begin(), option.end());
    text.push_back('\0');
    return info_(PVX_INFO_OPTION_KNOWN, 0, text.data()) == 1;
}

FilterCatalog::FilterCatalog(const std::string& directory) : directory_(directory) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (IsFilterFileName(e->d_name)) names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order. Sorting makes the choice between equal filters in ForFile and
    // Named repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const std::string path = directory + file;
        const std::string name = file.substr(0, file.size() - 3);
        plat::ModuleHandle module = plat::LoadLibrary(path.c_str());
        if (module == nullptr) {
            const char* why = ::dlerror();
            // dlerror may return null, which must not be added to a string.
            unusable_.push_back(name + ": " + (why != nullptr ? why : "cannot be loaded"));
            continue;
        }
        auto info = reinterpret_cast<InfoExport>(plat::GetProcAddress(module, "PLXGetInfo"));
        auto from = reinterpret_cast<RunExport>(plat::GetProcAddress(module, "PLXfrom"));
        auto to = reinterpret_cast<RunExport>(plat::GetProcAddress(module, "PLXto"));
        // A filter has the run export of exactly one direction.
        if (info == nullptr || (from == nullptr) == (to == nullptr)) {
            // No Filter owns the module yet, so it is released by hand.
            plat::FreeLibrary(module);
            unusable_.push_back(name + ": not a conversion filter");
            continue;
        }
        auto filter = std::make_unique<Filter>(name, path, module,
                                               from != nullptr ? Direction::From : Direction::To,
                                               from != nullptr ? from : to, info);
        // Must come before the filter is looked up, since ForFile relies on the extensions and
        // converts() set here.
        filter->Describe();
        filters_.push_back(std::move(filter));
    }
}

const Filter* FilterCatalog::ForFile(Direction direction, const std::string& file_name) const {
    const std::string extension = ExtensionOf(file_name);
    if (extension.empty()) return nullptr;
    const Filter* found = nullptr;
    for (const auto& f : filters_) {
        if (f->direction() != direction || !f->HasExtension(extension)) continue;
        // The first match stays unless it does not convert and a later one does. With matches A
        // (not converting), B and C (both converting) in name order, B is returned.
        if (found == nullptr || (f->converts() && !found->converts())) found = f.get();
    }
    return found;
}

const Filter* FilterCatalog::Named(const std::string& name) const {
    std::string wanted = Lower(name);
    // Both sides are compared in lower case, so ".SO" is cut off as well.
    if (wanted.size() > 3 && wanted.compare(wanted.size() - 3, 3, ".so") == 0)
        wanted.resize(wanted.size() - 3);
    for (const auto& f : filters_) {
        if (Lower(f->name()) == wanted) return f.get();
    }
    return nullptr;
}

std::vector<std::string> FilterCatalog::Extensions(Direction direction) const {
    // The set both sorts the extensions and drops those that several filters share.
    std::set<std::string> all;
    for (const auto& f : filters_) {
        if (f->direction() == direction) all.insert(f->extensions().begin(), f->extensions().end());
    }
    return {all.begin(), all.end()};
}

}  // namespace vlconvert
