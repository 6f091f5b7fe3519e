// The line language of agent actions.
#pragma once

#include <cstdint>
#include <string>

#include "vlcore/types.h"

class CAssistant;
class CDefActionCtx;

namespace vlcore {

struct ActionRun {
    CDefActionCtx* context = nullptr;
    CAssistant* agent = nullptr;
    int64_t deadline_ticks = 0;  // 0: no limit
};

// Runs the action's lines; returns the status that fails the run (0 when it ran), and sets
// the context's run status word for lines that failed.
CoreStatus RunAction(const ActionRun& run, const std::string& action);

}  // namespace vlcore
