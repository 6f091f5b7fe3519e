/*
 * Runs the scheduler and its tools as real processes and watches them from outside, through /proc
 * and the log. The setup helpers go through the vldb tool, so databases and directory must be
 * filled before a Program starts if it is to find them at its start. A typical test then waits for
 * log lines, calls Quit and collects the exit status with Wait. Waiting is polling against real
 * time, whatever speed the simulated clock has.
 */
#include "skdr_harness.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "test_files.h"

namespace skdrtest {
namespace {

// The program name in stat stands in parentheses and may itself hold blanks or ')', so parsing
// starts after the last ')': "7 (a) b) S 42" gives state S and parent 42. A zombie yields -1 and
// so counts as gone.
int ParentOf(int pid) {
    const std::string text = testfiles::ProcFile(pid, "stat");
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = -1;
    rest >> state >> parent;
    return state == 'Z' ? -1 : parent;
}

std::string CommandLineOf(int pid) {
    std::string text = testfiles::ProcFile(pid, "cmdline");
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

}  // namespace

std::string Vldb(const std::vector<std::string>& args) {
    // A failed run marks the test as failed but does not stop it; the output is returned either
    // way.
    auto out = hosttest::RunProgram(Bin("vldb"), args);
    EXPECT_EQ(out.status, 0) << out.err;
    return out.out;
}

void ServerRecord(const std::vector<std::string>& items) {
    std::vector<std::string> args{"server", "--name", kServer};
    args.insert(args.end(), items.begin(), items.end());
    Vldb(args);
}

unsigned Agent(const std::string& db, const std::string& name,
               const std::vector<std::string>& more) {
    // VLCORE_DATA must be set before this call. An existing database is left alone, so options it
    // was created with survive.
    if (::access((std::string(std::getenv("VLCORE_DATA")) + "/" + db).c_str(), F_OK) != 0)
        Vldb({"create", db});
    // The first value of an option counts: the test's own go first.
    std::vector<std::string> args{"agent", db, "--name", name};
    args.insert(args.end(), more.begin(), more.end());
    for (const char* d : {"--trigger", "1", "--kind", "1", "--interval", "5", "--server", kServer,
                          "--owner", "CN=Ann Lee/O=Acme"})
        args.push_back(d);
    std::string out = Vldb(args);
    // Skips the five characters of "note ", so "note 12" gives 12.
    return static_cast<unsigned>(std::strtoul(out.c_str() + 5, nullptr, 10));  // "note N"
}

Program::Program(const std::vector<std::string>& args) {
    started_ = hosttest::StartProgram(Bin("skdr"), args);
}

Program::~Program() {
    // After a successful Wait the process has been collected and its pid may belong to another
    // one, so it must not be signalled.
    if (done_) return;
    // Listed before the kill, because orphans get a new parent and Children would no longer find
    // them.
    std::vector<int> children = Children();
    ::kill(started_.pid, SIGKILL);
    for (int c : children)
        ::kill(c, SIGKILL);
    hosttest::Finish(started_);
    // Children of a killed Manager belong to init now; wait until they are gone.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Signal 0 also succeeds for a zombie, hence the second test with ParentOf. All children share
    // the one deadline.
    for (int c : children)
        while (::kill(c, 0) == 0 && ParentOf(c) > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool Program::Running() const {
    return !done_ && ::kill(started_.pid, 0) == 0 && ParentOf(started_.pid) > 0;
}

hosttest::Outcome Program::Wait(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // On a timeout done_ stays false, so the destructor still kills the process.
    if (Running()) return hosttest::Outcome{};
    done_ = true;
    return hosttest::Finish(started_);
}

std::vector<int> Program::Children() const {
    std::vector<int> children;
    DIR* d = ::opendir("/proc");
    if (d == nullptr) return children;
    while (dirent* e = ::readdir(d)) {
        // Names that are not numbers give 0 and are passed over. Only direct children match.
        const int pid = std::atoi(e->d_name);
        if (pid > 0 && ParentOf(pid) == started_.pid) children.push_back(pid);
    }
    ::closedir(d);
    return children;
}

int Program::ExecutivePid(int n) const {
    // The closing blank keeps slot 1 from matching "-e 12"; CommandLineOf turns the final NUL into
    // a blank, so a last argument matches too.
    const std::string wanted = "-e " + std::to_string(n) + " ";
    for (int c : Children())
        if (CommandLineOf(c).find(wanted) != std::string::npos) return c;
    return -1;
}

void Quit() {
    auto out = hosttest::RunProgram(Bin("vlconsole"), {"quit", "MQ$SKDR"});
    EXPECT_EQ(out.status, 0) << out.err;
}

std::vector<std::string> LogWith(const CoreEnv& env, const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& l : env.LogLines())
        if (l.find(text) != std::string::npos) lines.push_back(l);
    return lines;
}

// Counts lines from the start of the log, so waiting for a repeat needs a count of 2. The log is
// looked at before the deadline, hence at least once even with 0 seconds.
bool WaitForLog(const CoreEnv& env, const std::string& text, int seconds, size_t count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (LogWith(env, text).size() >= count) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// "2026-03-02 10:10:05" gives 36000 + 600 + 5 = 36605. The date is ignored, so differences hold
// only within one day.
int LogSecond(const std::string& line) {
    if (line.size() < 19) return -1;
    return std::atoi(line.substr(11, 2).c_str()) * 3600 +
           std::atoi(line.substr(14, 2).c_str()) * 60 + std::atoi(line.substr(17, 2).c_str());
}

}  // namespace skdrtest
