/*
 * Takes snapshots of a path's stat data and compares two of them, to tell whether a file was
 * replaced or rewritten in between.
 */
#include "file_identity.h"

#include <sys/stat.h>

namespace vlconvert {

FileIdentity FileIdentity::Of(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

bool FileIdentity::SameAs(const FileIdentity& other) const {
    // Two snapshots of an absent file are not the same.
    return exists && other.exists && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

}  // namespace vlconvert
