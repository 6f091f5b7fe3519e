// What the command line sets for the whole process.
#pragma once

#include <cstdint>

namespace skdr {

struct ProgramState {
    bool in_process = false;   // "-w": the Manager runs Executive 1 itself
    bool events_only = false;  // "-d": the Manager makes the Executives' events, starts none
    bool single_db = false;    // "-f": one database only
    char single_db_path[257] = {};
};

ProgramState& Program();

}  // namespace skdr
