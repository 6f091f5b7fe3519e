// The file layer: platform files, host-served files and the streamed intermediate behind one
// set of handle operations, and the tables that let a run end cleanly.
#include "pvx/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files_internal.h"
#include "host_files.h"
#include "platform/files.h"
#include "pvx/options.h"
#include "pvx/warnings.h"
#include "run_state.h"
#include "staged_outputs.h"
#include "warnings_internal.h"

namespace pvx {
namespace {

// Name and handle are cleared separately: closing clears the handle, deleting clears the name. A
// closed temporary thus keeps its name and is still deleted when the run ends. An entry is reused
// once both are empty.
struct CreatedFile {
    std::string name;  // empty: no name (the entry no longer deletes anything)
    FileHandle handle = kNoFile;
    bool keep_if_good = false;  // stays when the run ends well, goes with a failed run
};

struct FileTables {
    // Host handles by the index we give out; 0 is a free entry.
    std::array<intptr_t, kCallerHandleCount> caller{};
    // Kept growable: every temporary a run creates is deleted at its end, however many.
    std::vector<CreatedFile> created;
    // Handles that are to be closed at the end of the run but whose files are not deleted. kNoFile
    // marks a free entry.
    std::vector<FileHandle> opened;
};

// Built at first use and kept across runs, which is why FileTablesReset exists.
FileTables& Tables() {
    static FileTables tables;
    return tables;
}

enum class HandleKind { Invalid, TempBlock, Caller, Platform };

// Sorts a handle by its range: small numbers index the host table, those from kFileHandleBase up
// belong to the platform. A host entry that was closed holds 0 again, so its old handle becomes
// Invalid.
HandleKind KindOf(FileHandle handle) {
    if (handle == kTempBlockHandle) {
        return detail::g_run.temp_block_mode ? HandleKind::TempBlock : HandleKind::Invalid;
    }
    if (handle >= 0 && handle < kCallerHandleCount) {
        return Tables().caller[static_cast<size_t>(handle)] != 0 ? HandleKind::Caller
                                                                 : HandleKind::Invalid;
    }
    if (handle >= plat::kFileHandleBase) return HandleKind::Platform;
    return HandleKind::Invalid;
}

// Only for a handle KindOf has found to be Caller, as the index is not checked here.
intptr_t CallerHost(FileHandle handle) {
    return Tables().caller[static_cast<size_t>(handle)];
}

// Compares the text exactly, so another spelling of the same path does not count as the
// intermediate.
bool IsIntermediate(const char* name) {
    return name != nullptr && Options().intermediate_name == name;
}

// Only plain reading (1) and creating (2) are streamed; modes 3 and 4 on the same name go on to an
// ordinary open.
bool IsTempBlockName(const char* name, int mode) {
    return detail::g_run.temp_block_mode && (mode == 1 || mode == 2) && IsIntermediate(name);
}

// Remembers that the run wrote one of its two output files, so a failed run removes what it
// made and nothing else.
void NoteWritten(const char* name, int mode) {
    // Mode 1 only reads. The caller comes here after a successful open, so a failed one does not
    // mark the file as written.
    if (mode < 2 || mode > 4 || name == nullptr) return;
    if (IsIntermediate(name)) detail::g_run.wrote_intermediate = true;
    if (detail::g_run.direction == Direction::To && detail::g_run.document_path == name) {
        detail::g_run.wrote_target = true;
    }
}

FileHandle IfsOpen(const char* name, int mode, int tag) {
    auto& caller = Tables().caller;
    // The entry is found before the host is asked, so no host file is opened that the table has no
    // room for.
    auto slot = std::find(caller.begin(), caller.end(), intptr_t{0});
    if (slot == caller.end()) return kNoFile;
    intptr_t host = detail::HostOpen(name, mode, tag);
    // Both 0 and -1 count as failure; a stored 0 would also read as a free entry.
    if (host == 0 || host == -1) return kNoFile;
    *slot = host;
    return static_cast<FileHandle>(slot - caller.begin());
}

// The platform open of each mode. Temporaries are always fresh files of our own: created
// exclusively and private, never opened through a link.
FileHandle PlatformOpen(const char* name, int mode, bool temporary) {
    auto create = temporary ? plat::CreateKind::Exclusive : plat::CreateKind::Truncate;
    switch (mode) {
        case 1:
            return plat::lopen_read(name);
        case 2:
            return plat::lcreat(name, create);
        case 3:
        case 4: {
            FileHandle h = plat::FileExists(name) ? plat::lopen_readwrite(name, temporary)
                                                  : plat::lcreat(name, create);
            // Mode 4 has to start at the end of the file. If the seek fails the handle is closed
            // here, because the caller has not recorded it yet.
            if (h != kNoFile && mode == 4 && plat::llseek(h, 0, 2) < 0) {
                plat::lclose(h);
                return kNoFile;
            }
            return h;
        }
        default:
            return kNoFile;
    }
}

FileHandle OpenUntracked(const char* name, int mode, int tag) {
    if (name == nullptr || mode < 1 || mode > 4) return kNoFile;
    // The order decides who owns the file: a host that opens files gets every name, then come the
    // run's staged outputs, then the platform. The tag reaches the host as it is, but the platform
    // open only learns whether it means a temporary.
    FileHandle h = detail::HostHas(detail::kIfsOpen) ? IfsOpen(name, mode, tag)
                   : detail::IsStagedOutput(name)    ? detail::StagedOpen(name, mode)
                                                  : PlatformOpen(name, mode, tag == kTagTemporary);
    if (h != kNoFile) NoteWritten(name, mode);
    return h;
}

}  // namespace

namespace detail {

// Forgets the entries without closing or deleting anything; CloseAllFiles is the one that does
// that.
void FileTablesReset() {
    FileTables& t = Tables();
    t.caller.fill(0);
    t.created.clear();
    t.opened.clear();
}

void RecordCreatedFile(const char* name, FileHandle handle) {
    auto& created = Tables().created;
    for (CreatedFile& entry : created) {
        // A name created again keeps its entry, including the keep_if_good mark, and only takes
        // the new handle. This leaves one entry to delete per name.
        if (!entry.name.empty() && entry.name == name) {
            entry.handle = handle;
            return;
        }
    }
    for (CreatedFile& entry : created) {
        if (entry.name.empty() && entry.handle == kNoFile) {
            entry = CreatedFile{name, handle};
            return;
        }
    }
    created.push_back(CreatedFile{name, handle});
}

void RecordOpenedHandle(FileHandle handle) {
    auto& opened = Tables().opened;
    // A handle is listed once, so the end of the run does not close it twice.
    if (std::find(opened.begin(), opened.end(), handle) != opened.end()) return;
    auto free_entry = std::find(opened.begin(), opened.end(), kNoFile);
    if (free_entry != opened.end())
        *free_entry = handle;
    else
        opened.push_back(handle);
}

// Clears the handle in the first table that has it and leaves a created file's name in place.
void ForgetHandle(FileHandle handle) {
    FileTables& t = Tables();
    for (CreatedFile& entry : t.created) {
        if (entry.handle == handle) {
            entry.handle = kNoFile;
            return;
        }
    }
    auto it = std::find(t.opened.begin(), t.opened.end(), handle);
    if (it != t.opened.end()) *it = kNoFile;
}

// Marks a file that is already in the table; for an unknown name it does nothing.
void KeepIfRunSucceeds(const char* name) {
    for (CreatedFile& entry : Tables().created) {
        if (!entry.name.empty() && entry.name == name) entry.keep_if_good = true;
    }
}

void KeepFilesOfGoodRun() {
    for (CreatedFile& entry : Tables().created) {
        // Without a name the entry deletes nothing, but its handle is still closed. This has to
        // happen before CloseAllFiles.
        if (entry.keep_if_good) entry.name.clear();
    }
}

void ForgetCreatedName(const char* name) {
    for (CreatedFile& entry : Tables().created) {
        if (!entry.name.empty() && entry.name == name) {
            entry.name.clear();
            return;
        }
    }
}

void CloseAllFiles() {
    FileTables& t = Tables();
    // By index: FileClose and FileDelete edit the entries as they go.
    for (size_t i = 0; i < t.created.size(); ++i) {
        if (t.created[i].handle != kNoFile) FileClose(t.created[i].handle);
        // The name is moved to a local first, so FileDelete works on a string that does not change
        // while the entry is cleared.
        std::string name = std::move(t.created[i].name);
        t.created[i].name.clear();
        // An intermediate listed among the temporaries is closed here but not deleted.
        if (!name.empty() && !IsIntermediate(name.c_str())) FileDelete(name.c_str());
    }
    for (size_t i = 0; i < t.opened.size(); ++i) {
        if (t.opened[i] != kNoFile) FileClose(t.opened[i]);
    }
    t.created.clear();
    t.opened.clear();
}

// Counts the names still to be deleted, whether or not their files are open.
size_t CreatedFileCount() {
    const auto& created = Tables().created;
    return static_cast<size_t>(std::count_if(created.begin(), created.end(),
                                             [](const CreatedFile& e) { return !e.name.empty(); }));
}

size_t OpenedHandleCount() {
    const auto& opened = Tables().opened;
    // Free entries are left out: 7, kNoFile, 9 counts as 2.
    return static_cast<size_t>(opened.size() - std::count(opened.begin(), opened.end(), kNoFile));
}

}  // namespace detail

FileHandle FileOpenMode(const char* name, int mode) {
    // The streamed intermediate gets no table entry, since closing its handle does nothing.
    if (IsTempBlockName(name, mode)) return kTempBlockHandle;
    FileHandle h = OpenUntracked(name, mode, 0);
    if (h != kNoFile) detail::RecordOpenedHandle(h);
    return h;
}

FileHandle FileOpenTracked(const char* name, int mode, int tag) {
    if (IsTempBlockName(name, mode)) return kTempBlockHandle;
    FileHandle h = OpenUntracked(name, mode, tag);
    if (h == kNoFile) return h;
    if ((mode == 2 || mode == 3) && tag == kTagTemporary) {
        // An older entry may still hold the same handle number. Left there, it would make
        // CloseAllFiles close the handle twice.
        detail::ForgetHandle(h);
        detail::RecordCreatedFile(name, h);
    } else {
        detail::RecordOpenedHandle(h);
    }
    return h;
}

int32_t FileRead(FileHandle handle, void* buffer, int32_t count) {
    // A null buffer is accepted only with a count of 0.
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    switch (KindOf(handle)) {
        case HandleKind::TempBlock:
            return detail::TempBlockRead(buffer, count);
        case HandleKind::Caller:
            return detail::HostHas(detail::kIfsRead)
                       ? detail::HostRead(CallerHost(handle), buffer, count)
                       : -1;
        case HandleKind::Platform:
            return plat::lread(handle, buffer, count);
        case HandleKind::Invalid:
            break;
    }
    return -1;
}

int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count) {
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    switch (KindOf(handle)) {
        case HandleKind::TempBlock:
            return detail::TempBlockWrite(buffer, count);
        case HandleKind::Caller:
            return detail::HostHas(detail::kIfsWrite)
                       ? detail::HostWrite(CallerHost(handle), buffer, count)
                       : -1;
        case HandleKind::Platform: {
            int32_t n = plat::lwrite(handle, buffer, count);
            // The caller ends the run with a write error; this says why.
            if (n < 0 && errno == EFBIG) detail::NoteWarning(why::kFileSizeLimit);
            return n;
        }
        case HandleKind::Invalid:
            break;
    }
    return -1;
}

