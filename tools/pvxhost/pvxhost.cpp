// pvxhost: drives a conversion filter the way the product's import and export code does.
//
//   pvxhost [flags] from FILTER SOURCE INTERMEDIATE [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] to FILTER INTERMEDIATE TARGET [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] from-blocks FILTER SOURCE OUT [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] to-blocks FILTER IN TARGET [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] info FILTER TYPE [ARG]
//
// The block verbs stream the intermediate data: from-blocks collects the filter's output with
// GetPLXTempBlock and writes OUT itself (printing "blocks=K largest=L"), to-blocks reads IN
// itself and hands it over with PutPLXTempBlock (printing "blocks=K").
//
// Flags: --ifs (serve files through host callbacks), --repeat N (N runs in one process),
// --concurrent N (N conversions at once on threads of this process, each into its own output:
// the output's name with ".1" to ".N" appended; every line of run K begins "run=K "),
// --block N (the host's block size for the block verbs, default 4096), --stop-after K (a
// block verb stops the run after K blocks, with result 13), --instance (the
// instance exports, with a host instance value that every callback must receive first; prints
// "instance-mismatches=N"), --progress (print every progress report as "progress=N"),
// --stop-at P (answer -1, stop, to the report of P percent), --language L (info type 8 first).
// SIGINT, SIGTERM and SIGHUP stop a run as --stop-at does (a second one ends pvxhost at once).
// The last line is "result=N"; the exit status is N. A command line that cannot be used
// exits with 64, a filter that cannot be loaded or lacks the export with 69.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filter_library.h"
#include "host_files.h"
#include "host_signals.h"
#include "platform/global_memory.h"
#include "pvx/abi.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;
constexpr int kExitStartFailed = 8;   // the block start reported no run
constexpr int kExitCannotRead = 3;    // to-blocks: IN cannot be read
constexpr int kExitCannotCreate = 1;  // from-blocks: OUT cannot be created
constexpr int kExitStopped = 13;      // --stop-after: the host stopped the run
constexpr int kExitWriteError = 4;    // from-blocks: OUT cannot be written
constexpr int kExitSeparate = 16;     // from-blocks: a block larger than the host's buffer
constexpr long kMaxBlock = 1L << 24;

struct Command {
    std::string verb;
    std::vector<std::string> positional;
    std::string format;
    std::vector<std::string> options;
    bool ifs = false;
    bool progress = false;
    bool instance = false;
    int stop_at = -1;
    int repeat = 1;
    int concurrent = 1;
    int block = 4096;
    long stop_after = -1;
    int language = -1;
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: pvxhost [--ifs] [--repeat N] [--concurrent N] [--block N] [--stop-after K]\n"
        "               [--instance] [--progress] [--stop-at P] [--language L]\n"
        "         from|from-blocks FILTER SOURCE INTERMEDIATE [-f FORMAT] [-o OPTION]...\n"
        "       pvxhost ... to|to-blocks FILTER INTERMEDIATE TARGET [-f FORMAT] [-o OPTION]...\n"
        "       pvxhost ... info FILTER TYPE [ARG]\n");
    return kExitUsage;
}

bool ParseNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return end != text && *end == '\0';
}

bool ParseCommandLine(int argc, char** argv, Command& cmd) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](long& value) { return i + 1 < argc && ParseNumber(argv[++i], value); };
        long v = 0;
        if (a == "--ifs") {
            cmd.ifs = true;
        } else if (a == "--progress") {
            cmd.progress = true;
        } else if (a == "--instance") {
            cmd.instance = true;
        } else if (a == "--stop-at") {
            if (!next(v) || v < 0 || v > 100) return false;
            cmd.stop_at = static_cast<int>(v);
        } else if (a == "--repeat") {
            if (!next(v) || v < 1 || v > 10000) return false;
            cmd.repeat = static_cast<int>(v);
        } else if (a == "--concurrent") {
            if (!next(v) || v < 1 || v > 64) return false;
            cmd.concurrent = static_cast<int>(v);
        } else if (a == "--block") {
            if (!next(v) || v < 1 || v > kMaxBlock) return false;
            cmd.block = static_cast<int>(v);
        } else if (a == "--stop-after") {
            if (!next(v) || v < 0) return false;
            cmd.stop_after = v;
        } else if (a == "--language") {
            if (!next(v) || v < 0) return false;
            cmd.language = static_cast<int>(v);
        } else if (a == "-f") {
            if (i + 1 >= argc) return false;
            cmd.format = argv[++i];
        } else if (a == "-o") {
            if (i + 1 >= argc) return false;
            cmd.options.push_back(argv[++i]);
        } else if (cmd.verb.empty()) {
            cmd.verb = a;
        } else {
            cmd.positional.push_back(a);
        }
    }
    return !cmd.verb.empty();
}

