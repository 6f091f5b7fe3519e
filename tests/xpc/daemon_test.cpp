// The daemon selvad with real client processes (xpcnet), each test in a namespace of its own
// with a pseudo-terminal behind COM1: the first client starts one daemon and a second none,
// the daemon polls until the last client has left, polls as often as the settings say, lets
// an unneeded device go 500 ticks after it opened it, and a killed daemon is replaced; nothing
// of the namespace is left behind (the fixture removes what killed daemons leave and checks
// that no object of the namespace remains).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_block.h"
#include "test_files.h"
#include "vlcore/vlcore.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Bin(const std::string& name) {
    return std::string(VORLIN_BIN_DIR) + "/" + name;
}

bool Alive(pid_t pid) {
    return testfiles::ProcessAlive(pid);
}

// The seconds of the day of a trace line "HH:MM:SS.mmm PORT: text".
double TraceTime(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
    return h * 3600.0 + m * 60.0 + s + ms / 1000.0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class Daemon : public ::testing::Test {
  protected:
    void SetUp() override {
        // Daemons whose client has ended are reparented to this process and reaped here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ns_ = "xpcd" + std::to_string(::getpid()) + "n" + std::to_string(++counter_);
        char name[128];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ASSERT_EQ(::symlink(name, dir_.File("COM1").c_str()), 0);
        // Whatever the daemon writes to the line is read and dropped.
        drain_ = std::thread([this] {
            char b[256];
            while (!stop_) {
                if (::read(master_, b, sizeof b) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void TearDown() override {
        for (pid_t p : clients_)
            if (p > 0) ::kill(p, SIGKILL);
        for (pid_t p : clients_)
            if (p > 0) ::waitpid(p, nullptr, 0);
        for (pid_t p : Daemons())
            if (Alive(p)) ::kill(p, SIGKILL);
        Reap();
        stop_ = true;
        drain_.join();
        ::close(master_);
        ::close(slave_);
        RemoveNamespace();
        EXPECT_EQ(NamespaceObjects(), std::vector<std::string>{}) << "left in /dev/shm";
    }

    // Every shared object of the namespace: the core's ("vlcore.NS.*") and those of fixed
    // names the driver keeps ("NS:XPC_SDS", "NS:vlxpc.so"), which a daemon killed here never
    // removes.
    std::vector<std::string> NamespaceObjects() const {
        std::vector<std::string> names = plat::SharedBlock::List(ns_ + ":");
        CoreNamespaceObjects(
            ns_.c_str(),
            [](void* c, const char*, const char* name, uint32_t, int) {
                static_cast<std::vector<std::string>*>(c)->push_back(name);
            },
            &names);
        return names;
    }
    void RemoveNamespace() {
        for (const std::string& name : plat::SharedBlock::List(ns_ + ":"))
            plat::SharedBlock::Remove(name);
        CoreNamespaceClean(ns_.c_str(), nullptr);
    }

    void WriteIni(const std::string& more) {
        testfiles::WriteFile(dir_.File("vorlin.ini"),
                             "XPC_PORTS=COM1\nXPC_PORT_COM1=1,0,0,0,4096,19200,0\n" + more);
    }

    // Starts xpcnet with the words; its output in out<n>, its errors (and the traces of a
    // daemon it starts) in out<n>.err.
    pid_t Client(const std::vector<std::string>& words) {
        std::vector<std::string> args = {Bin("xpcnet"), "--ns", ns_};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            if (v.rfind("VLCORE_", 0) != 0 && v.rfind("VORLIN_INI=", 0) != 0) env.push_back(v);
        }
        for (const char* k : {"VLCORE_DATA=", "VLCORE_LOG=", "VLCORE_HOME=", "VLCORE_COMDIR="})
            env.push_back(k + dir_.path());
        env.push_back("VORLIN_INI=" + dir_.File("vorlin.ini"));
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = dir_.File("out" + std::to_string(clients_.size()));
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        clients_.push_back(pid);
        return pid;
    }
    int WaitClient(size_t n) {
        int status = 0;
        if (::waitpid(clients_[n], &status, 0) != clients_[n]) return -1;
        clients_[n] = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    std::string Output(size_t n) const {
        return testfiles::ReadFile(dir_.File("out" + std::to_string(n)));
    }
    std::string Errors(size_t n) const {
        return testfiles::ReadFile(dir_.File("out" + std::to_string(n) + ".err"));
    }
    std::string Log() const { return testfiles::ReadFile(dir_.File("vorlin.log")); }

    // The daemons the log names ("selvad: process N polls ...").
    std::vector<pid_t> Daemons() const {
        std::vector<pid_t> out;
        const std::regex line("selvad: process ([0-9]+) polls");
        const std::string log = Log();
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            out.push_back(static_cast<pid_t>(std::stol((*it)[1])));
        return out;
    }
    std::vector<pid_t> WaitForDaemons(size_t count, double seconds = 10) const {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Daemons().size() < count && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Daemons();
    }
    static bool WaitEnded(pid_t pid, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Alive(pid) && Clock::now() < end) {
            Reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Reap();
        return !Alive(pid);
    }
    static void Reap() {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    // The driver's and the network pools' objects left in the namespace (the core's registry
    // of settings is not the driver's).
    std::vector<std::string> DriverObjects() const {
        std::vector<std::string> names;
        CoreNamespaceObjects(
            ns_.c_str(),
            [](void* c, const char* kind, const char* name, uint32_t, int) {
                if (std::string(kind) != "registry")
                    static_cast<std::vector<std::string>*>(c)->push_back(name);
            },
            &names);
        return names;
    }

    testfiles::TempDir dir_;
    std::string ns_;
    int master_ = -1, slave_ = -1;
    std::thread drain_;
    std::atomic<bool> stop_{false};
    std::vector<pid_t> clients_;
    static inline int counter_ = 0;
};

// The first client starts the daemon, a second starts none; the daemon stays while any client
// is set up, polls idle ports cheaply, and ends (leaving nothing) after the last has left.
TEST_F(Daemon, OneDaemonServesEveryClientAndEndsAfterTheLast) {
    WriteIni("");
    // Long enough to outlast the second client and the measurement on a busy machine.
    Client({"wait", "6"});
    const std::vector<pid_t> first = WaitForDaemons(1);
    ASSERT_EQ(first.size(), 1u) << Log() << Errors(0);
    Client({"status", "+", "wait", "0.5"});
    EXPECT_EQ(WaitClient(1), 0) << Errors(1);
    EXPECT_NE(Output(1).find("status=0x0 port=COM1"), std::string::npos) << Output(1);
    EXPECT_EQ(Daemons().size(), 1u) << Log();
    // The daemon's own XPC_ProcessInit has not returned: the first client is still there.
    EXPECT_TRUE(Alive(first[0]));
    EXPECT_EQ(Log().find("the last client has left"), std::string::npos) << Log();
    // Idle, it takes little of the processor.
    auto cpu = [&] {
        const std::string text = testfiles::ProcFile(first[0], "stat");
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return -1.0;  // it has ended
        std::istringstream in(text.substr(close + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && in >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    const double before = cpu();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double after = cpu();
    ASSERT_GE(before, 0) << Log();
    ASSERT_GE(after, 0) << "the daemon ended while it was measured\n" << Log();
    const double share =
        (after - before) / std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(share, 0.2) << "the idle daemon takes " << share * 100 << "% of a processor";
    EXPECT_EQ(WaitClient(0), 0) << Errors(0);
    EXPECT_TRUE(WaitEnded(first[0], 5)) << Log();
    EXPECT_NE(Log().find("selvad: the last client has left"), std::string::npos) << Log();
    EXPECT_EQ(DriverObjects(), std::vector<std::string>{});
}

// XPC_POLL_SECONDS fixes the poll interval whatever XPC_POLL_RATE says; else the rate does.
TEST_F(Daemon, PollsAsOftenAsTheSettingsSay) {
    struct Case {
        const char* settings;
        double interval;
    };
    for (const Case& c :
         {Case{"XPC_POLL_SECONDS=2\nXPC_POLL_RATE=50\n", 2.0}, Case{"XPC_POLL_RATE=10\n", 0.1}}) {
        SCOPED_TRACE(c.settings);
        WriteIni(std::string("XPC_DISPLAY_POLL=1\n") + c.settings);
        const size_t n = clients_.size();
        Client({"wait", c.interval > 1 ? "7.5" : "1.5"});
        EXPECT_EQ(WaitClient(n), 0) << Errors(n);
        std::vector<double> polls;
        for (const std::string& line : Lines(Errors(n)))
            if (line.size() > 3 && line.compare(line.size() - 3, 3, ": <") == 0)
                polls.push_back(TraceTime(line));
        ASSERT_GE(polls.size(), 3u) << Errors(n);
        // The first poll comes at once; the later ones the interval apart.
        const double average = (polls.back() - polls[1]) / static_cast<double>(polls.size() - 2);
        EXPECT_NEAR(average, c.interval, c.interval * 0.1 + 0.012);
        for (pid_t p : Daemons())
            EXPECT_TRUE(WaitEnded(p, 5));
    }
}

// The device opened when the daemon sets the port up is let go 500 ticks later, since nothing
// needs it.
TEST_F(Daemon, AnUnneededDeviceGoesAfterFiveSeconds) {
    WriteIni("XPC_LOGINITTERM=1\nXPC_SHOW_FLAGS=1\n");
    Client({"wait", "6.5"});
    EXPECT_EQ(WaitClient(0), 0) << Errors(0);
    double opened = -1, released = -1;
    for (const std::string& line : Lines(Errors(0))) {
        if (opened < 0 && line.find("CommNTOpen: dev,cnt=") != std::string::npos &&
            line.find(",1, error=0x0") != std::string::npos)
            opened = TraceTime(line);
        if (line.find("Reset Cause:  Device no longer needed") != std::string::npos)
            released = TraceTime(line);
    }
    ASSERT_GE(opened, 0) << Errors(0);
    ASSERT_GE(released, 0) << Errors(0);
    EXPECT_NEAR(released - opened, 5.0, 0.35);
    for (pid_t p : Daemons())
        EXPECT_TRUE(WaitEnded(p, 5));
}

// A daemon killed with SIGKILL is noticed by the next client that sets itself up, which
// starts another; the new one ends when the clients have left.
TEST_F(Daemon, AKilledDaemonIsReplaced) {
    WriteIni("");
    Client({"wait", "3"});
    const std::vector<pid_t> first = WaitForDaemons(1);
    ASSERT_EQ(first.size(), 1u) << Log();
    ASSERT_EQ(::kill(first[0], SIGKILL), 0);
    ASSERT_TRUE(WaitEnded(first[0], 5));
    Client({"status"});
    EXPECT_EQ(WaitClient(1), 0) << Errors(1);
    const std::vector<pid_t> both = WaitForDaemons(2);
    ASSERT_EQ(both.size(), 2u) << Log();
    EXPECT_NE(both[1], first[0]);
    EXPECT_NE(Log().find("has gone; another is started"), std::string::npos) << Log();
    EXPECT_EQ(WaitClient(0), 0) << Errors(0);
    EXPECT_TRUE(WaitEnded(both[1], 5)) << Log();
    EXPECT_EQ(DriverObjects(), std::vector<std::string>{});
}

// A client killed while set up never leaves the port itself: the daemon notices its process
// gone, stops counting it, and ends as after the last client.
TEST_F(Daemon, AKilledClientIsForgotten) {
    WriteIni("");
    const pid_t client = Client({"wait", "60"});
    const std::vector<pid_t> daemon = WaitForDaemons(1);
    ASSERT_EQ(daemon.size(), 1u) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    EXPECT_EQ(WaitClient(0), 128);
    EXPECT_TRUE(WaitEnded(daemon[0], 6)) << Log();
    EXPECT_NE(Log().find("has ended without leaving the port"), std::string::npos) << Log();
}

// xpcnet's commands run in order in one client; a command line it cannot use starts nothing.
TEST_F(Daemon, XpcnetRunsItsCommandsInOneClient) {
    WriteIni("");
    const std::vector<std::vector<std::string>> unusable = {
        {"nosuch"}, {"status", "+"}, {"+", "status"}, {}};
    for (const auto& words : unusable) {
        const size_t n = clients_.size();
        Client(words);
        EXPECT_EQ(WaitClient(n), 2);
    }
    EXPECT_TRUE(Daemons().empty());
    const size_t n = clients_.size();
    Client({"params", "1,0,0,0,4096,9600", "+", "status", "+", "dial", "5552", "--product"});
    EXPECT_EQ(WaitClient(n), 1);  // the dial fails: no modem answers on the line
    const std::vector<std::string> lines = Lines(Output(n));
    ASSERT_EQ(lines.size(), 3u) << Output(n) << Errors(n);
    EXPECT_EQ(lines[0], "status=0x0");
    EXPECT_NE(lines[1].find("speed=9600"), std::string::npos) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("status=0x[1-9A-F][0-9A-F]* callid=0 speed=0 "
                                                      "seconds=[0-9.]+")))
        << lines[2];
    for (pid_t p : WaitForDaemons(1))
        EXPECT_TRUE(WaitEnded(p, 5));
}

}  // namespace
