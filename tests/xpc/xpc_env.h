// A fresh driver environment for one test: its own VLCORE_NS namespace (so a segment and pool
// of its own), a scratch directory, settings given by the test, and everything removed after.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "test_files.h"

// A copy of a field of a packed block: the test macros bind references, which a packed field
// cannot give.
template <class T>
T Val(T value) {
    return value;
}

namespace xpctest {

class XpcEnv {
  public:
    explicit XpcEnv(std::map<std::string, int32_t> settings = {});
    ~XpcEnv();
    XpcEnv(const XpcEnv&) = delete;
    XpcEnv& operator=(const XpcEnv&) = delete;

    // Sets up COM<number> with the parameter texts 1 to n (parameter 0 is the port name);
    // returns the status, the port's handle in *handle.
    uint16_t InitPort(const std::string& name, const std::vector<std::string>& params,
                      uint32_t* handle, uint32_t existing = 0);
    const std::string& dir() const { return dir_.path(); }
    std::vector<std::string> TraceLines() const;
    void ClearTrace();

  private:
    testfiles::TempDir dir_;
    std::string ns_;
};

// Sets a setting of the current environment (and re-reads the settings).
void SetSetting(const std::string& key, int32_t value);

}  // namespace xpctest