bool g_print_progress = false;
int g_stop_at = -1;
std::mutex g_print_lock;

// Host instance values: each run has its own, and every callback of an instance run must
// receive it first.
struct HostInstance {
    int run;
};
std::mutex g_instances_lock;
std::set<const void*> g_instances;
std::atomic<int> g_instance_mismatches{0};

void CheckInstance(const void* instance) {
    std::lock_guard<std::mutex> lock(g_instances_lock);
    if (g_instances.count(instance) == 0) ++g_instance_mismatches;
}

int32_t OnProgress(int32_t percent) {
    if (g_print_progress) {
        std::lock_guard<std::mutex> lock(g_print_lock);
        std::printf("progress=%d\n", percent);
        std::fflush(stdout);  // a watcher sees each report as it comes
    }
    // Ctrl-C, SIGTERM and SIGHUP stop the run the way a host's stop button does.
    return percent == g_stop_at || host_signals::StopRequested() ? -1 : 0;
}

int32_t OnProgressInstance(void* instance, int32_t percent) {
    CheckInstance(instance);
    return OnProgress(percent);
}

// The host's file callbacks in their instance form: the value is checked, then the plain
// callback does the work.
template <size_t Slot, typename Plain, typename... Args>
auto InstanceSlot(void* instance, Args... args) {
    CheckInstance(instance);
    return reinterpret_cast<Plain>(pvxhost::HostFileTable()[Slot])(args...);
}

const PvxCallback* InstanceFileTable() {
    static const PvxCallback table[] = {
        reinterpret_cast<PvxCallback>(
            &InstanceSlot<0, PvxIfsOpenFn, const char*, int32_t, int32_t>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<1, PvxIfsReadFn, intptr_t, void*, int32_t>),
        reinterpret_cast<PvxCallback>(
            &InstanceSlot<2, PvxIfsWriteFn, intptr_t, const void*, int32_t>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<3, PvxIfsCloseFn, intptr_t>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<4, PvxIfsSeekFn, intptr_t, int32_t, int32_t>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<5, PvxIfsDeleteFn, const char*>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<6, PvxIfsSizeFn, const char*>),
        reinterpret_cast<PvxCallback>(&InstanceSlot<7, PvxIfsExistsFn, const char*, int32_t>),
        nullptr};
    return table;
}

// One conversion: its arguments and the lines it reports before its result.
struct Run {
    Run(const Command& c, const pvxhost::FilterLibrary& f, const std::string& output_suffix,
        HostInstance* host_instance)
        : cmd(c),
          filter(f),
          first(c.positional[1]),
          second(c.positional[2] + output_suffix),
          instance(host_instance) {
        for (const std::string& o : cmd.options)
            option_pointers.push_back(o.c_str());
        option_pointers.push_back(nullptr);
    }

    const Command& cmd;
    const pvxhost::FilterLibrary& filter;
    std::string first;   // from: source; to: intermediate
    std::string second;  // from: intermediate or OUT; to: target
    HostInstance* instance;
    std::vector<const char*> option_pointers;
    std::vector<std::string> lines;
    bool unavailable = false;  // the filter lacks an export

    const char* const* options() const { return option_pointers.data(); }

