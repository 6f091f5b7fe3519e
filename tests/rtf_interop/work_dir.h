// The directory a test of this suite works in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "test_files.h"

namespace interop {

// A fresh directory that goes with the test, or, when VORLIN_INTEROP_DIR names one, a
// directory of that name kept afterwards for a look at the files (sources, intermediate
// streams, our documents, what LibreOffice read).
class WorkDir {
  public:
    explicit WorkDir(const std::string& test) {
        if (const char* keep = std::getenv("VORLIN_INTEROP_DIR"); keep != nullptr && *keep) {
            path_ = std::string(keep) + "/" + test;
            std::filesystem::create_directories(path_);
        } else {
            temp_.emplace();
            path_ = temp_->path();
        }
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::optional<testfiles::TempDir> temp_;
    std::string path_;
};

// Whether a run ended well: done, or done with a warning.
inline bool Succeeded(int status) {
    return status == 0 || status == 5 || status == 12;
}

}  // namespace interop
