// The run's outputs written aside and put in place only by a run that ends well.
//
// A "to" run's target and a "from" run's intermediate are the files a host asked for; a run
// that fails, is stopped or dies must leave what stood there before byte for byte. Their
// platform opens therefore go to a replacement beside the file (platform/replacement.h) that
// the run wrapper commits once the run has ended with success or a warning. Runs whose files
// the host serves through its callbacks, and streamed runs, leave their output to the host.
#pragma once

#include <cstdint>
#include <optional>

#include "pvx/files.h"

namespace pvx::detail {

// Whether name is an output of this run that is written aside.
bool IsStagedOutput(const char* name);
// The platform open of a staged output in mode 1-4: the first write-mode open starts its
// replacement (a copy of the old file for modes 3 and 4), later opens reach the same file
// aside. A special file (a device, a pipe) is opened directly. -1 when the replacement cannot
// be started; the old file is then untouched.
FileHandle StagedOpen(const char* name, int mode);
// A delete of a staged output during the run abandons its replacement and keeps the old
// file; true when name was one.
bool StagedDelete(const char* name);
// While a replacement is open the output exists, with the size of the file aside.
std::optional<int64_t> StagedSize(const char* name);
// At the end of a good run: every replacement renamed over its file. 0, or the result code
// that fails the run (10 when the disk is full, 4 otherwise).
int CommitStagedOutputs();
// Drops every replacement not committed; the old files stay as they were.
void AbandonStagedOutputs();

}  // namespace pvx::detail