    PvxCallback progress() const {
        if (!cmd.progress && cmd.stop_at < 0) return nullptr;
        return instance != nullptr ? reinterpret_cast<PvxCallback>(&OnProgressInstance)
                                   : reinterpret_cast<PvxCallback>(&OnProgress);
    }
    const PvxCallback* files() const {
        if (!cmd.ifs) return nullptr;
        return instance != nullptr ? InstanceFileTable() : pvxhost::HostFileTable();
    }

    template <typename Fn>
    Fn Export(const char* name) {
        Fn fn = filter.get<Fn>(name);
        if (fn == nullptr) {
            std::fprintf(stderr, "pvxhost: %s has no %s export\n", filter.path().c_str(), name);
            unavailable = true;
        }
        return fn;
    }
};

int WholeRun(Run& run) {
    const bool from = run.cmd.verb == "from";
    const char* a = run.first.c_str();
    const char* b = run.second.c_str();
    const char* format = run.cmd.format.c_str();
    if (run.instance != nullptr) {
        if (from) {
            std::fprintf(stderr, "pvxhost: \"from\" filters have no instance exports\n");
            run.unavailable = true;
            return kExitUnavailable;
        }
        if (run.cmd.ifs) {
            auto fn = run.Export<decltype(&iPLXtoIFS)>("iPLXtoIFS");
            if (fn == nullptr) return kExitUnavailable;
            return fn(run.instance, a, b, format, run.options(),
                      reinterpret_cast<PvxProgressInstFn>(run.progress()), run.files());
        }
        auto fn = run.Export<decltype(&iPLXto)>("iPLXto");
        if (fn == nullptr) return kExitUnavailable;
        return fn(run.instance, a, b, format, run.options(),
                  reinterpret_cast<PvxProgressInstFn>(run.progress()));
    }
    auto progress = reinterpret_cast<PvxProgressFn>(run.progress());
    if (run.cmd.ifs) {
        auto fn = run.Export<decltype(&PLXfromIFS)>(from ? "PLXfromIFS" : "PLXtoIFS");
        if (fn == nullptr) return kExitUnavailable;
        return fn(a, b, format, run.options(), progress, run.files());
    }
    auto fn = run.Export<decltype(&PLXfrom)>(from ? "PLXfrom" : "PLXto");
    if (fn == nullptr) return kExitUnavailable;
    return fn(a, b, format, run.options(), progress);
}

intptr_t StartBlocks(Run& run) {
    const char* format = run.cmd.format.c_str();
    if (run.instance != nullptr) {
        auto start = run.Export<decltype(&iStartPLXConverter)>("iStartPLXConverter");
        if (start == nullptr) return 0;
        return start(run.instance, run.first.c_str(), run.second.c_str(), format, run.options(),
                     run.files());
    }
    auto start = run.Export<decltype(&StartPLXConverter)>("StartPLXConverter");
    if (start == nullptr) return 0;
    return start(run.first.c_str(), run.second.c_str(), format, run.options(), run.files());
}

// The intermediate output collected block by block and written to OUT by the host itself.
int FromBlocks(Run& run) {
    auto get = run.Export<decltype(&GetPLXTempBlock)>("GetPLXTempBlock");
    auto stop = run.Export<decltype(&StopPLXConverter)>("StopPLXConverter");
    if (get == nullptr || stop == nullptr) return kExitUnavailable;
    intptr_t handle = StartBlocks(run);
    if (run.unavailable) return kExitUnavailable;
    if (handle == 0) {
        run.lines.push_back("start failed");
        return kExitStartFailed;
    }
    FILE* out = std::fopen(run.second.c_str(), "wb");
    int result = out == nullptr ? kExitCannotCreate : 0;
    std::vector<uint8_t> buffer(static_cast<size_t>(run.cmd.block));
    long blocks = 0;
    int32_t largest = 0;
    while (result == 0) {
        if (blocks == run.cmd.stop_after || host_signals::StopRequested()) {
            result = kExitStopped;
            break;
        }
        int32_t n = get(buffer.data(), run.cmd.block, handle);
        if (n <= 0) {
            result = -n;
            break;
        }
        ++blocks;
        if (n > largest) largest = n;
        if (n > run.cmd.block) {
            run.lines.push_back("block larger than the buffer: " + std::to_string(n));
            result = kExitSeparate;
        } else if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) !=
                   static_cast<size_t>(n)) {
            result = kExitWriteError;
        }
    }
    stop(handle);
    if (out != nullptr && std::fclose(out) != 0 && result == 0) result = kExitWriteError;
    // A failed run leaves no output behind, as in file mode.
    if (result != 0 && out != nullptr) std::remove(run.second.c_str());
    run.lines.push_back("blocks=" + std::to_string(blocks) + " largest=" + std::to_string(largest));
    return result;
}

