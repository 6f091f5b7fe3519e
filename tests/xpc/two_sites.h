// Two sites on one machine, as real processes: sites a and b each have a namespace of their own
// (VLCORE_NS), a directory with their vorlin.ini (ServerName=SrvA and SrvB), data, log and the
// modem files, and COM1 on one of modemsim's two lines. Clients are xpcnet processes started
// in a site's environment; the first starts the site's selvad. Everything is stopped and
// removed with the rig, and what is left of the sites' shared objects can be asked for before.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace xpctest {

class TwoSites {
  public:
    // Starts modemsim (its options beyond the two lines) between the sites' COM1 at the port
    // speed; each site's vorlin.ini gets its settings lines too.
    TwoSites(const std::vector<std::string>& sim_options, const std::string& speed,
             const std::string& settings_a = "", const std::string& settings_b = "");
    ~TwoSites();
    TwoSites(const TwoSites&) = delete;
    TwoSites& operator=(const TwoSites&) = delete;

    bool ok() const { return sim_ > 0; }
    // Site 0 is a, site 1 b.
    const std::string& dir(int site) const { return dirs_[site].path(); }
    std::string Log(int site) const;

    // Starts xpcnet in the site's environment with the words; the client's number.
    size_t Client(int site, const std::vector<std::string>& words);
    // The client's exit status once it has ended (-1 when it has not within the seconds: it is
    // killed then).
    int WaitClient(size_t n, double seconds = 60);
    void Signal(size_t n, int signal);
    std::string Output(size_t n) const;
    std::string Errors(size_t n) const;  // with the traces of a daemon the client started

    // The site's daemons, as its log names them.
    std::vector<pid_t> Daemons(int site) const;
    // Whether every daemon of both sites has ended within the seconds.
    bool DaemonsEnded(double seconds) const;
    // The driver's objects ("NS:XPC_SDS", "NS:vlxpc.so") and the core's (the network pools)
    // left in the site's namespace.
    std::vector<std::string> Leftovers(int site) const;
    // Stops modemsim; what it printed at the end (what it carried, the commands each modem
    // received).
    std::string StopSim();

  private:
    testfiles::TempDir dirs_[2];
    std::string ns_[2];
    pid_t sim_ = -1;
    std::string sim_out_;
    std::vector<pid_t> clients_;
    std::vector<int> sites_;
};

}  // namespace xpctest
