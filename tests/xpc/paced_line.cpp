/*
 * Runs modemsim as a child process: the constructor spawns it and polls its output file for
 * "ready", and Stop, which the destructor also calls, ends and reaps it. A failed spawn or a
 * timed-out wait shows only as ready_ staying false.
 */
#include "paced_line.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace xpctest {

PacedLine::PacedLine(const std::string& path_a, const std::string& path_b,
                     const std::string& out_prefix, const PacedLineOptions& options)
    : out_(out_prefix) {
    std::vector<std::string> args = {std::string(VORLIN_BIN_DIR) + "/modemsim",
                                     "--null",
                                     "--line",
                                     "a=" + path_a,
                                     "--line",
                                     "b=" + path_b,
                                     "--bps",
                                     std::to_string(options.bps),
                                     "--ber",
                                     options.ber,
                                     "--seed",
                                     std::to_string(options.seed)};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = out_ + ".out", err = out_ + ".err";
    // Truncating matters: a "ready" left by an earlier run with the same prefix would end the wait
    // below too soon.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (pid_ < 0) return;
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready_) {
        ready_ = testfiles::ReadFile(out).find("ready") != std::string::npos;
        // After 20 s without "ready" the child keeps its pid_, so Stop still ends it.
        if (ready_ || std::chrono::steady_clock::now() > ready_by) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PacedLine::~PacedLine() {
    Stop();
}

std::string PacedLine::Stop() {
    // Makes a second Stop, such as the destructor's, return an empty string.
    if (pid_ < 0) return {};
    ::kill(pid_, SIGTERM);
    // Reaping first means the child has written all its output before .err is read.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ready_ = false;
    return testfiles::ReadFile(out_ + ".err");
}

}  // namespace xpctest
