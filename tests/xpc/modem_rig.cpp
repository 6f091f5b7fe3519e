/*
 * Runs modemsim as a child process with two lines: the port under test uses COM1, and the test
 * plays the far end through a plain descriptor on COM2. The constructor writes the modem files,
 * starts the simulator, waits for its ready message and only then opens both ends; ok_ becomes
 * true only if every step worked. Until then drives the port in short entries while gathering what
 * the far end receives. StopSim ends the child and hands back what it wrote to standard error.
 */
#include "modem_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "driver.h"
#include "include/vlxpc.h"
#include "requests/netbfr.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

// POSIX leaves this declaration to the program; it passes the test's environment on to the child.
extern char** environ;

namespace xpctest {

namespace {

std::string Bin(const std::string& name) {
    return std::string(VORLIN_BIN_DIR) + "/" + name;
}

}  // namespace

ModemRig::ModemRig(const std::vector<std::string>& sim_options,
                   const std::vector<std::string>& params, std::map<std::string, int32_t> settings,
                   const std::string& modem_file) {
    env_ = std::make_unique<XpcEnv>(std::move(settings));
    const std::string dir = env_->dir();
    testfiles::WriteFile(dir + "/sim.mdm", modem_file);
    testfiles::WriteFile(dir + "/sim2.mdm", kSimSecondFile);
    std::vector<std::string> args = {Bin("modemsim"), "--line", "a=" + dir + "/COM1", "--line",
                                     "b=" + dir + "/COM2"};
    args.insert(args.end(), sim_options.begin(), sim_options.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = dir + "/sim.out";
    // Standard output is watched below for the ready message; standard error goes to a file of its
    // own, which StopSim returns.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&sim_, argv[0], &fa, nullptr, argv.data(), environ) != 0) sim_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (sim_ < 0) return;
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (testfiles::ReadFile(out).find("ready") == std::string::npos &&
           std::chrono::steady_clock::now() < ready_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop ends on the message or on the 20 second limit, so the file is read once more to
    // tell which.
    if (testfiles::ReadFile(out).find("ready") == std::string::npos) return;
    // Non-blocking mode lets FarRead stop when nothing is waiting, and O_NOCTTY keeps the line
    // from becoming the controlling terminal.
    far_ = ::open((dir + "/COM2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (far_ < 0) return;
    if (env_->InitPort("COM1", params, &h_) != 0) return;
    if (XPC_ProcessInit(h_, 1) != 0) return;
    if (xpc::Enter_Port(h_, true) != 0) {
        xpc::Leave_Port();
        return;
    }
    const uint16_t opened = xpc::Attach_PortDevice();
    xpc::Leave_Port();
    ok_ = opened == 0;
}

ModemRig::~ModemRig() {
    // The port's side closes while the simulator still runs. StopSim then finds env_ null and must
    // not ask it for a directory, hence its test.
    env_.reset();
    if (far_ >= 0) ::close(far_);
    StopSim();
}

std::string ModemRig::StopSim() {
    if (sim_ < 0) return {};
    ::kill(sim_, SIGTERM);
    // Waiting for the exit makes sure the output is complete before it is read. Clearing sim_
    // makes a second call, such as the destructor's, return at once.
    int status = 0;
    ::waitpid(sim_, &status, 0);
    sim_ = -1;
    return testfiles::ReadFile(env_ != nullptr ? env_->dir() + "/sim.out.err" : "");
}

bool ModemRig::Until(const std::function<void()>& step, const std::function<bool()>& done,
                     double seconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    for (;;) {
        bool finished = false;
        if (xpc::Enter_Port(h_, true) == 0) {
            xpc::RefreshTick();
            // The step and its check share one port entry, so nothing else changes the port
            // between them. If the entry fails both are skipped and the round counts as
            // unfinished. At least one round runs, however short the time.
            step();
            finished = done();
        }
        xpc::Leave_Port();
        if (finished) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Draining the far end each round keeps its unread output from piling up; the bytes stay
        // in far_seen_ for the test.
        FarRead();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ModemRig::FarWrite(const std::string& bytes) {
    if (far_ >= 0 && ::write(far_, bytes.data(), bytes.size()) < 0) {
    }
}

std::string ModemRig::FarRead() {
    char buf[512];
    for (;;) {
        const ssize_t n = far_ >= 0 ? ::read(far_, buf, sizeof buf) : -1;
        if (n <= 0) break;
        far_seen_.append(buf, static_cast<size_t>(n));
    }
    // The result is everything received since the start, not only the newest bytes.
    return far_seen_;
}

uint32_t ModemRig::DialBuffer(uint16_t function, const std::string& number,
                              const std::string& appended, uint32_t flags,
                              const std::string& script) {
    uint32_t h = 0;
    if (CoreNetbfrAlloc(h_, 700, 700, &h) != 0) return 0;
    XPC_AllocBuffer(h);
    xpc::Netbfr b(h);
    b.Put<uint16_t>(xpc::nb::kFunction, function);
    uint8_t* p = b.payload();
    // The zeroed payload supplies the terminators: each text is cut to 127 bytes, so a zero
    // follows it. The last field ends at 540 + 127 = 667, inside the 700 bytes. The flags are
    // copied bytewise because offset 2 isn't aligned for 32 bits.
    std::memset(p, 0, 700);
    std::memcpy(p + 2, &flags, 4);
    std::memcpy(p + 28, number.data(), number.size() < 127 ? number.size() : 127);
    std::memcpy(p + 412, appended.data(), appended.size() < 127 ? appended.size() : 127);
    std::memcpy(p + 540, script.data(), script.size() < 127 ? script.size() : 127);
    return h;
}

std::string ModemRig::Log() const {
    return testfiles::ReadFile(env_->dir() + "/vorlin.log");
}

}  // namespace xpctest
