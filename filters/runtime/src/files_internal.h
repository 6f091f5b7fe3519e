// Bookkeeping of the files a run opened and created.
#pragma once

#include <cstddef>

#include "pvx/files.h"

namespace pvx::detail {

void FileTablesReset();
void RecordCreatedFile(const char* name, FileHandle handle);
void RecordOpenedHandle(FileHandle handle);
void ForgetHandle(FileHandle handle);
void ForgetCreatedName(const char* name);
// A file the run made for others to keep (a picture its output names): deleted with the
// temporaries if the run fails, kept once it ends well (KeepFilesOfGoodRun).
void KeepIfRunSucceeds(const char* name);
void KeepFilesOfGoodRun();
// Closes every handle the run holds and deletes every file it created, except the
// intermediate file.
void CloseAllFiles();

size_t CreatedFileCount();  // named entries
size_t OpenedHandleCount();

// The streamed intermediate of a block run.
int32_t TempBlockRead(void* buffer, int32_t count);
int32_t TempBlockWrite(const void* buffer, int32_t count);

}  // namespace pvx::detail
