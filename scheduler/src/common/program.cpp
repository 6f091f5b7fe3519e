/*
 * Keeps one process-wide set of command-line settings, built with defaults at first use.
 */
#include "common/program.h"

namespace skdr {

ProgramState& Program() {
    static ProgramState state;
    return state;
}

}  // namespace skdr
