#include "separate_handle.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "separate_names.h"

namespace pvx::detail {
namespace {

using plat::NamedEvent;
namespace sb = separate;

// How many separate programs stand between this process and the host; each program started
// gets one more in its environment.
constexpr const char* kNestingVariable = "VORLIN_SEPARATE_DEPTH";
constexpr int kMaxSeparateNesting = 4;

int SeparateNestingDepth() {
    const char* text = std::getenv(kNestingVariable);
    if (text == nullptr) return 0;
    long depth = std::strtol(text, nullptr, 10);
    return depth < 0                     ? 0
           : depth > kMaxSeparateNesting ? kMaxSeparateNesting
                                         : static_cast<int>(depth);
}

constexpr int kNameTries = 10;
constexpr int32_t kReadyLimitMs = 40 * 250;
// A turn of the program covers at most a block of output or two percent of a conversion.
constexpr int32_t kTurnLimitMs = 10 * 60 * 1000;
constexpr int32_t kTurnSliceMs = 50;
// A program that has answered its last command leaves at once.
constexpr int32_t kExitGraceMs = 5000;

// The shared file: "N.tmp" in the temporary directory, made new, for this user only, and
// filled with zeros up to the mapping's size.
bool CreateSharedFile(SeparateHandle& h, size_t size) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = UniqueHexName();
        std::string path = plat::TempDirectory() + name + ".tmp";
        int32_t file = plat::lcreat(path.c_str(), plat::CreateKind::Exclusive);
        if (file == -1) continue;
        std::vector<uint8_t> zeros(size, 0);
        bool written = plat::lwrite(file, zeros.data(), static_cast<int32_t>(size)) ==
                       static_cast<int32_t>(size);
        plat::lclose(file);
        h.run_name = name;
        h.file_path = path;
        return written;
    }
    return false;
}

std::unique_ptr<NamedEvent> CreateEvent(const char* suffix, sb::Field name_field, uint8_t* block) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = UniqueHexName() + suffix;
        auto event = NamedEvent::Create(name);
        if (event == nullptr) continue;
        if (!sb::PutText(block, name_field, name.c_str())) return nullptr;
        event->Reset();
        return event;
    }
    return nullptr;
}

void RemoveNames(SeparateHandle& h) {
    if (h.block != nullptr) h.block->RemoveName();
    if (h.primary != nullptr) h.primary->RemoveName();
    if (h.subordinate != nullptr) h.subordinate->RemoveName();
    if (!h.file_path.empty()) {
        plat::DeleteFile(h.file_path.c_str());
        h.file_path.clear();
    }
}

}  // namespace

int SeparateOpen(const SeparateArgs& args, std::unique_ptr<SeparateHandle>& out) {
    std::unique_ptr<SeparateHandle> h(new (std::nothrow) SeparateHandle);
    if (h == nullptr) return kExitNoMemory;
    h->direction = args.direction;
    int code = kExitSeparate;
    const size_t size = SharedFileSize(plat::MemoryPageSize());
    if (CreateSharedFile(*h, size)) {
        h->block =
            plat::SharedBlock::CreateOnFile(sb::MappingName(h->run_name), h->file_path, size);
    }
    const std::string program = SeparateProgramPath();
    // A document that embeds a document of its own kind sends the embedded run to the separate
    // program, whose run may do the same: the chain of programs is cut after a few levels.
    const int depth = SeparateNestingDepth();
    if (depth >= kMaxSeparateNesting) {
        code = kExitSeparate;
    } else if (h->block == nullptr) {
        code = kExitSeparate;
    } else if (!WriteSeparateArguments(args, h->bytes())) {
        code = kExitNoMemory;
    } else if (!plat::FileExists(program.c_str())) {
        code = kExitSeparate;
    } else {
        uint8_t* block = h->bytes();
        sb::SetInt(block, sb::kCommand, args.command);
        sb::SetInt(block, sb::kStatus, sb::kNotReady);
        h->primary = CreateEvent(sb::kPrimarySuffix, sb::kPrimaryName, block);
        h->subordinate = CreateEvent(sb::kSubordinateSuffix, sb::kSubordinateName, block);
        if (h->primary != nullptr && h->subordinate != nullptr) {
            h->program = plat::ChildProcess::Start(
                program, {program, LibraryPath(), h->run_name},
                {std::string(kNestingVariable) + "=" + std::to_string(depth + 1)});
            if (h->program != nullptr) {
                out = std::move(h);
                return 0;
            }
        }
    }
    return code;  // the handle's end removes what was made
}

bool SeparateWaitReady(SeparateHandle& h) {
    if (h.ready) return true;
    if (h.failed) return false;
    const int64_t deadline = plat::MonotonicMilliseconds() + kReadyLimitMs;
    for (;;) {
        if (sb::GetInt(h.bytes(), sb::kStatus) != sb::kNotReady) break;
        bool alive = h.program->Alive();
        if (!alive && sb::GetInt(h.bytes(), sb::kStatus) != sb::kNotReady) break;
        if (!alive || plat::MonotonicMilliseconds() >= deadline) {
            SeparateFail(h);
            return false;
        }
        plat::SleepMilliseconds(2);
    }
    h.ready = true;
    RemoveNames(h);
    return true;
}

bool SeparateAwaitProgram(SeparateHandle& h) {
    if (h.failed) return false;
    const int64_t deadline = plat::MonotonicMilliseconds() + kTurnLimitMs;
    for (;;) {
        NamedEvent::WaitResult r = h.primary->Wait(kTurnSliceMs);
        if (r == NamedEvent::WaitResult::Signaled) break;
        // A program that ended right after its answer still counts as having answered.
        bool alive = r != NamedEvent::WaitResult::Failed && h.program->Alive();
        if (!alive && h.primary->IsSet()) break;
        if (!alive || plat::MonotonicMilliseconds() >= deadline) {
            SeparateFail(h);
            return false;
        }
    }
    h.primary->Reset();
    return true;
}

bool SeparateTurn(SeparateHandle& h, int32_t command) {
    if (h.failed) return false;
    sb::SetInt(h.bytes(), sb::kCommand, command);
    h.subordinate->Set();
    return SeparateAwaitProgram(h);
}

void SeparateFail(SeparateHandle& h) {
    h.failed = true;
    if (h.program != nullptr) h.program->Terminate();
}

SeparateHandle::~SeparateHandle() {
    // Only an exchange cut short still has its program here: it is not waited for.
    if (program != nullptr) failed = true;
    SeparateClose(*this);
}

void SeparateClose(SeparateHandle& h) {
    if (h.program != nullptr) {
        if (h.failed || !h.program->WaitExit(kExitGraceMs)) h.program->Terminate();
        h.program.reset();
    }
    RemoveNames(h);
    h.primary.reset();
    h.subordinate.reset();
    h.block.reset();
}

}  // namespace pvx::detail
