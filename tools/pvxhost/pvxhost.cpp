// pvxhost: drives a conversion filter the way the product's import and export code does.
//
//   pvxhost [flags] from FILTER SOURCE INTERMEDIATE [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] to FILTER INTERMEDIATE TARGET [-f FORMAT] [-o OPTION]...
//   pvxhost [flags] info FILTER TYPE [ARG]
//
// Flags: --ifs (serve files through host callbacks), --repeat N (N runs in one process),
// --progress (print every progress report as "progress=N"), --stop-at P (answer -1, stop, to
// the report of P percent), --language L (info type 8 first).
// The last line is "result=N"; the exit status is N. A command line that cannot be used
// exits with 64, a filter that cannot be loaded or lacks the export with 69.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter_library.h"
#include "host_files.h"
#include "platform/global_memory.h"
#include "pvx/abi.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;

struct Command {
    std::string verb;
    std::vector<std::string> positional;
    std::string format;
    std::vector<std::string> options;
    bool ifs = false;
    bool progress = false;
    int stop_at = -1;
    int repeat = 1;
    int language = -1;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: pvxhost [--ifs] [--repeat N] [--progress] [--stop-at P] [--language L]\n"
                 "         from FILTER SOURCE INTERMEDIATE [-f FORMAT] [-o OPTION]...\n"
                 "       pvxhost ... to FILTER INTERMEDIATE TARGET [-f FORMAT] [-o OPTION]...\n"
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
        } else if (a == "--stop-at") {
            if (!next(v) || v < 0 || v > 100) return false;
            cmd.stop_at = static_cast<int>(v);
        } else if (a == "--repeat") {
            if (!next(v) || v < 1) return false;
            cmd.repeat = static_cast<int>(v);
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

int32_t OnProgress(int32_t percent) {
    if (g_print_progress) std::printf("progress=%d\n", percent);
    return percent == g_stop_at ? -1 : 0;
}

int RunConversion(const Command& cmd, const pvxhost::FilterLibrary& filter) {
    if (cmd.positional.size() != 3) return Usage();
    const bool from = cmd.verb == "from";
    std::vector<const char*> options;
    for (const std::string& o : cmd.options)
        options.push_back(o.c_str());
    options.push_back(nullptr);
    g_print_progress = cmd.progress;
    g_stop_at = cmd.stop_at;
    PvxProgressFn progress = cmd.progress || cmd.stop_at >= 0 ? &OnProgress : nullptr;

    int result = 0;
    for (int run = 0; run < cmd.repeat; ++run) {
        const char* a = cmd.positional[1].c_str();
        const char* b = cmd.positional[2].c_str();
        const char* format = cmd.format.c_str();
        if (cmd.ifs) {
            auto fn = filter.get<decltype(&PLXfromIFS)>(from ? "PLXfromIFS" : "PLXtoIFS");
            if (fn == nullptr) {
                std::fprintf(stderr, "pvxhost: %s has no %s export\n", filter.path().c_str(),
                             from ? "PLXfromIFS" : "PLXtoIFS");
                return kExitUnavailable;
            }
            result = fn(a, b, format, options.data(), progress, pvxhost::HostFileTable());
        } else {
            auto fn = filter.get<decltype(&PLXfrom)>(from ? "PLXfrom" : "PLXto");
            if (fn == nullptr) {
                std::fprintf(stderr, "pvxhost: %s has no %s export\n", filter.path().c_str(),
                             from ? "PLXfrom" : "PLXto");
                return kExitUnavailable;
            }
            result = fn(a, b, format, options.data(), progress);
        }
        if (run + 1 < cmd.repeat) std::printf("result=%d\n", result);
    }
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

}  // namespace

int main(int argc, char** argv) {
    Command cmd;
    if (!ParseCommandLine(argc, argv, cmd) || cmd.positional.empty()) return Usage();
    if (cmd.verb != "from" && cmd.verb != "to" && cmd.verb != "info") return Usage();
    pvxhost::FilterLibrary filter(cmd.positional[0]);
    if (!filter.loaded()) {
        std::fprintf(stderr, "pvxhost: %s\n", filter.error().c_str());
        return kExitUnavailable;
    }
    int result = cmd.verb == "info" ? RunInfo(cmd, filter) : RunConversion(cmd, filter);
    std::fflush(stdout);
    return result;
}