// The intermediate input read by the host itself and handed over block by block, then a
// block of length 0 for its end.
int ToBlocks(Run& run) {
    const bool instance = run.instance != nullptr;
    auto put = instance ? nullptr : run.Export<decltype(&PutPLXTempBlock)>("PutPLXTempBlock");
    auto stop = instance ? nullptr : run.Export<decltype(&StopPLXConverter)>("StopPLXConverter");
    auto iput = instance ? run.Export<decltype(&iPutPLXTempBlock)>("iPutPLXTempBlock") : nullptr;
    auto istop = instance ? run.Export<decltype(&iStopPLXConverter)>("iStopPLXConverter") : nullptr;
    if (run.unavailable) return kExitUnavailable;
    FILE* in = std::fopen(run.first.c_str(), "rb");
    if (in == nullptr) return kExitCannotRead;
    intptr_t handle = StartBlocks(run);
    if (handle == 0) {
        std::fclose(in);
        if (run.unavailable) return kExitUnavailable;
        run.lines.push_back("start failed");
        return kExitStartFailed;
    }
    auto hand_over = [&](const void* data, int32_t length) {
        return instance ? iput(run.instance, data, length, handle) : put(data, length, handle);
    };
    std::vector<uint8_t> buffer(static_cast<size_t>(run.cmd.block));
    long blocks = 0;
    int result = 0;
    for (;;) {
        if (blocks == run.cmd.stop_after || host_signals::StopRequested()) {
            result = kExitStopped;
            break;
        }
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0) break;
        ++blocks;
        int32_t r = hand_over(buffer.data(), static_cast<int32_t>(n));
        if (r < 0) {
            result = -r;
            break;
        }
    }
    if (result == 0 && std::ferror(in)) result = kExitCannotRead;
    if (result == 0) {
        int32_t r = hand_over(buffer.data(), 0);
        if (r < 0) result = -r;
    }
    std::fclose(in);
    if (instance)
        istop(run.instance, handle);
    else
        stop(handle);
    run.lines.push_back("blocks=" + std::to_string(blocks));
    return result;
}

int Convert(Run& run) {
    if (run.cmd.verb == "from-blocks") return FromBlocks(run);
    if (run.cmd.verb == "to-blocks") return ToBlocks(run);
    return WholeRun(run);
}

void Print(const std::string& prefix, const std::vector<std::string>& lines, int result,
           bool with_result) {
    std::lock_guard<std::mutex> lock(g_print_lock);
    for (const std::string& line : lines)
        std::printf("%s%s\n", prefix.c_str(), line.c_str());
    if (with_result) std::printf("%sresult=%d\n", prefix.c_str(), result);
}

