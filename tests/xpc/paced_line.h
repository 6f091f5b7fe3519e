// A null-modem cable paced at a bit rate between two paths: modemsim --null started by the
// test (or benchmark) itself, its lines linked at the two paths, stopped with the object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace xpctest {

struct PacedLineOptions {
    uint32_t bps = 115200;
    std::string ber = "0";  // bit error rate, as modemsim takes it
    unsigned seed = 1;
};

class PacedLine {
  public:
    // Starts modemsim with lines a and b linked at the two paths; its output goes to
    // out_prefix + ".out" and ".err".
    PacedLine(const std::string& path_a, const std::string& path_b, const std::string& out_prefix,
              const PacedLineOptions& options);
    ~PacedLine();
    PacedLine(const PacedLine&) = delete;
    PacedLine& operator=(const PacedLine&) = delete;

    // Whether modemsim runs with both lines linked.
    bool ready() const { return ready_; }
    // Stops modemsim and gives its last words (what each direction carried and damaged).
    std::string Stop();

  private:
    pid_t pid_ = -1;
    std::string out_;
    bool ready_ = false;
};

}  // namespace xpctest
