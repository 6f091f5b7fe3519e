// The Executive block (core block 45835, of this process only): what an Executive keeps for
// the callbacks of its runs. It never leaves the process, so it may hold addresses.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vlcore/agents.h"
#include "vlcore/formula.h"

namespace skdr {

struct ExecutiveBlock {
    int32_t number;
    CoreHandle input_queue;
    CoreHandle output_queue;
    uint8_t* claims;  // the database access table
    CCSIDocument* document;
    CoreScriptOutput output;
    char agent_name[130];  // of the current run
    char path[256];        // of the current run
    CoreFormulaCallback formula;
};
static_assert(std::is_trivial_v<ExecutiveBlock>);

// This process's Executive block, or null.
ExecutiveBlock* FindExecutiveBlock();

}  // namespace skdr
