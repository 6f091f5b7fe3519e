/*
 * Brings the core up, runs the scheduler's task inside it and ends the core again. ProgramStart
 * offers ConsoleEntry to CoreRunMain and, when that answers CORE_NOERROR, runs SkdrMain itself
 * between CoreTaskInit and CoreTaskEnd. SkdrMain parses the arguments and enters either the
 * Executive's or the Manager's main function, so one call takes one role.
 */
#include "program/skdr_main.h"

#include <cctype>
#include <cstdio>

#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "common/shared_layout.h"
#include "executive/executive.h"
#include "manager/manager.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

void PrintStatus(CoreStatus status) {
    char text[256];
    CoreErrorText(status, text, 255);
    std::printf("\r\n%s\r\n\r\n", text);
    std::fflush(stdout);
}

int ConsoleEntry(int argc, char** argv) {
    return ProgramStart(argc, argv);
}

}  // namespace

// Only the character after the dash selects the option, in either case, so "-Debug" counts as
// "-d". Unknown options and arguments without a dash are skipped.
CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a == nullptr || a[0] != '-') continue;
        switch (std::tolower(static_cast<unsigned char>(a[1]))) {
            case 'e':
                // "skdr -e 3" gives argc 3 and i 1; a missing number or any further argument makes
                // the whole line invalid.
                if (argc != 3 || i + 1 >= argc) {
                    c.valid = false;
                    return c;
                }
                c.executive = CoreTextToInt(argv[i + 1], CORE_WHOLE, 0);
                ++i;
                // Only slots 1 to 10 exist.
                if (!ValidExecutive(c.executive)) c.valid = false;
                break;
            case 'd':
                c.events_only = true;
                break;
            case 'f':
                // The path is taken even if it begins with a dash, and ++i keeps the loop from
                // reading it as an option. A last "-f" without a path is ignored.
                if (i + 1 < argc) {
                    const char* path = argv[++i];
                    CoreTextFromNative(path, CORE_WHOLE, c.single_db_path, 257);
                    c.single_db = true;
                }
                break;
            case 'w':
                c.in_process = true;
                break;
            default:
                break;
        }
    }
    return c;
}

CoreStatus SkdrMain(uint32_t task_context, int argc, char** argv) {
    (void)task_context;
    ReadStartDebugSettings();
    const CommandLine c = ParseCommandLine(argc, argv);
    if (!c.valid) {
        CoreLogMessage(msg::kInvalidArguments, 0);
        return 0;
    }
    if (c.executive != 0) {
        ExecutiveMain(c.executive);
        return 0;
    }
    // Set before ManagerMain is entered, because the flag is not among its arguments.
    Program().in_process = c.in_process;
    ManagerMain(c.single_db ? c.single_db_path : nullptr, c.events_only);
    return 0;
}

int ProgramStart(int argc, char** argv) {
    CoreStatus status = CoreInit(argc, argv);
    if (status != CORE_NOERROR) {
        if ((status & CORE_STATUS_SHOWN) == 0) PrintStatus(status);
        return 1;
    }
    CoreStatus task_status = CoreRunMain(ConsoleEntry, argc, argv, nullptr, nullptr);
    // Any other status skips the task and its message, but still passes through CoreTerm and gives
    // exit code -1.
    const bool run_here = task_status == CORE_NOERROR;
    if (run_here) {
        task_status = CoreTaskInit(argc, argv);
        if (task_status == CORE_NOERROR) {
            uint32_t context = 0;
            CoreTaskContext(&context, nullptr, nullptr);
            task_status = CoreTaskEnd(SkdrMain(context, argc, argv));
        }
        if (task_status != CORE_NOERROR && (task_status & CORE_STATUS_SHOWN) == 0) {
            char text[256];
            if (CoreErrorTextShow(task_status, text, 255) != 0) {
                std::printf("\r\n%s\r\n\r\n", text);
                std::fflush(stdout);
            }
        }
    }
    CoreTerm();
    return task_status == CORE_NOERROR ? 0 : -1;
}

}  // namespace skdr
