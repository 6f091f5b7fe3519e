// Two xpclink, each with its own namespace and data directory, over modemsim: a file goes
// over the noisy, paced line byte-exact in both frame formats, and with the test settings that
// toss frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace {

std::string Bin(const std::string& name) {
    return std::string(VORLIN_BIN_DIR) + "/" + name;
}

// Starts a program with stdout going to the file out and stderr to out.err, both truncated first.
// Returns -1 when the spawn fails, so callers check for a pid above 0. args[0] must be a path,
// because posix_spawn does not search PATH.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& out) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Inherited VLCORE_ variables and VORLIN_INI are dropped before the caller's are added.
    // Otherwise a setting from the developer's shell could stand beside the test's own under the
    // same name.
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("VLCORE_", 0) != 0 && v.rfind("VORLIN_INI=", 0) != 0) all.push_back(v);
    }
    all.insert(all.end(), env.begin(), env.end());
    // The pointers are taken once the list is complete: a later push_back could move the strings
    // and leave envp dangling.
    std::vector<char*> envp;
    for (auto& e : all)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Blocks without a limit of its own; the xpclink processes are given --timeout 240. A normal exit
// gives its exit code, death by a signal gives 128, and a failed waitpid gives -1.
int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

struct Case {
    const char* name;
    bool enh_off;
    // Handed to modemsim as text, for its --ber option.
    const char* ber;
    size_t size;
    // Appended to the ini of both sides, so each setting needs its own newline at the end.
    const char* settings;  // more lines of vorlin.ini
};

class Transfer : public ::testing::TestWithParam<Case> {};

TEST_P(Transfer, FileArrivesByteExact) {
    const Case& c = GetParam();
    testfiles::TempDir dir;
    for (const char* d : {"a", "b", "com"})
        ASSERT_EQ(::mkdir(dir.File(d).c_str(), 0700), 0);
    std::string data(c.size, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated with the same
    // file.
    std::mt19937 rng(7);
    for (auto& ch : data)
        ch = static_cast<char>(rng());
    testfiles::WriteFile(dir.File("in.bin"), data);
    const std::string ini =
        std::string("XPC_PORTS=COM1\nXPC_PORT_COM1=1,0,0,0,4096,115200,0\n") + c.settings;
    testfiles::WriteFile(dir.File("a/vorlin.ini"), ini);
    testfiles::WriteFile(dir.File("b/vorlin.ini"), ini);
    ASSERT_EQ(::mkdir(dir.File("com/a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("com/b").c_str(), 0700), 0);
    // Each line's COM1 lies in a directory of its own, which env() passes to that side as
    // VLCORE_COMDIR. Both xpclink can therefore open a port of the same name and still get
    // opposite ends of the line.
    const pid_t sim =
        Spawn({Bin("modemsim"), "--null", "--line", "a=" + dir.File("com/a/COM1"), "--line",
               "b=" + dir.File("com/b/COM1"), "--bps", "115200", "--ber", c.ber, "--seed", "3"},
              {}, dir.File("sim.out"));
    ASSERT_GT(sim, 0);
    // modemsim's output goes to a file, so readiness is found by polling that file for the word,
    // for up to 20 seconds.
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (testfiles::ReadFile(dir.File("sim.out")).find("ready") == std::string::npos &&
           std::chrono::steady_clock::now() < ready_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The process id keeps parallel test runs apart and the side keeps the two links apart:
    // process 4711 gives xpcx4711a and xpcx4711b.
    auto env = [&](const std::string& side) {
        const std::string ns = "xpcx" + std::to_string(::getpid()) + side;
        return std::vector<std::string>{"VLCORE_NS=" + ns,
                                        "VLCORE_DATA=" + dir.File(side),
                                        "VLCORE_LOG=" + dir.File(side),
                                        "VLCORE_HOME=" + dir.File(side),
                                        "VORLIN_INI=" + dir.File(side + "/vorlin.ini"),
                                        "VLCORE_COMDIR=" + dir.File("com/" + side)};
    };
    std::vector<std::string> answer = {Bin("xpclink"), "--port",    "COM1",
                                       "--answer",     "--receive", dir.File("out.bin"),
                                       "--timeout",    "240"};
    std::vector<std::string> call = {Bin("xpclink"), "--port",           "COM1",      "--originate",
                                     "--send",       dir.File("in.bin"), "--timeout", "240"};
    // The option goes to both ends, so that they agree on the frame format.
    if (c.enh_off) {
        answer.push_back("--enh-off");
        call.push_back("--enh-off");
    }
    const pid_t a = Spawn(answer, env("a"), dir.File("a.out"));
    const pid_t b = Spawn(call, env("b"), dir.File("b.out"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The order of the two waits does not matter, as an ended child keeps its status until it is
    // collected. modemsim is stopped after both, since the line has to last until each link has
    // closed.
    const int rb = Wait(b);
    const int ra = Wait(a);
    ::kill(sim, SIGTERM);
    Wait(sim);
    EXPECT_EQ(rb, 0) << testfiles::ReadFile(dir.File("b.out.err"));
    EXPECT_EQ(ra, 0) << testfiles::ReadFile(dir.File("a.out.err"));
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents of both
    // files.
    EXPECT_TRUE(testfiles::ReadFile(dir.File("out.bin")) == data) << "the file differs";
    const std::string summary = testfiles::ReadFile(dir.File("a.out"));
    // rfind from position 0 tests for a prefix: the Enhanced case of 160 * 1024 bytes must begin
    // with "bytes=163840 seconds=".
    EXPECT_EQ(summary.rfind("bytes=" + std::to_string(c.size) + " seconds=", 0), 0u) << summary;
    // Nothing is left behind: the links, their side-band blocks and the shared objects go.
    EXPECT_FALSE(testfiles::Exists(dir.File("com/a/COM1")));
    EXPECT_FALSE(testfiles::Exists(dir.File("com/a/COM1.lines")));
    for (const char* side : {"a", "b"}) {
        // Must be built exactly as in env(), or the checks below would look for names that were
        // never used and pass.
        const std::string ns = "xpcx" + std::to_string(::getpid()) + side;
        for (const std::string& object :
             {ns + ":XPC_SDS", ns + ":vlxpc.so", "vlcore." + ns + ".pool.94011430",
              "vlcore." + ns + ".pool.94000001"})
            EXPECT_FALSE(testfiles::Exists("/dev/shm/vorlin-" + object)) << object;
    }
}

// Taken per bit, 8e-7 over the 1310720 bits of the Enhanced file means about one error, and 6e-6
// over the 786432 bits of the Normal file about five, before framing and resends. Tossed has a
// clean line, so its losses come from the toss settings.
INSTANTIATE_TEST_SUITE_P(Xpc, Transfer,
                         ::testing::Values(Case{"Enhanced", false, "8e-7", 160 * 1024, ""},
                                           Case{"Normal", true, "6e-6", 96 * 1024, ""},
                                           Case{"Tossed", false, "0", 24 * 1024,
                                                "XPC_TOSS_INCOMING=12\nXPC_TOSS_OUTGOING=1\n"}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
