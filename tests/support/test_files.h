// Scratch directories and whole-file reads and writes for tests.
#pragma once

#include <string>
#include <vector>

namespace testfiles {

// A fresh directory for one test, removed with everything in it when the object dies.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> List() const;

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// A file of /proc/PID (such as "stat" or "cmdline"); empty when it cannot be read. A process
// that ends while its file is read fails the read with ESRCH, which std::ifstream turns into
// an exception, so this reads with plain reads.
std::string ProcFile(int pid, const char* name);
// Whether process pid runs (exists and is no zombie waiting to be reaped).
bool ProcessAlive(int pid);

}  // namespace testfiles
