// Whether a file is still the one it was: its device, inode, size and modification time.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace vlconvert {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileIdentity Of(const std::string& path);
    // Both name the same existing file, not written since.
    bool SameAs(const FileIdentity& other) const;
};

}  // namespace vlconvert
