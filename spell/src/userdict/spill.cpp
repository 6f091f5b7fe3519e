/*
 * Parks a memory block in a file inside a newly made private directory and later reads it back.
 * SpillOut hands out the path, and either SpillBack or SpillDiscard must follow to remove both
 * file and directory.
 */
#include "userdict/spill.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace spell::user {
namespace {

std::string DirectoryOf(const char* path) {
    std::string p(path);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace

bool SpillOut(const char* directory, const void* data, size_t size, char* path, size_t room) {
    // An empty path stands for no file, and SpillDiscard then does nothing.
    path[0] = 0;
    std::string parent = directory != nullptr ? directory : "";
    if (parent.empty()) parent = plat::TempDirectory();
    if (parent.back() != '/') parent += '/';
    // A private directory of our own, so the spill file is never a file someone else made.
    std::string dir = plat::MakePrivateDirectory(parent, "vlspell-");
    if (dir.empty()) return false;
    for (int n = 1; n <= 20; ++n) {
        std::string name = dir + "/IP" + std::to_string(n) + ".TMP";
        if (name.size() + 1 > room) break;
        int32_t file = plat::lcreat(name.c_str(), plat::CreateKind::Exclusive);
        // A name that cannot be created leads to the next number, up to IP20.TMP; a failed write
        // or close ends the attempts.
        if (file < 0) continue;
        bool written = size == 0 || plat::lwrite(file, data, static_cast<int32_t>(size)) ==
                                        static_cast<int32_t>(size);
        bool closed = plat::lclose(file) == 0;
        if (written && closed) {
            std::memcpy(path, name.c_str(), name.size() + 1);
            return true;
        }
        // The file must go first, because a directory is removed only when empty.
        plat::DeleteFile(name.c_str());
        break;
    }
    plat::RemoveDirectory(dir);
    return false;
}

bool SpillBack(const char* path, void* data, size_t size) {
    int32_t file = plat::lopen_readwrite(path, true);
    bool ok = file >= 0 && (size == 0 || plat::lread(file, data, static_cast<int32_t>(size)) ==
                                             static_cast<int32_t>(size));
    if (file >= 0) plat::lclose(file);
    // The file is removed even when reading failed, so a caller gets one attempt.
    SpillDiscard(path);
    return ok;
}

void SpillDiscard(const char* path) {
    if (path == nullptr || path[0] == 0) return;
    plat::DeleteFile(path);
    plat::RemoveDirectory(DirectoryOf(path));
}

}  // namespace spell::user
