// A fresh core environment for one test: its own namespace, data, log and home
// directories, removed with every machine-wide object of the namespace afterwards.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

namespace coretest {

class CoreEnv {
  public:
    // clock: VLCORE_CLOCK ("" for the system clock); ini: the text of vorlin.ini.
    explicit CoreEnv(const std::string& clock = "", const std::string& ini = "");
    ~CoreEnv();
    CoreEnv(const CoreEnv&) = delete;
    CoreEnv& operator=(const CoreEnv&) = delete;

    const std::string& ns() const { return ns_; }
    std::string data() const { return dir_.path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // "NAME=value" entries for programs started by the test.
    std::vector<std::string> Environment() const;
    void WriteIni(const std::string& text) const;
    // The log lines written so far.
    std::vector<std::string> LogLines() const;

  private:
    testfiles::TempDir dir_;
    std::string ns_;
};

// The built programs and the test helper.
std::string Bin(const std::string& program);
std::string Helper();

}  // namespace coretest
