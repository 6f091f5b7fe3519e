// The program's task: debug settings, the command line and the choice of role.
#pragma once

#include <cstdint>

#include "vlcore/types.h"

namespace skdr {

// What the command line asks for.
struct CommandLine {
    bool valid = true;         // false: "-e" with other arguments beside it, or a bad number
    int executive = 0;         // "-e" n: the Executive role
    bool events_only = false;  // "-d"
    bool in_process = false;   // "-w"
    bool single_db = false;    // "-f" path
    char single_db_path[257] = {};
};

CommandLine ParseCommandLine(int argc, char** argv);
CoreStatus SkdrMain(uint32_t task_context, int argc, char** argv);

// The whole program: the core's start, the task, the core's end; the process's exit code.
int ProgramStart(int argc, char** argv);

}  // namespace skdr
