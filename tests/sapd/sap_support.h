// What the SAP tests share: a fresh namespace, segment and temporary directory per test, the
// programs started with pipes, a node of the test's own that hears the segment, and SAP
// datagrams taken apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "platform/ipx.h"
#include "platform/process_lock.h"
#include "test_files.h"

namespace saptest {

// Sets environment variables for as long as it lives, and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // value null: unset.
    void Set(const char* name, const char* value);

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A program whose standard input and output are pipes of the test (its errors go to the
// test's own standard error).
class Program {
  public:
    Program(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {});
    ~Program();  // a program still running is killed
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    void WriteLine(const std::string& line);
    void CloseInput();
    // The next line of output, without its end; nothing after ms, or at the end of the output.
    std::optional<std::string> ReadLine(int ms);
    // The rest of the output until the program closes it (at most ms).
    std::vector<std::string> ReadAll(int ms);
    // The exit status once it has ended (at most ms), else -1 (then it is killed).
    int Wait(int ms);
    // False once it has ended (it is reaped then).
    bool Running();

  private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = -1;
};

// One SAP entry as it came off the wire.
struct Entry {
    uint16_t operation = 0;
    uint16_t type = 0;
    std::string name;  // up to the first NUL of the 48 bytes
    plat::ipx::Address address;
    uint16_t hops = 0;
};

struct Datagram {
    int64_t at_ms = 0;  // plat::MonotonicMilliseconds() when it was heard
    plat::ipx::Address from;
    std::vector<uint8_t> bytes;
    uint16_t operation() const;
    std::vector<Entry> entries() const;
};

// A socket of the test's node that hears what is sent to it, on a thread of its own.
class Listener {
  public:
    explicit Listener(uint16_t socket_number);
    ~Listener();
    bool bound() const { return bound_; }
    std::vector<Datagram> Heard();
    // Waits until done(heard) is true: false after ms.
    bool WaitUntil(const std::function<bool(const std::vector<Datagram>&)>& done, int ms);

  private:
    std::unique_ptr<plat::ipx::Socket> socket_;
    bool bound_ = false;
    std::mutex mutex_;
    std::vector<Datagram> heard_;
    std::thread thread_;
};

// The node the test's own sockets have, unless a test takes the machine's node.
inline constexpr const char* kTestNode = "020202020202";

class SapTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The node of the test's own sockets: kTestNode, or (empty) the machine's, which the
    // daemon has too. A fixture sets it in its constructor.
    std::string node_ = kTestNode;

    std::string Bin(const std::string& name) const;
    // sap-client with the arguments, reading further requests from the pipe ("-" last).
    std::unique_ptr<Program> StartClient(const std::vector<std::string>& args = {});
    // Hands one request line to a client and returns its answer line.
    std::string Request(Program& client, const std::string& line);
    // Runs sap-query with the arguments; its entries, and the count of "replies N".
    struct QueryResult {
        int status = -1;
        std::vector<std::string> lines;
        int replies = -1;
    };
    QueryResult Query(const std::vector<std::string>& args);

    // The objects in /dev/shm that belong to this test's namespace.
    std::vector<std::string> NamespaceObjects() const;
    std::string LogPath() const { return temp_.File("vsapdmn.log"); }

    testfiles::TempDir temp_;
    ScopedEnv env_;
    std::string ns_;
    uint16_t port_ = 0;
    std::unique_ptr<plat::ProcessLock> port_held_;
    bool started_ = false;
};

using testfiles::FreePort;
// "S1 0x1234 00000001:0a0a0a0a0a0a:8104": an advertise request line's words after the verb.
std::string ServiceWords(const std::string& name, uint16_t type, uint32_t net,
                         const std::string& node, uint16_t socket);

}  // namespace saptest
