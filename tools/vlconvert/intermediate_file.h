// The private intermediate file between the two halves of a conversion.
//
// It lives in a private directory (mode 0700) made for this conversion in the temporary
// directory, so the runs' own temporaries beside it (byte-queue spill files, pictures) land
// there too. A small janitor process, started with the directory, removes it once this
// process has gone, however it ended: a normal end, a stop, a crash or SIGKILL. It waits on a
// pipe whose other end only this process holds; the pipe closing is its signal.
#pragma once

#include <sys/types.h>
#include <string>

namespace vlconvert {

class IntermediateFile {
  public:
    IntermediateFile() = default;
    ~IntermediateFile();
    IntermediateFile(const IntermediateFile&) = delete;
    IntermediateFile& operator=(const IntermediateFile&) = delete;

    // Makes the private directory in directory and starts its janitor. False (errno kept)
    // when the directory cannot be made.
    bool Create(const std::string& directory);

    // The path both filters are given.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string private_dir_;
    int janitor_pipe_ = -1;  // our end; the janitor's read sees its end when we are gone
    pid_t janitor_ = -1;
};

}  // namespace vlconvert
