// The filters this program can use: every PVX*.so in its own directory, described by the
// filters' own information queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "pvx/abi.h"

namespace vlconvert {

enum class Direction { From, To };

struct Variant {
    std::string name;  // the display name, as -f names it
    std::string code;  // the version code
};

// PLXfrom and PLXto share one signature.
using RunExport = decltype(&PLXfrom);
using InfoExport = decltype(&PLXGetInfo);

class Filter {
  public:
    Filter(std::string name, std::string path, plat::ModuleHandle module, Direction direction,
           RunExport run, InfoExport info);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    const std::string& name() const { return name_; }  // "PVX19F"
    const std::string& path() const { return path_; }
    Direction direction() const { return direction_; }
    const std::vector<Variant>& variants() const { return variants_; }
    const std::string& family() const { return family_; }  // may be empty
    // Lower case, without the dot, each once.
    const std::vector<std::string>& extensions() const { return extensions_; }
    // False when the filter's format side is not built and every conversion gives 16.
    bool converts() const { return converts_; }

    // The family name, else the first variant's display name, else the filter's name.
    std::string Title() const;
    bool HasExtension(const std::string& lower_extension) const;

    int32_t Run(const char* first, const char* second, const char* format,
                const char* const* options, PvxProgressFn progress) const;
    // The reasons the last run gave for its warnings, with the input position where each was
    // first met (-1 when unknown).
    struct WarningReason {
        std::string text;
        long long at = -1;
    };
    std::vector<WarningReason> LastWarnings() const;
    bool KnowsOption(const std::string& option) const;

    // Reads the variants, family, extensions and whether the format side is built.
    void Describe();

  private:
    std::string InfoText(int32_t type, intptr_t argument) const;

    std::string name_;
    std::string path_;
    plat::ModuleHandle module_;
    Direction direction_;
    RunExport run_;
    InfoExport info_;
    std::vector<Variant> variants_;
    std::string family_;
    std::vector<std::string> extensions_;
    bool converts_ = true;
};

class FilterCatalog {
  public:
    // Loads every PVX*.so of the directory, in name order. A file that cannot be loaded or
    // lacks the exports of either direction is listed in unusable() instead.
    explicit FilterCatalog(const std::string& directory);

    const std::string& directory() const { return directory_; }
    const std::vector<std::unique_ptr<Filter>>& filters() const { return filters_; }
    const std::vector<std::string>& unusable() const { return unusable_; }

    // The filter of the direction for a file name's extension: one whose format side is
    // built before one whose is not, then the first by name. Null when none serves it.
    const Filter* ForFile(Direction direction, const std::string& file_name) const;
    // By name, in any case, with or without ".so" ("pvx19f", "PVX19F.so"). Null when absent.
    const Filter* Named(const std::string& name) const;
    // Every extension of the direction, sorted, each once.
    std::vector<std::string> Extensions(Direction direction) const;

  private:
    std::string directory_;
    std::vector<std::unique_ptr<Filter>> filters_;
    std::vector<std::string> unusable_;
};

// The directory this program was started from, ending with "/".
std::string ProgramDirectory();

// The extension of a file name in lower case, without the dot; empty when it has none.
std::string ExtensionOf(const std::string& file_name);

}  // namespace vlconvert
