// The run wrapper: builds ConverterArgs from an export's arguments, runs the document
// routine, and turns every way the routine can end (a return, ExitConverter, AbortConverter,
// memory running out) into one result code with the run's files and memory cleaned up.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exception_list_internal.h"
#include "files_internal.h"
#include "format_table_internal.h"
#include "int_stack_internal.h"
#include "progress_internal.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/memory.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "run_internal.h"
#include "run_state.h"
#include "staged_outputs.h"
#include "stream_internal.h"
#include "tabs_internal.h"
#include "warnings_internal.h"

namespace pvx::detail {

RunState g_run;

namespace {

constexpr int kMaxCallerOptions = 25;

std::atomic<int> g_claim{0};

// "To" runs never take the claim, and a streamed run lasts from its start to its stop: the
// slot keeps two runs of the library from sharing its one set of state.
class RunSlot {
  public:
    void Acquire() {
        std::unique_lock<std::mutex> lock(mutex_);
        free_.wait(lock, [this] { return !busy_; });
        busy_ = true;
        owner_ = std::this_thread::get_id();
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
            owner_ = std::thread::id{};
        }
        free_.notify_one();
    }
    bool OwnedByThisThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return busy_ && owner_ == std::this_thread::get_id();
    }

  private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool busy_ = false;
    std::thread::id owner_;
};

RunSlot g_slot;
// The thread running the document routine (the host's, or a streamed run's converter).
std::atomic<std::thread::id> g_routine_thread{};

// The argument fields keep their text from one run to the next, as a host may observe.
struct ArgFields {
    std::string program;
    std::string document;
    std::string version = "/V0";
    std::string b = "/B";
    std::string intermediate;
    std::vector<char*> argv;
};

ArgFields& Fields() {
    static ArgFields fields = [] {
        ArgFields f;
        if (ThisFilter().direction == Direction::From) f.document = "SOURCE.DOC";
        return f;
    }();
    return fields;
}

bool Empty(const char* s) {
    return s == nullptr || *s == '\0';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first caller option that holds "subdisp" carries the sub-display value: up to eight hex
// digits behind its first "=", each pair one byte in memory order. The option is then
// blanked to "//***", which option parsing passes over.
void TakeSubDisplay(std::vector<char*>& argv, size_t first_option) {
    for (size_t i = first_option; i < argv.size(); ++i) {
        char* entry = argv[i];
        if (StrFindNoCase(entry, "SUBDISP") == nullptr) continue;
        uint8_t bytes[4] = {0, 0, 0, 0};
        const char* p = std::strchr(entry, '=');
        if (p != nullptr) {
            ++p;
            for (int digit = 0; digit < 8; ++digit) {
                int v = HexValue(p[digit]);
                if (v < 0) break;
                bytes[digit / 2] = static_cast<uint8_t>(bytes[digit / 2] << 4 | v);
            }
        }
        std::memcpy(&g_run.subdisplay, bytes, sizeof bytes);
        std::strcpy(entry, "//***");  // the copy has at least len + 2 bytes; "subdisp" is 7
        return;
    }
}

// Fills ConverterArgs and the run's callbacks. 0, or the code that ends the run at once.
int BuildConverterArgs(Direction direction, const RunRequest& r) {
    ArgFields& f = Fields();
    const char* document = direction == Direction::From ? r.first : r.second;
    const char* intermediate = direction == Direction::From ? r.second : r.first;
    // Without a document path the run has nothing to open; the field's old text must not
    // stand in for it.
    if (Empty(document)) return kExitCannotOpen;

    g_run.alloc = r.alloc;
    f.document = document;
    g_run.document_path = document;
    bool has_intermediate = !Empty(intermediate);
    if (has_intermediate) f.intermediate = std::string("/T=") + intermediate;

    if (!Empty(r.format)) {
        FormatList formats = LoadFormats();
        const FormatEntry* match = nullptr;
        for (const FormatEntry& entry : formats) {
            if (entry.name == r.format) {
                match = &entry;
                break;
            }
        }
        f.version = "/V" + (match != nullptr ? match->code : std::string(r.format));
    }

    if (r.callbacks != nullptr) {
        int copied = 0;
        while (copied < kIfsSlots && r.callbacks[copied] != nullptr) {
            g_run.ifs[static_cast<size_t>(copied)] = r.callbacks[copied];
            ++copied;
        }
        g_run.ifs_mode = copied > 0;
    }

    f.argv.clear();
    f.argv.push_back(f.program.data());
    f.argv.push_back(f.document.data());
    f.argv.push_back(f.version.data());
    f.argv.push_back(f.b.data());
    if (has_intermediate) f.argv.push_back(f.intermediate.data());
    size_t first_option = f.argv.size();

    if (r.options != nullptr) {
        for (int i = 0; i < kMaxCallerOptions && r.options[i] != nullptr; ++i) {
            size_t length = std::strlen(r.options[i]);
            auto* copy = static_cast<char*>(MemAlloc(length + 2));
            if (copy == nullptr) break;  // the options that do not fit are left out
            std::memcpy(copy, r.options[i], length + 1);
            f.argv.push_back(copy);
        }
    }

    g_run.progress = r.progress;
    g_run.subdisplay = 0;
    g_run.instance = r.instance;
    TakeSubDisplay(f.argv, first_option);
    f.argv.push_back(nullptr);  // not counted: a courtesy for routines that scan to the end
    return 0;
}

// Runs one step of a run, turning the run's own exit and memory running out into a code.
template <typename Step>
int Guarded(Step step) {
    try {
        return step();
    } catch (const RunExit& exit) {
        return exit.code;
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    } catch (const std::length_error&) {  // a string or table that cannot grow
        return kExitNoMemory;
    } catch (const std::exception&) {
        // A library failure the format side did not expect: the run cannot go on, and nothing
        // may cross the export into the host.
        return kExitNoMemory;
    }
}

}  // namespace

