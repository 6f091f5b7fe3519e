#include "staged_outputs.h"

#include <cerrno>
#include <string>
#include <vector>

#include "host_files.h"
#include "platform/files.h"
#include "platform/replacement.h"
#include "pvx/exit_code.h"
#include "pvx/options.h"
#include "run_state.h"

namespace pvx::detail {
namespace {

struct StagedOutput {
    std::string name;  // as the run names it
    bool in_place = false;
    // The run deleted its output or the commit failed: nothing is pending, and a delete
    // still must not reach the old file.
    bool dropped = false;
    plat::Replacement replacement;
};

std::vector<StagedOutput>& Staged() {
    static std::vector<StagedOutput> staged;
    return staged;
}

StagedOutput* Find(const char* name) {
    if (name == nullptr) return nullptr;
    for (StagedOutput& s : Staged()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// A file that cannot be replaced (a device, a pipe, an unlinked file) is written as it is.
FileHandle OpenDirectly(const char* name, int mode) {
    if (mode == 1) return plat::lopen_read(name);
    if (mode == 2) return plat::lcreat(name, plat::CreateKind::Truncate);
    FileHandle h = plat::FileExists(name) ? plat::lopen_readwrite(name)
                                          : plat::lcreat(name, plat::CreateKind::Truncate);
    if (h != kNoFile && mode == 4 && plat::llseek(h, 0, 2) < 0) {
        plat::lclose(h);
        return kNoFile;
    }
    return h;
}

int ResultOf(int error) {
    return error == ENOSPC || error == EDQUOT ? kExitDiskFull : kExitWriteError;
}

}  // namespace

bool IsStagedOutput(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    if (g_run.temp_block_mode || HostHas(kIfsOpen)) return false;
    if (Find(name) != nullptr) return true;
    if (g_run.direction == Direction::To) return g_run.document_path == name;
    return Options().intermediate_name == name;
}

FileHandle StagedOpen(const char* name, int mode) {
    if (mode < 1 || mode > 4) return kNoFile;
    StagedOutput* s = Find(name);
    if (s == nullptr || s->dropped) {
        if (mode == 1) return plat::lopen_read(name);  // nothing written: the old file
        if (s == nullptr) {
            Staged().push_back(StagedOutput{name, false, false, {}});
            s = &Staged().back();
        }
        switch (plat::BeginReplacement(name, mode >= 3, s->replacement)) {
            case plat::ReplaceStart::Failed:
                s->dropped = true;
                return kNoFile;
            case plat::ReplaceStart::InPlace:
                s->in_place = true;
                break;
            case plat::ReplaceStart::Started:
                break;
        }
        s->dropped = false;
    }
    if (s->in_place) return OpenDirectly(name, mode);
    return plat::OpenReplacement(s->replacement, mode);
}

bool StagedDelete(const char* name) {
    StagedOutput* s = Find(name);
    if (s == nullptr) return false;
    // A device or a pipe written in place is not the run's to remove either.
    plat::AbandonReplacement(s->replacement);
    s->dropped = true;
    return true;
}

std::optional<int64_t> StagedSize(const char* name) {
    const StagedOutput* s = Find(name);
    if (s == nullptr || s->in_place || s->dropped) return std::nullopt;
    return plat::ReplacementSize(s->replacement);
}

int CommitStagedOutputs() {
    int result = 0;
    for (StagedOutput& s : Staged()) {
        if (s.in_place || s.dropped) continue;
        s.dropped = true;  // committed or failed, nothing is pending any more
        if (result != 0) {
            plat::AbandonReplacement(s.replacement);
        } else if (int error = plat::CommitReplacement(s.replacement); error != 0) {
            result = ResultOf(error);
        }
    }
    return result;
}

void AbandonStagedOutputs() {
    for (StagedOutput& s : Staged())
        plat::AbandonReplacement(s.replacement);
    Staged().clear();
}

}  // namespace pvx::detail
