// The program's own agent classes: the agent (opens its run database with its owner's access
// control) and the action context (hands formula calls to the program's formula callback with
// the run data). Both live in the core's plain blocks.
#pragma once

#include <cstddef>

#include "vlcore/agents.h"
#include "vlcore/formula.h"

namespace skdr {

struct RunData;

class SkdrAgent : public CAssistant {
  public:
    explicit SkdrAgent(int in_process) : in_process_(in_process) {}
    ~SkdrAgent() override = default;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The agent's database: in an in-process Manager on a workstation opened plainly (options
    // 0x6000), otherwise for the agent's owner, so that the agent sees only what the owner may.
    CoreStatus OpenRunDatabase(CoreDb* db, int* must_close) override;

  private:
    int in_process_;
};

class SkdrActionCtx : public CDefActionCtx {
  public:
    SkdrActionCtx(RunData* run_data, CoreFormulaCallback formula)
        : run_data_(run_data), formula_(formula) {}
    ~SkdrActionCtx() override = default;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    CoreStatus PassToRunContext(void* argument) override;

    RunData* run_data() const { return run_data_; }
    void set_run_data(RunData* run_data) { run_data_ = run_data; }

  private:
    RunData* run_data_;
    CoreFormulaCallback formula_;
};

// The formula callback handed to the core during runs.
CoreStatus FormulaCallback(void* reserved, void* run_data, uint16_t function, CoreNote current,
                           uint16_t argc, const uint16_t* types, const CoreValueRef* values,
                           CoreHandle* result, uint32_t* result_length);

}  // namespace skdr