int RunConversions(const Command& cmd, const pvxhost::FilterLibrary& filter) {
    if (cmd.positional.size() != 3) return Usage();
    g_print_progress = cmd.progress;
    g_stop_at = cmd.stop_at;
    const bool concurrent = cmd.concurrent > 1;
    std::vector<HostInstance> instances(static_cast<size_t>(cmd.concurrent));
    for (int k = 0; k < cmd.concurrent; ++k) {
        instances[static_cast<size_t>(k)].run = k + 1;
        g_instances.insert(&instances[static_cast<size_t>(k)]);
    }
    std::vector<int> results(static_cast<size_t>(cmd.concurrent), 0);
    std::atomic<bool> unavailable{false};

    auto worker = [&](int k) {
        const std::string prefix = concurrent ? "run=" + std::to_string(k + 1) + " " : "";
        int result = 0;
        for (int rep = 0; rep < cmd.repeat; ++rep) {
            Run run(cmd, filter, concurrent ? "." + std::to_string(k + 1) : "",
                    cmd.instance ? &instances[static_cast<size_t>(k)] : nullptr);
            result = Convert(run);
            if (run.unavailable) {
                unavailable = true;
                return;
            }
            // Alone, the last run's result line is the program's last line.
            Print(prefix, run.lines, result, concurrent || rep + 1 < cmd.repeat);
        }
        results[static_cast<size_t>(k)] = result;
    };
    if (concurrent) {
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(cmd.concurrent));
        for (int k = 0; k < cmd.concurrent; ++k)
            threads.emplace_back(worker, k);
        for (std::thread& t : threads)
            t.join();
    } else {
        worker(0);
    }
    if (unavailable) return kExitUnavailable;
    int result = 0;
    for (int r : results) {
        if (r != 0) {
            result = r;
            break;
        }
    }
    if (cmd.instance) std::printf("instance-mismatches=%d\n", g_instance_mismatches.load());
    std::printf("result=%d\n", result);
    return result;
}

int RunInfo(const Command& cmd, const pvxhost::FilterLibrary& filter) {
    if (cmd.positional.size() < 2 || cmd.positional.size() > 3) return Usage();
    auto info = filter.get<decltype(&PLXGetInfo)>("PLXGetInfo");
    if (info == nullptr) {
        std::fprintf(stderr, "pvxhost: %s has no PLXGetInfo export\n", filter.path().c_str());
        return kExitUnavailable;
    }
    long type = 0, arg = 0;
    if (!ParseNumber(cmd.positional[1].c_str(), type)) return Usage();
    if (cmd.positional.size() == 3 && !ParseNumber(cmd.positional[2].c_str(), arg)) return Usage();
    if (cmd.language >= 0) info(8, cmd.language, nullptr);

    int32_t result;
    if (type == 5) {
        // The variants block: sized by type 2, filled into a global-memory block.
        int32_t size = info(2, 1, nullptr);
        plat::GlobalHandle handle = plat::GlobalAlloc(plat::kGlobalShare, size > 0 ? size : 1);
        result = info(5, static_cast<intptr_t>(handle), nullptr);
        auto* block = static_cast<const uint8_t*>(plat::GlobalLock(handle));
        for (int32_t i = 0; block != nullptr && i < result; ++i) {
            uint32_t name_at, code_at;
            std::memcpy(&name_at, block + 4 + 8 * i, 4);
            std::memcpy(&code_at, block + 8 + 8 * i, 4);
            std::printf("%s\t%s\n", block + name_at, block + code_at);
        }
        plat::GlobalUnlock(handle);
        plat::GlobalFree(handle);
    } else {
        char buffer[4096] = {};
        result = info(static_cast<int32_t>(type), arg, buffer);
        if (buffer[0] != '\0') std::printf("%s\n", buffer);
    }
    std::printf("result=%d\n", result);
    return result;
}

bool IsConversion(const std::string& verb) {
    return verb == "from" || verb == "to" || verb == "from-blocks" || verb == "to-blocks";
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::InstallStopSignals();
    Command cmd;
    if (!ParseCommandLine(argc, argv, cmd) || cmd.positional.empty()) return Usage();
    if (!IsConversion(cmd.verb) && cmd.verb != "info") return Usage();
    pvxhost::FilterLibrary filter(cmd.positional[0]);
    if (!filter.loaded()) {
        std::fprintf(stderr, "pvxhost: %s\n", filter.error().c_str());
        return kExitUnavailable;
    }
    int result = cmd.verb == "info" ? RunInfo(cmd, filter) : RunConversions(cmd, filter);
    std::fflush(stdout);
    return result;
}