int32_t FileClose(FileHandle handle) {
    // The kind is taken before the host entry is zeroed below, after which the handle would read
    // as Invalid.
    HandleKind kind = KindOf(handle);
    if (kind == HandleKind::TempBlock) return 0;
    detail::ForgetHandle(handle);
    switch (kind) {
        case HandleKind::Caller: {
            intptr_t host = CallerHost(handle);
            // The entry is freed even when the host offers no close call, so the index can be
            // given out again.
            Tables().caller[static_cast<size_t>(handle)] = 0;
            if (detail::HostHas(detail::kIfsClose)) detail::HostClose(host);
            return 0;
        }
        case HandleKind::Platform:
            return plat::lclose(handle);
        default:
            return -1;
    }
}

int64_t FileSeek(FileHandle handle, int64_t offset, int32_t origin) {
    switch (KindOf(handle)) {
        case HandleKind::Caller:
            // An offset of 3000000000 is refused here; cut to 32 bits it would become -1294967296.
            if (offset < INT32_MIN || offset > INT32_MAX) return -1;  // the host's is 32-bit
            return detail::HostHas(detail::kIfsSeek)
                       ? detail::HostSeek(CallerHost(handle), static_cast<int32_t>(offset), origin)
                       : -1;
        case HandleKind::Platform:
            return plat::llseek(handle, offset, origin);
        default:
            return -1;  // the streamed intermediate cannot be positioned
    }
}

