/*
 * Gives the SAP tests surroundings of their own: environment changes that are undone, child
 * processes driven over pipes, and a thread that collects datagrams. SapTest::SetUp puts the
 * namespace, segment and temporary directory into the environment first and calls
 * plat::ipx::Startup after that; programs started later inherit the same variables. Requests go to
 * a Program through WriteLine, answers come back through ReadLine, and its exit status is
 * collected once and kept. The list of datagrams is shared between the listening thread and the
 * test under a mutex.
 */
#include "sap_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "sapd/sap_wire.h"

extern char** environ;

namespace saptest {

namespace {

// The pointers lead into the strings' own buffers, so the vector given here must stay alive and
// unchanged until execve. The null at the end is where execve stops reading argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

ScopedEnv::~ScopedEnv() {
    // Undone backwards because a name set twice is saved twice. With X unset, Set("X", "1") and
    // Set("X", "2") save nothing and then "1"; only undoing the last one first leaves X unset
    // again.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void ScopedEnv::Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// When a pipe or the fork fails, pid_ is -1 and started() is false. A path that cannot be executed
// still counts as started and shows only as exit status 127.
Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
    int in[2];
    int out[2];
    // Close-on-exec keeps these ends out of other programs the test starts; one of them holding a
    // copy of in[1] would keep this program from seeing the end of its input. The copies dup2
    // makes as 0 and 1 do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::vector<std::string> argv_strings{path};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared up to the '=': "TMPDIR=/tmp" is dropped when env holds "TMPDIR=/x",
        // so that no name stands twice in envp.
        for (const std::string& o : env)
            replaced = replaced || entry.substr(0, entry.find('=')) == o.substr(0, o.find('='));
        if (!replaced) env_strings.push_back(entry);
    }
    env_strings.insert(env_strings.end(), env.begin(), env.end());
    // Built before the fork: the test may have other threads, and then the child should not
    // allocate memory between fork and execve.
    std::vector<char*> argv = Pointers(argv_strings);
    std::vector<char*> envp = Pointers(env_strings);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Should the test itself die, its programs are asked to stop.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

Program::~Program() {
    CloseInput();
    // Once reaped, the pid may belong to another process, so no signal may go to it.
    if (pid_ > 0 && !reaped_) {
        // Asked first, so that a client stops its daemon; then ended.
        ::kill(pid_, SIGTERM);
        Wait(10000);
    }
    if (out_ >= 0) ::close(out_);
}

void Program::WriteLine(const std::string& line) {
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (in_ >= 0 && left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// The -1 lets the destructor call this again after a test did, without closing a descriptor number
// that has been given out anew.
void Program::CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

// Buffered lines are returned before the time is looked at. One read may bring several: "a\nb\nc"
// returns "a" and leaves "b\nc" for the next calls.
std::optional<std::string> Program::ReadLine(int ms) {
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    for (;;) {
        size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const int64_t left = deadline - plat::MonotonicMilliseconds();
        if (out_ < 0 || left <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(out_);
            out_ = -1;
            // Last words without a line end still count as a line, once; the next call finds the
            // buffer empty and out_ at -1.
            if (!buffered_.empty()) {
                std::string rest;
                rest.swap(buffered_);
                return rest;
            }
            return std::nullopt;
        }
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

std::vector<std::string> Program::ReadAll(int ms) {
    std::vector<std::string> lines;
    // One deadline covers all the lines: of 1000 ms, a first line that took 300 leaves 700 for the
    // next.
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    while (auto line = ReadLine(static_cast<int>(deadline - plat::MonotonicMilliseconds())))
        lines.push_back(*line);
    return lines;
}

int Program::Wait(int ms) {
    if (reaped_) return status_;
    if (pid_ <= 0) return -1;
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        // Looked at only after waitpid, so even with ms 0 a program that has already ended gives
        // its real status.
        if (plat::MonotonicMilliseconds() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            reaped_ = true;
            return -1;
        }
        plat::SleepMilliseconds(5);
    }
}

// Collecting the status here uses it up for the system, so it is kept for a later Wait.
bool Program::Running() {
    if (reaped_ || pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

uint16_t Datagram::operation() const {
    return bytes.size() >= 2 ? sapd::GetBe16(bytes.data()) : 0;
}

std::vector<Entry> Datagram::entries() const {
    std::vector<Entry> list;
    if (bytes.size() < 2) return list;
    // Only whole entries are taken. With entries of 64 bytes, a datagram of 194 has them at 2, 66
    // and 130.
    for (size_t at = 2; at + sapd::kEntrySize <= bytes.size(); at += sapd::kEntrySize) {
        const uint8_t* e = bytes.data() + at;
        Entry entry;
        entry.operation = operation();
        entry.type = sapd::GetBe16(e + sapd::kEntryType);
        const char* name = reinterpret_cast<const char*>(e + sapd::kEntryName);
        entry.name.assign(name, ::strnlen(name, sapd::kEntryNameSize));
        entry.address = plat::ipx::Address::FromWire(e + sapd::kEntryAddress);
        entry.hops = sapd::GetBe16(e + sapd::kEntryHops);
        list.push_back(entry);
    }
    return list;
}

Listener::Listener(uint16_t socket_number) {
    socket_ = plat::ipx::Socket::Open(plat::ipx::kProtocolIpx);
    // Without a bound socket no thread is started, and bound() stays false.
    if (socket_ == nullptr || socket_->Bind(socket_number) != 0) return;
    bound_ = true;
    thread_ = std::thread([this] {
        uint8_t data[plat::ipx::kMaxData];
        for (;;) {
            plat::ipx::Address from;
            int n = socket_->ReceiveFrom(data, sizeof data, &from);
            if (n < 0) {
                if (plat::ipx::LastError() == plat::ipx::kWsaEShutdown) return;
                continue;
            }
            Datagram d;
            d.at_ms = plat::MonotonicMilliseconds();
            d.from = from;
            d.bytes.assign(data, data + n);
            // The lock is held only to add the datagram, not while waiting for one, so Heard is
            // not held up by a quiet segment.
            std::lock_guard<std::mutex> hold(mutex_);
            heard_.push_back(std::move(d));
        }
    });
}

Listener::~Listener() {
    // The shutdown comes before the join because its error is what ends the thread's loop.
    if (socket_ != nullptr) socket_->Shutdown();
    if (thread_.joinable()) thread_.join();
}

std::vector<Datagram> Listener::Heard() {
    std::lock_guard<std::mutex> hold(mutex_);
    return heard_;
}

bool Listener::WaitUntil(const std::function<bool(const std::vector<Datagram>&)>& done, int ms) {
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    for (;;) {
        // Asked before the deadline is checked, so ms 0 still gives one look. Heard returns a
        // copy, so done runs without the lock.
        if (done(Heard())) return true;
        if (plat::MonotonicMilliseconds() >= deadline) return false;
        plat::SleepMilliseconds(10);
    }
}

std::string ServiceWords(const std::string& name, uint16_t type, uint32_t net,
                         const std::string& node, uint16_t socket) {
    char text[120];
    std::snprintf(text, sizeof text, "%s 0x%04x %08x:%s:%04x", name.c_str(), type, net,
                  node.c_str(), socket);
    return text;
}

void SapTest::SetUp() {
    ASSERT_FALSE(temp_.path().empty());
    ns_ = "sapt" + std::to_string(::getpid()) + "x" +
          std::to_string(plat::MonotonicMilliseconds() % 100000);
    port_ = FreePort(&port_held_);
    ASSERT_NE(port_, 0);
    env_.Set("VLCORE_NS", ns_.c_str());
    env_.Set("VORLIN_IPX_SEGMENT", ("127.255.255.255:" + std::to_string(port_)).c_str());
    env_.Set("TMPDIR", temp_.path().c_str());
    env_.Set("VSAPDMN_BROADCAST_MS", nullptr);
    env_.Set("VORLIN_IPX_NET", nullptr);
    // The test's node is taken by its own Startup only; the programs it starts have the
    // machine's.
    env_.Set("VORLIN_IPX_NODE", node_.empty() ? nullptr : node_.c_str());
    ASSERT_EQ(plat::ipx::Startup(), 0);
    started_ = true;
    ::unsetenv("VORLIN_IPX_NODE");
}

void SapTest::TearDown() {
    // gtest calls TearDown even when SetUp stopped at a failed assertion, so Cleanup runs only
    // after a Startup that succeeded.
    if (started_) plat::ipx::Cleanup();
}

std::string SapTest::Bin(const std::string& name) const {
    return std::string(VORLIN_BIN_DIR) + "/" + name;
}

std::unique_ptr<Program> SapTest::StartClient(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.push_back("-");
    return std::make_unique<Program>(Bin("sap-client"), all);
}

std::string SapTest::Request(Program& client, const std::string& line) {
    client.WriteLine(line);
    auto answer = client.ReadLine(20000);
    return answer ? *answer : "(no answer to " + line + ")";
}

SapTest::QueryResult SapTest::Query(const std::vector<std::string>& args) {
    Program query(Bin("sap-query"), args);
    QueryResult result;
    query.CloseInput();
    result.lines = query.ReadAll(30000);
    result.status = query.Wait(5000);
    // "replies 3" gives 3, read behind the 8 characters of "replies ". Without such a last line
    // the count stays -1, which differs from a reported 0.
    if (!result.lines.empty() && result.lines.back().rfind("replies ", 0) == 0) {
        result.replies = std::atoi(result.lines.back().c_str() + 8);
        result.lines.pop_back();
    }
    return result;
}

std::vector<std::string> SapTest::NamespaceObjects() const {
    std::vector<std::string> names;
    // The colon matters: without it the prefix for sapt7x12 would also match the objects of
    // sapt7x123.
    const std::string prefix = "vorlin-" + ns_ + ":";
    DIR* d = ::opendir("/dev/shm");
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        if (std::string(e->d_name).rfind(prefix, 0) == 0) names.emplace_back(e->d_name);
    }
    if (d != nullptr) ::closedir(d);
    return names;
}

}  // namespace saptest