bool OnRoutineThread() {
    return g_routine_thread.load() == std::this_thread::get_id();
}

bool RunIsNested() {
    return g_slot.OwnedByThisThread() || OnRoutineThread();
}

void AcquireRunSlot() {
    g_slot.Acquire();
}

void ReleaseRunSlot() {
    g_slot.Release();
}

int OpenRun(Direction direction, const RunRequest& request) {
    BeginRun(direction);
    int code = Guarded([&] { return BuildConverterArgs(direction, request); });
    if (code != 0) return code;
    // The name the run deletes on failure is right even before the routine has parsed its
    // options.
    const char* intermediate = direction == Direction::From ? request.second : request.first;
    if (!Empty(intermediate)) Options().intermediate_name = intermediate;
    return 0;
}

int CallDocumentRoutine() {
    g_routine_thread = std::this_thread::get_id();
    ArgFields& f = Fields();
    const int argc = static_cast<int>(f.argv.size()) - 1;
    int code = Guarded([&] {
        int result = ThisFilter().document_routine(argc, f.argv.data());
        return result == kExitSuccess ? kExitInternalSuccess : result;
    });
    if (code == kExitInternalSuccess) code = kExitSuccess;
    bool good = code == kExitSuccess || IsWarning(code);
    if (good) {
        // A routine that left output buffered still has it written; a write that fails now
        // fails the run like any other.
        int flush = Guarded([] {
            StreamFinishRun(true);
            return 0;
        });
        if (flush != 0) {
            code = flush == kExitInternalSuccess ? kExitSuccess : flush;
            good = code == kExitSuccess;
        }
    }
    if (good) {
        // The outputs take the place of what stood there only now, complete and on the disk.
        if (int commit = CommitStagedOutputs(); commit != 0) {
            code = commit;
            good = false;
        } else {
            KeepFilesOfGoodRun();
        }
    }
    // However the routine failed (a return, an exit, an abort), what it wrote is removed.
    if (!good) {
        Guarded([] {
            AbortCleanup();
            return 0;
        });
    }
    if (IsWarning(code)) NoteUnexplainedWarning(code);
    g_routine_thread = std::thread::id{};
    return code;
}

void CloseRun() {
    EndRun();
}

int RunInProcess(Direction direction, const RunRequest& request) {
    // A host callback that starts a run of this library inside its run cannot have one.
    if (RunIsNested()) return kExitNoMemory;
    AcquireRunSlot();
    int code = OpenRun(direction, request);
    if (code == 0) code = CallDocumentRoutine();
    CloseRun();
    ReleaseRunSlot();
    return code;
}

bool ConverterLockTaken() {
    return g_claim.exchange(1) != 1;
}

void SetClaimForTesting(int value) {
    g_claim = value;
}

void BeginRun(Direction direction) {
    g_run = RunState{};
    g_run.active = true;
    g_run.direction = direction;
    ResetOptions();
    FileTablesReset();
    ProgressReset();
    IntStackReset();
    QueueFreeAll();
    ResetTabsForRun();
    ResetExceptionListForRun();
    ResetWarningNotes();
    AbandonStagedOutputs();
}

void EndRun() {
    StreamFinishRun(false);
    QueueFreeAll();
    CloseAllFiles();
    AbandonStagedOutputs();
    FreeFormatTable();
    MemFreeAll();
    // Host callbacks die with the run: nothing may call a host that has gone away.
    bool warning = g_run.warning;
    int recorded = g_run.recorded_exit;
    Direction direction = g_run.direction;
    g_run = RunState{};
    g_run.warning = warning;
    g_run.recorded_exit = recorded;
    g_run.direction = direction;
}

int RunConverter(const RunRequest& request) {
    if (!ConverterLockTaken()) return SeparateRun(request);
    return RunInProcess(Direction::From, request);
}

int RunConverterTo(const RunRequest& request) {
    return RunInProcess(Direction::To, request);
}

int RunConverterToEx(const RunRequest& request) {
    if (!ConverterLockTaken()) return SeparateRunTo(request);
    return RunInProcess(Direction::To, request);
}

int ConverterArgc() {
    const auto& argv = Fields().argv;
    return argv.empty() ? 0 : static_cast<int>(argv.size()) - 1;
}

char** ConverterArgv() {
    return Fields().argv.data();
}

}  // namespace pvx::detail