int FileDelete(const char* name) {
    if (name == nullptr) return 0;
    // An intermediate that is streamed or is to be kept is left alone, and the caller still gets
    // 0.
    if (IsIntermediate(name) && (detail::g_run.temp_block_mode || Options().keep_intermediate)) {
        return 0;
    }
    if (detail::StagedDelete(name)) {
        // The run's own output abandoned: what stood there before stays.
    } else if (detail::HostHas(detail::kIfsDelete))
        detail::HostDelete(name);
    else
        plat::DeleteFile(name);
    // Forgotten whatever the deletion achieved, so the end of the run does not try the name again.
    detail::ForgetCreatedName(name);
    return 0;
}

int FileRename(const char* old_name, const char* new_name) {
    plat::MoveFile(old_name, new_name);
    return 0;
}

// Returns 0 when the file is there. A staged output counts as there once it has a staged size,
// even if the platform has no file of that name.
int FileMissing(const char* name) {
    if (detail::HostHas(detail::kIfsExists)) return detail::HostExists(name);
    if (detail::StagedSize(name)) return 0;
    return plat::FileExists(name) ? 0 : -1;
}

int64_t FileSizeByName(const char* name) {
    if (ThisFilter().later_runtime && detail::HostHas(detail::kIfsSize)) {
        return detail::HostSize(name);
    }
    if (auto staged = detail::StagedSize(name)) return *staged < 0 ? 0 : *staged;
    int64_t size = plat::FileSize(name);
    // A failed size query gives 0, so a missing file and an empty one look alike; FileMissing
    // tells them apart.
    return size < 0 ? 0 : size;
}

}  // namespace pvx
