// What the scheduler's tests share: skdr run as the server runs it (a Manager and the
// Executives it starts, in the test's own namespace and data directory), the log, and the
// tools that make databases, agents and the directory.
#pragma once

#include <string>
#include <vector>

#include "core_env.h"
#include "host_process.h"

namespace skdrtest {

using coretest::Bin;
using coretest::CoreEnv;

constexpr const char kServer[] = "CN=Srv1/O=Acme";

// vldb with the arguments; the test fails when it does not succeed. Its output.
std::string Vldb(const std::vector<std::string>& args);
// A server record for kServer with the items ("Key=value").
void ServerRecord(const std::vector<std::string>& items = {});
// An agent in the database (created when missing) running on kServer: its note id.
unsigned Agent(const std::string& db, const std::string& name,
               const std::vector<std::string>& more = {});

// A program started by the test (skdr in either role); whatever still runs of it and of the
// processes it started is killed when the object goes.
class Program {
  public:
    explicit Program(const std::vector<std::string>& args);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    int pid() const { return started_.pid; }
    bool Running() const;
    // Waits up to the real seconds for it to end; its outcome (status -1 when it did not end).
    hosttest::Outcome Wait(int seconds);
    // The processes it started that still run ("-e N" Executives of a Manager).
    std::vector<int> Children() const;
    // Its Executive of slot n, or -1.
    int ExecutivePid(int n) const;

  private:
    hosttest::Started started_;
    bool done_ = false;
};

// Asks the Manager to quit through its console queue.
void Quit();

// The log lines holding text.
std::vector<std::string> LogWith(const CoreEnv& env, const std::string& text);
// Waits up to the real seconds until the log holds count lines with text.
bool WaitForLog(const CoreEnv& env, const std::string& text, int seconds, size_t count = 1);
// The core clock's seconds of a log line ("YYYY-MM-DD HH:MM:SS ..."), as seconds of the day.
int LogSecond(const std::string& line);

}  // namespace skdrtest
