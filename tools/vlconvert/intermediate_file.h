// The private intermediate file between the two halves of a conversion.
//
// It is an unnamed file (O_TMPFILE) in the temporary directory, which the filters reach by
// the path of our open descriptor, "/proc/<pid>/fd/<n>": it has no name to leave behind,
// whatever ends the process. Where the file system cannot make unnamed files, it is a file
// in a private directory made for it, removed when the object dies and, as far as a signal
// handler can, when a second stop signal ends the process.
#pragma once

#include <string>

namespace vlconvert {

class IntermediateFile {
  public:
    IntermediateFile() = default;
    ~IntermediateFile();
    IntermediateFile(const IntermediateFile&) = delete;
    IntermediateFile& operator=(const IntermediateFile&) = delete;

    // Makes the file in directory. False (errno kept) when neither way works.
    bool Create(const std::string& directory);

    // The path both filters are given.
    const std::string& path() const { return path_; }
    // True when the file has a name in a private directory.
    bool named() const { return !private_dir_.empty(); }

  private:
    bool CreateUnnamed(const std::string& directory);
    bool CreateInPrivateDirectory(const std::string& directory);
    void RemovePrivateDirectory();

    int fd_ = -1;
    std::string path_;
    std::string private_dir_;
};

}  // namespace vlconvert
