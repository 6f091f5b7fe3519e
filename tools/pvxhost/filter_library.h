// A filter library loaded the way the product loads one: by path, or by name from the
// directory this program lives in.
#pragma once

#include <string>

#include "platform/modules.h"

namespace pvxhost {

class FilterLibrary {
  public:
    // A name without a directory ("PVX19F", "PVX19F.DLL") is looked for beside this program.
    explicit FilterLibrary(const std::string& name_or_path);
    ~FilterLibrary();
    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // The export, cast to its type; null when the library does not have it.
    template <typename Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(plat::GetProcAddress(module_, name));
    }

  private:
    std::string path_;
    std::string error_;
    plat::ModuleHandle module_ = nullptr;
};

}  // namespace pvxhost
