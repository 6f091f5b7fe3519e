/*
 * Runs two sites as real processes joined by modemsim and cleans up after them. The constructor
 * writes each site's files and starts modemsim; Client then starts xpcnet processes whose output
 * goes to numbered files in the site's directory. A client's number indexes both clients_, where
 * the pid is cleared once collected, and sites_, which stays so that output can be read later.
 * Daemons are not started here but found through the process ids in the site's log. Clients should
 * be collected with WaitClient before DaemonsEnded is called, because that reaps any child of this
 * process.
 */
#include "two_sites.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "platform/shared_block.h"
#include "sim_modems.h"
#include "test_files.h"
#include "vlcore/vlcore.h"

extern char** environ;

namespace xpctest {
namespace {

using Clock = std::chrono::steady_clock;

std::string Bin(const std::string& name) {
    return std::string(VORLIN_BIN_DIR) + "/" + name;
}

bool Alive(pid_t pid) {
    return testfiles::ProcessAlive(pid);
}

// Takes the status of any ended child, clients and modemsim included. A later waitpid for such a
// pid fails, and WaitClient would then return -1 instead of the exit status.
void Reap() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// env is the whole environment of the child; nothing is added from this process. The words are
// copied because argv needs writable strings, and the copies live until posix_spawn has returned.
pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env,
            const std::string& out) {
    std::vector<std::string> args = words;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs = env;
    std::vector<char*> envp;
    envp.reserve(envs.size() + 1);
    for (auto& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Numbers the rigs of this process, so that two of them never share a namespace.
std::atomic<int> g_rigs{0};

}  // namespace

TwoSites::TwoSites(const std::vector<std::string>& sim_options, const std::string& speed,
                   const std::string& settings_a, const std::string& settings_b) {
    // Daemons whose client has ended are reparented to this process and reaped here.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The first rig of process 4711 gets the namespaces xpc2s4711n0a and xpc2s4711n0b.
    const std::string base = "xpc2s" + std::to_string(::getpid()) + "n" + std::to_string(g_rigs++);
    for (int s = 0; s < 2; ++s) {
        ns_[s] = base + (s == 0 ? "a" : "b");
        testfiles::WriteFile(dirs_[s].File("vorlin.ini"),
                             std::string("ServerName=") + (s == 0 ? "SrvA" : "SrvB") +
                                 "\nXPC_PORTS=COM1\nXPC_PORT_COM1=1,0,0,0,4096," + speed +
                                 ",0,sim.mdm\n" + (s == 0 ? settings_a : settings_b));
        testfiles::WriteFile(dirs_[s].File("sim.mdm"), kSimModemFile);
        testfiles::WriteFile(dirs_[s].File("sim2.mdm"), kSimSecondFile);
    }
    std::vector<std::string> words = {Bin("modemsim"), "--line", "a=" + dirs_[0].File("COM1"),
                                      "--line", "b=" + dirs_[1].File("COM1")};
    words.insert(words.end(), sim_options.begin(), sim_options.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    sim_out_ = dirs_[0].File("sim.out");
    const pid_t sim = Spawn(words, env, sim_out_);
    // sim_ is still -1 here, so ok() reports the failure.
    if (sim < 0) return;
    const auto ready_by = Clock::now() + std::chrono::seconds(20);
    while (testfiles::ReadFile(sim_out_).find("ready") == std::string::npos &&
           Clock::now() < ready_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Set before the last check because StopSim ends the process named by sim_. If modemsim did
    // not get ready, that call puts sim_ back to -1 and ok() is false.
    sim_ = sim;
    if (testfiles::ReadFile(sim_out_).find("ready") == std::string::npos) StopSim();
}

// Clients go first, since a running one could still start a daemon; then the daemons named in the
// logs, then modemsim. Shared objects are removed last, when the processes that used them have
// been killed.
TwoSites::~TwoSites() {
    for (pid_t p : clients_)
        if (p > 0) ::kill(p, SIGKILL);
    for (pid_t p : clients_)
        if (p > 0) ::waitpid(p, nullptr, 0);
    for (int s = 0; s < 2; ++s)
        for (pid_t p : Daemons(s))
            if (Alive(p)) ::kill(p, SIGKILL);
    Reap();
    StopSim();
    // The driver's objects of fixed names ("NS:XPC_SDS", "NS:vlxpc.so") go too: a daemon
    // killed here never removes them.
    for (const std::string& ns : ns_) {
        for (const std::string& name : plat::SharedBlock::List(ns + ":"))
            plat::SharedBlock::Remove(name);
        CoreNamespaceClean(ns.c_str(), nullptr);
    }
}

std::string TwoSites::Log(int site) const {
    return testfiles::ReadFile(dirs_[site].File("vorlin.log"));
}

size_t TwoSites::Client(int site, const std::vector<std::string>& words) {
    std::vector<std::string> args = {Bin("xpcnet"), "--ns", ns_[site]};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<std::string> env;
    // The inherited driver settings are left out, so that the site's own values set below are the
    // ones the client finds.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("VLCORE_", 0) != 0 && v.rfind("VORLIN_INI=", 0) != 0) env.push_back(v);
    }
    for (const char* k : {"VLCORE_DATA=", "VLCORE_LOG=", "VLCORE_HOME=", "VLCORE_COMDIR="})
        env.push_back(k + dirs_[site].path());
    env.push_back("VORLIN_INI=" + dirs_[site].File("vorlin.ini"));
    // Taken before the push, so that the output file's number equals the index in clients_ and
    // sites_. A failed spawn still gets a number, and WaitClient returns -1 for it.
    const size_t n = clients_.size();
    clients_.push_back(Spawn(args, env, dirs_[site].File("out" + std::to_string(n))));
    sites_.push_back(site);
    return n;
}

// Also returns -1 for an unknown number or a client already collected, so the exit status can be
// had once.
int TwoSites::WaitClient(size_t n, double seconds) {
    if (n >= clients_.size() || clients_[n] <= 0) return -1;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(clients_[n], &status, WNOHANG);
        if (got == clients_[n]) break;
        if (got < 0) return -1;
        if (Clock::now() > end) {
            ::kill(clients_[n], SIGKILL);
            ::waitpid(clients_[n], nullptr, 0);
            // Clearing the pid keeps Signal and the destructor from signalling a process that has
            // since been given the same number.
            clients_[n] = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    clients_[n] = -1;
    // Death by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void TwoSites::Signal(size_t n, int signal) {
    if (n < clients_.size() && clients_[n] > 0) ::kill(clients_[n], signal);
}

std::string TwoSites::Output(size_t n) const {
    return n < sites_.size() ? testfiles::ReadFile(dirs_[sites_[n]].File("out" + std::to_string(n)))
                             : std::string();
}

std::string TwoSites::Errors(size_t n) const {
    return n < sites_.size()
               ? testfiles::ReadFile(dirs_[sites_[n]].File("out" + std::to_string(n) + ".err"))
               : std::string();
}

// Lists every daemon the log has named, ended ones too, so callers test each with Alive. A line
// with "selvad: process 4711 polls" yields 4711.
std::vector<pid_t> TwoSites::Daemons(int site) const {
    std::vector<pid_t> out;
    const std::regex line("selvad: process ([0-9]+) polls");
    const std::string log = Log(site);
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        out.push_back(static_cast<pid_t>(std::stol((*it)[1])));
    return out;
}

bool TwoSites::DaemonsEnded(double seconds) const {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Ended daemons reparented to this process stay zombies until reaped, so this comes before
        // the test in each round.
        Reap();
        bool any = false;
        for (int s = 0; s < 2; ++s)
            for (pid_t p : Daemons(s))
                any = any || Alive(p);
        // Tested before the deadline, so even 0 seconds gives one full look. With no daemon in
        // either log the answer is true.
        if (!any) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> TwoSites::Leftovers(int site) const {
    std::vector<std::string> names = plat::SharedBlock::List(ns_[site] + ":");
    CoreNamespaceObjects(
        ns_[site].c_str(),
        [](void* c, const char* kind, const char* name, uint32_t, int) {
            // Registry entries are not counted as leftovers. The lambda captures nothing and
            // reaches the list through the context pointer.
            if (std::string(kind) != "registry")
                static_cast<std::vector<std::string>*>(c)->push_back(name);
        },
        &names);
    return names;
}

// May be called repeatedly: once modemsim is gone, it just reads the report again. Waiting for the
// exit before reading makes sure the closing report is in the file.
std::string TwoSites::StopSim() {
    if (sim_ <= 0) return testfiles::ReadFile(sim_out_ + ".err");
    ::kill(sim_, SIGTERM);
    ::waitpid(sim_, nullptr, 0);
    sim_ = -1;
    return testfiles::ReadFile(sim_out_ + ".err");
}

}  // namespace xpctest
