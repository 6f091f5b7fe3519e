// A port of this process on COM1 whose line is modemsim's line a, with line b at COM2 for the
// far end: the test starts modemsim, sets the port up as its device owner, steps the machines
// in-process with the port entered, and stops modemsim at the end (nothing is left behind).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim_modems.h"
#include "xpc_env.h"

namespace xpctest {

class ModemRig {
  public:
    // Starts modemsim with the given options (beyond the two lines) and sets COM1 up with the
    // port parameters 1 to n (the modem file as parameter 8).
    ModemRig(const std::vector<std::string>& sim_options, const std::vector<std::string>& params,
             std::map<std::string, int32_t> settings = {},
             const std::string& modem_file = kSimModemFile);
    ~ModemRig();
    ModemRig(const ModemRig&) = delete;
    ModemRig& operator=(const ModemRig&) = delete;

    bool ok() const { return ok_; }
    XpcEnv& env() { return *env_; }
    uint32_t handle() const { return h_; }
    // Runs step (port entered, tick refreshed) every 10 ms until done() holds or seconds pass;
    // whether done() held.
    bool Until(const std::function<void()>& step, const std::function<bool()>& done,
               double seconds);
    // Writes to modemsim's line b (the far end), as its terminal would.
    void FarWrite(const std::string& bytes);
    // What line b's terminal has received so far.
    std::string FarRead();
    // Stops modemsim and gives what it printed at the end (the commands each modem received).
    std::string StopSim();
    // A dial (code 1, 11 or 13) request buffer of the port with a 700-byte payload.
    // (script: the call script text at offset 540, a file name and optionally CR and its
    // arguments.)
    uint32_t DialBuffer(uint16_t function, const std::string& number,
                        const std::string& appended = "", uint32_t flags = 0,
                        const std::string& script = "");
    std::string Log() const;

  private:
    std::unique_ptr<XpcEnv> env_;
    pid_t sim_ = -1;
    int far_ = -1;
    uint32_t h_ = 0;
    bool ok_ = false;
    std::string far_seen_;
};

}  // namespace xpctest
