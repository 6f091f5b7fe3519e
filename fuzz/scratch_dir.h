// The scratch directory of one fuzzing process: made on first use under $TMPDIR (or /tmp)
// and removed with what the runs left in it when the process exits, so that the many
// processes of a forking session leave nothing behind. A TMPDIR on a memory file system
// (/dev/shm) spares the runs their disk writes.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzscratch {

inline std::string& Made() {
    static std::string dir;
    return dir;
}

// The runs leave only plain files (documents, intermediate files, spills, exception lists).
inline void Remove() {
    const std::string& dir = Made();
    if (dir.empty()) return;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
        }
        ::closedir(listing);
    }
    ::rmdir(dir.c_str());
}

// `prefix` names the target, e.g. "vorlin-rtfr-fuzz".
inline const std::string& Dir(const char* prefix) {
    std::string& dir = Made();
    if (!dir.empty()) return dir;
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    dir = pattern;
    std::atexit(Remove);
    return dir;
}

}  // namespace fuzzscratch
