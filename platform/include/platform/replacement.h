// Output that replaces a file only once it is complete.
//
// A conversion that writes straight into its target destroys the user's old file the moment it
// starts: a full disk, a size limit, a stop or a crash then leaves a fragment or nothing. A
// replacement is written aside instead, in a file of its own in the target's directory (same
// device, so the final rename is atomic), and renamed over the target only when the writer
// commits it. Until then the old file keeps every byte; abandoning the replacement, or the
// process dying, leaves it as it was.
//
// Where the system allows, the file aside has no name at all (O_TMPFILE) until the commit, so
// even a killed process leaves nothing behind; elsewhere it is a private file created
// exclusively, never through a link, and removed when abandoned.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace plat {

struct Replacement {
    std::string target;     // the path the commit renames over (symbolic links resolved)
    std::string temp_name;  // the named file aside; empty while it is unnamed
    int fd = -1;            // kept open until the commit or abandonment
    bool target_existed = false;
    mode_t mode = 0;  // the old file's permissions, applied at the commit
    uid_t uid = 0;
    gid_t gid = 0;
};

enum class ReplaceStart {
    Started,  // writes go aside until CommitReplacement
    InPlace,  // not a plain file (a device, a pipe, an unlinked file): write it directly
    Failed,   // errno says why; the target is untouched
};

// Starts a replacement of path. With keep_content the file aside begins as a copy of the old
// file (for a read-write or append open), else empty.
ReplaceStart BeginReplacement(const char* path, bool keep_content, Replacement& out);
// A handle (as plat::lopen_read gives) to the file aside, positioned at its start; mode 1
// read only, 2 read-write truncated, 3 read-write, 4 read-write at the end. -1 on failure.
int32_t OpenReplacement(const Replacement& r, int mode);
// Size of the file aside, or -1.
int64_t ReplacementSize(const Replacement& r);
// Flushes the file to the disk, gives it the old file's permissions and renames it over the
// target. 0, or the errno of the step that failed (the target is then untouched and the
// replacement abandoned).
int CommitReplacement(Replacement& r);
// Drops the file aside; the target stays as it was.
void AbandonReplacement(Replacement& r);

}  // namespace plat
