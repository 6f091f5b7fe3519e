// vsapdmn as the server starts it: through sap-client, with sap-query and a node of the test's
// own on the segment, each test in a namespace, a segment and a temporary directory of its own.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include <signal.h>
#include <sys/mman.h>

#include "platform/object_namespace.h"
#include "platform/process.h"
#include "platform/process_lock.h"
#include "sap_support.h"
#include "sapd/sap_wire.h"

namespace saptest {
namespace {

// The 1 passed to ServiceWords is the network, which the replies show as "net 00000001". The
// socket defaults to 0x8104, so a test names one only where the address matters.
std::string Advertise(const std::string& name, uint16_t type, const std::string& node,
                      uint16_t socket = 0x8104) {
    return "advertise " + ServiceWords(name, type, 1, node, socket);
}

// Makes a node address of twelve hex digits whose last byte is i: Node(4) is "030303030304" and
// Node(11) is "03030303030b". Keep i within 0 to 255, as a larger value prints more than two
// digits and the text is no longer six bytes.
std::string Node(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "0303030303%02x", i);
    return text;
}

// The names of the entries with the hops given, over the datagrams.
std::multiset<std::string> Names(const std::vector<Datagram>& heard, uint16_t hops) {
    // A multiset keeps repeats, so a test that compares the whole result for equality also proves
    // that no name was heard twice with these hops.
    std::multiset<std::string> names;
    for (const Datagram& d : heard) {
        for (const Entry& e : d.entries())
            if (e.hops == hops) names.insert(e.name);
    }
    return names;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Only differences and deadlines are taken from this clock. The withdrawal test subtracts its
// value from Datagram::at_ms, so the two must stay on the same clock.
int64_t Now() {
    return plat::MonotonicMilliseconds();
}

// Follows a full table through both ways of reading it: the broadcasts that a listener overhears,
// and the replies that sap-query gets for a type, for all types and for a type nobody offers.
TEST_F(SapTest, FourServicesOfOneTypeGoOutInTwoDatagramsAndQueriesFilterByType) {
    Listener ears(sapd::kSapSocket);
    ASSERT_TRUE(ears.bound());
    auto client = StartClient();
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "S" + std::to_string(i);
        EXPECT_EQ(Request(*client, Advertise(name, 0x1234, Node(i))),
                  "advertise " + name + " 0x1234 result 0");
    }
    // The broadcast after the fourth: 194 bytes with three entries, then 66 with one.
    auto whole_round = [](const std::vector<Datagram>& heard) {
        // Looks at each neighbouring pair of datagrams. Writing the bound as i + 1 < size() keeps
        // it right for an empty list, where size() - 1 would wrap around.
        for (size_t i = 0; i + 1 < heard.size(); ++i) {
            // A datagram is a two-byte operation followed by 64 bytes for each entry, hence 2 + 3
            // * 64 = 194 and 2 + 64 = 66.
            if (heard[i].bytes.size() != 194 || heard[i + 1].bytes.size() != 66) continue;
            std::vector<Datagram> round{heard[i], heard[i + 1]};
            // The sizes alone do not say which services were sent, so the names of the pair are
            // compared too, without regard to their order.
            if (Names(round, 1) == std::multiset<std::string>{"S1", "S2", "S3", "S4"}) return true;
        }
        return false;
    };
    EXPECT_TRUE(ears.WaitUntil(whole_round, 5000));
    // The broadcast must come from the daemon's machine node and from a dynamically assigned
    // socket, not from the SAP socket it is sent to.
    const Datagram first = ears.Heard().at(0);
    EXPECT_EQ(first.operation(), sapd::kGeneralResponse);
    EXPECT_EQ(first.from.node, plat::ipx::MachineNode());
    EXPECT_GE(first.from.socket, plat::ipx::kFirstDynamicSocket);
    EXPECT_LE(first.from.socket, plat::ipx::kLastDynamicSocket);

    // A fifth service with a type, node and socket of its own, so that a reply which ignored the
    // type asked for would show up in the counts below.
    EXPECT_EQ(Request(*client, Advertise("T1", 0x9999, "0a0b0c0d0e0f", 0x4000)),
              "advertise T1 0x9999 result 0");
    struct Case {
        std::vector<std::string> args;
        int replies;
        std::vector<std::string> lines;  // empty: only counted
        size_t entries;
    };
    // With three entries to a datagram, the five services asked for by 0xffff (all types) come in
    // 2 replies, 3 + 2, and the four of type 0x1234 also in 2, 3 + 1. A general query without a
    // match gets no reply at all rather than an empty one, and a nearest query gets one entry at
    // most.
    const Case cases[] = {
        {{"--wait", "600", "general", "0xffff"}, 2, {}, 5},
        {{"--wait", "600", "general", "0x1234"}, 2, {}, 4},
        {{"--wait", "600", "general", "0x9999"},
         1,
         {"op 2 type 0x9999 name T1 net 00000001 node 0a0b0c0d0e0f socket 0x4000 hops 1"},
         1},
        {{"--wait", "600", "general", "0x5555"}, 0, {}, 0},
        // Nearest: the first live service of the type in table order, which fills from its
        // end: S4 stands first.
        {{"--wait", "600", "nearest", "0x1234"},
         1,
         {"op 4 type 0x1234 name S4 net 00000001 node 030303030304 socket 0x8104 hops 1"},
         1},
        {{"--wait", "600", "nearest", "0x5555"}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        QueryResult q = Query(c.args);
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.replies, c.replies) << c.args[2] << " " << c.args[3];
        EXPECT_EQ(q.lines.size(), c.entries) << c.args[2] << " " << c.args[3];
        // The text of the lines is compared only where a case gives it; the other cases rest on
        // the two counts above.
        if (!c.lines.empty()) {
            EXPECT_EQ(q.lines, c.lines);
        }
    }
    for (int i = 1; i <= 4; ++i)
        Request(*client, "withdraw S" + std::to_string(i) + " 0x1234");
    EXPECT_EQ(Request(*client, "withdraw T1 0x9999"), "withdraw T1 0x9999 result 0");
    client->CloseInput();
    // ReadLine has no value when no line comes in time; value_or turns that into a failed
    // comparison instead of an access to an empty optional.
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");
    EXPECT_EQ(client->Wait(10000), 0);
}

TEST_F(SapTest, AWithdrawalGoesOutOnceWithHops16AndIsGoneFromTheNextBroadcasts) {
    // Must come before StartClient, so that the daemon started through the client finds the
    // shorter period in its environment.
    env_.Set("VSAPDMN_BROADCAST_MS", "300");
    Listener ears(sapd::kSapSocket);
    auto client = StartClient();
    Request(*client, Advertise("S1", 0x1234, Node(1)));
    Request(*client, Advertise("S2", 0x1234, Node(2)));
    // Both services must have been on the air together before the withdrawal; otherwise S1 missing
    // from later broadcasts would prove nothing.
    ASSERT_TRUE(ears.WaitUntil(
        [](const auto& heard) { return !heard.empty() && heard.back().entries().size() == 2; },
        5000));
    const int64_t withdrawn = Now();
    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
    // Index of the datagram that announces S1 with 16 hops. It is set inside the predicate and
    // then used on later results of Heard(), which works only as long as the listener appends to
    // its list and never drops or reorders datagrams.
    size_t going_down = 0;
    ASSERT_TRUE(ears.WaitUntil(
        [&](const std::vector<Datagram>& heard) {
            for (size_t i = 0; i < heard.size(); ++i) {
                for (const Entry& e : heard[i].entries()) {
                    if (e.name == "S1" && e.hops == 16) {
                        going_down = i;
                        return true;
                    }
                }
            }
            return false;
        },
        5000));
    const std::vector<Datagram> so_far = ears.Heard();
    EXPECT_LT(so_far[going_down].at_ms - withdrawn, 1000);
    // Two more broadcasts, a period apart: S2 only.
    ASSERT_TRUE(
        ears.WaitUntil([&](const auto& heard) { return heard.size() >= going_down + 3; }, 5000));
    const std::vector<Datagram> heard = ears.Heard();
    // Equality with a single S1 covers the whole time heard: the withdrawal was announced once and
    // not repeated in a later broadcast.
    EXPECT_EQ(Names(heard, 16), std::multiset<std::string>{"S1"});
    for (size_t i = going_down + 1; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i].entries().size(), 1u);
        EXPECT_EQ(heard[i].entries()[0].name, "S2");
    }
    // Measured between two ordinary broadcasts, because the withdrawal goes out outside the
    // regular rhythm. Against the 300 ms set above, 50 ms too early and 1200 ms too late are still
    // accepted.
    const int64_t period = heard[going_down + 2].at_ms - heard[going_down + 1].at_ms;
    EXPECT_GE(period, 250);
    EXPECT_LE(period, 1500);
    QueryResult q = Query({"--wait", "500", "general", "0xffff"});
    ASSERT_EQ(q.lines.size(), 1u);
    // The blank after S2 is part of the search, so a longer name that begins with S2 would not
    // match.
    EXPECT_TRUE(Contains(q.lines[0], "name S2 ")) << q.lines[0];
    EXPECT_EQ(Request(*client, "withdraw S2 0x1234"), "withdraw S2 0x1234 result 0");
}

// Advertising a name and type that are already in the table replaces the address without counting
// as another service. The counts cannot be seen directly, so the test shows it by the daemon
// ending after one withdrawal.
TEST_F(SapTest, ReadvertisingOverwritesTheAddressAndOneWithdrawalStillEndsTheDaemon) {
    auto client = StartClient();
    EXPECT_EQ(Request(*client, Advertise("S1", 0x1234, Node(1))), "advertise S1 0x1234 result 0");
    EXPECT_EQ(Request(*client, Advertise("S1", 0x1234, "040404040404", 0x9000)),
              "advertise S1 0x1234 result 0");
    QueryResult q = Query({"--wait", "500", "general", "0x1234"});
    // Comparing the whole list shows two things at once: the new node and socket are served, and
    // the old entry is not listed beside them.
    EXPECT_EQ(q.lines, (std::vector<std::string>{"op 2 type 0x1234 name S1 net 00000001 node "
                                                 "040404040404 socket 0x9000 hops 1"}));
    // The counts did not change: this one withdrawal leaves nothing advertised.
    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
    // The daemon has ended with its last service, so the client's answer to this request is the
    // exit line in place of a result, and its own exit status becomes 1.
    EXPECT_EQ(Request(*client, Advertise("S2", 0x1234, Node(2))), "daemon exit 0");
    EXPECT_EQ(client->Wait(10000), 1);  // the advertise after the end was not answered
}

TEST_F(SapTest, AnEleventhServiceGrowsTheTable) {
    auto client = StartClient();
    for (int i = 1; i <= 11; ++i) {
        const std::string name = "S" + std::to_string(i);
        EXPECT_EQ(Request(*client, Advertise(name, 0x1234, Node(i))),
                  "advertise " + name + " 0x1234 result 0");
    }
    QueryResult q = Query({"--wait", "600", "general", "0xffff"});
    // Eleven entries at three to a datagram make 3 + 3 + 3 + 2, so four replies.
    EXPECT_EQ(q.replies, 4);
    std::set<std::string> names;
    // Cuts out the text between "name " (five characters) and " net": a line with "name S11 net"
    // yields "S11". The set then holds eleven names only if none of them is missing or doubled.
    for (const std::string& line : q.lines)
        names.insert(
            line.substr(line.find("name ") + 5, line.find(" net") - line.find("name ") - 5));
    EXPECT_EQ(names.size(), 11u);
    EXPECT_EQ(names.count("S11"), 1u);
}

// Takes two services down one after the other. The first withdrawal must leave the daemon serving,
// the second must be answered before the daemon goes.
TEST_F(SapTest, TheLastWithdrawalIsAnsweredAndTheDaemonEndsWithinASecond) {
    Listener ears(sapd::kSapSocket);
    auto client = StartClient();
    Request(*client, Advertise("A", 0x1234, Node(1)));
    Request(*client, Advertise("B", 0x1234, Node(2)));
    EXPECT_EQ(Request(*client, "withdraw A 0x1234"), "withdraw A 0x1234 result 0");
    EXPECT_EQ(Query({"--wait", "400", "nearest", "0x1234"}).replies, 1);  // B still served
    EXPECT_EQ(Request(*client, "withdraw B 0x1234"), "withdraw B 0x1234 result 0");
    // Taken after the answer was read, so the second allowed below covers only the daemon's way
    // out and not the handling of the request.
    const int64_t answered = Now();
    client->CloseInput();
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");
    EXPECT_LT(Now() - answered, 1000);
    EXPECT_EQ(client->Wait(5000), 0);
    EXPECT_TRUE(
        ears.WaitUntil([](const auto& heard) { return Names(heard, 16).count("B") == 1; }, 2000));
    // A and B each occur exactly once with 16 hops, so the shutdown does not announce A again
    // after its own withdrawal.
    EXPECT_EQ(Names(ears.Heard(), 16), (std::multiset<std::string>{"A", "B"}));
    // Looked at only after the client has been waited for, since objects of the namespace may
    // exist as long as either program runs.
    EXPECT_TRUE(NamespaceObjects().empty());
}

// Starts vsapdmn directly, so nobody has created the events it expects to open. It must give up by
// itself with status 0, both with and without the log.
TEST_F(SapTest, WithoutTheClientsEventsTheDaemonLeavesAndLeavesNothing) {
    // The order matters: the run without debugging comes first, because the log written by the
    // other run would still be there when its absence is checked.
    for (bool debug : {false, true}) {
        std::vector<std::string> args;
        if (debug) args.push_back("VSAP_DEBUG_ALL");
        const int64_t started = Now();
        Program daemon(Bin("vsapdmn"), args);
        daemon.CloseInput();
        EXPECT_EQ(daemon.Wait(10000), 0);
        EXPECT_LT(Now() - started, 5000);
        EXPECT_TRUE(NamespaceObjects().empty());
        if (!debug) {
            EXPECT_FALSE(testfiles::Exists(LogPath()));
        } else {
            const std::string log = testfiles::ReadFile(LogPath());
            // rfind with position 0 can match only at the very start, so this asks whether the log
            // begins with the line.
            EXPECT_EQ(log.rfind("Main>\t Starting\r\n", 0), 0u) << log;
            // Error 2 is the Windows code for something that was not found, here the event that no
            // client has made.
            EXPECT_TRUE(Contains(log, "SapDaemonInit>\t Open SAPInit Event Error = 2\r\n")) << log;
            EXPECT_TRUE(Contains(log, "SapBroadCasterThread>\t Exiting\r\n")) << log;
        }
    }
    // Not even the namespace's daemon lock stays: a daemon can start at once.
    auto client = StartClient();
    EXPECT_EQ(Request(*client, Advertise("S1", 0x1234, Node(1))), "advertise S1 0x1234 result 0");
}

// S1 is advertised before the log is on, S2 while it is on and S3 after it is off; the log must
// hold traces of the middle request only.
TEST_F(SapTest, DebugOnStartsTheLogAndDebugOffEndsIt) {
    auto client = StartClient();
    Request(*client, Advertise("S1", 0x1234, Node(1)));
    EXPECT_FALSE(testfiles::Exists(LogPath()));
    EXPECT_EQ(Request(*client, "debug on"), "debug on result 0");
    Request(*client, Advertise("S2", 0x1234, Node(2)));
    EXPECT_EQ(Request(*client, "debug off"), "debug off result 0");
    Request(*client, Advertise("S3", 0x1234, Node(3)));
    Request(*client, "withdraw S1 0x1234");
    const std::string log = testfiles::ReadFile(LogPath());
    EXPECT_EQ(log.rfind("SapDaemonGetAdvReq >\t Begin: [Debug ALL]\r\n", 0), 0u) << log;
    // The line that closes the debug-off request divides the log: S2's work must stand before it,
    // and the requests that follow must leave nothing behind it.
    const size_t end = log.find("SapDaemonGetAdvReq >\t End: [Debug]\r\n");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_TRUE(Contains(log.substr(0, end), "AddToSapTable>\t enter\r\n"));
    // After the end, nothing of the request loop (a thread may finish a line it had begun).
    const std::string after = log.substr(end);
    for (const char* prefix : {"AddToSapTable>", "ShutdownService>", "ProcessRequest>"})
        EXPECT_FALSE(Contains(after, prefix)) << after;
    struct stat st {};
    ASSERT_EQ(::stat(LogPath().c_str(), &st), 0);
    // Only the owner may read or write the log, whatever the umask of the test run would have
    // allowed.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SapTest, DebugAllFromTheCommandLineLogsFromTheStart) {
    auto client = StartClient({"--arg", "VSAP_DEBUG_ALL"});
    Request(*client, Advertise("S1", 0x1234, Node(1)));
    Request(*client, "withdraw S1 0x1234");
    client->CloseInput();
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");
    // Read only after the exit line, so that the closing lines of both threads are already in the
    // file.
    const std::string log = testfiles::ReadFile(LogPath());
    EXPECT_EQ(log.rfind("Main>\t Starting\r\n", 0), 0u) << log;
    // Each line is looked for on its own and not in sequence, since the broadcaster and the
    // responder write from threads of their own and their lines may mix in different ways.
    for (const char* line :
         {"SapBroadCasterThread>\t Start SAP-ing\r\n", "SapResponderThread>\t Enter\r\n",
          "SapResponderThread>\t Responding to SAP Queries...\r\n",
          "ProcessRequest>\t Waiting For Request...\r\n",
          "AddToSapTable>\t Incremented in-use count\r\n", "ShutdownService>\t Exit\r\n",
          "SendPackets>\t Decremented in-use count\r\n", "StopSapBroadcasterThread>\t Exit\r\n",
          "SapResponderThread>\t Exiting\r\n"}) {
        EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
    }
}

// Tests whose own node is the machine's, the daemon's node.
class SapOnTheDaemonsNode : public SapTest {
  protected:
    // Set in the constructor, which runs before SetUp and the test body, so the node is settled
    // before anything opens a socket.
    SapOnTheDaemonsNode() { node_ = ""; }
};

// The responder needs the SAP socket and the broadcaster does not. With the socket taken, the
// daemon must still accept requests and broadcast, while queries stay unanswered.
TEST_F(SapOnTheDaemonsNode, SocketInUseStopsOnlyTheResponder) {
    Listener ears(sapd::kSapSocket);  // 0x452 taken on the node before the daemon starts
    ASSERT_TRUE(ears.bound());
    auto client = StartClient({"--arg", "VSAP_DEBUG_ALL"});
    EXPECT_EQ(Request(*client, Advertise("S1", 0x1234, Node(1))), "advertise S1 0x1234 result 0");
    // The broadcaster runs: the broadcast reaches the socket's holder.
    EXPECT_TRUE(
        ears.WaitUntil([](const auto& heard) { return Names(heard, 1).count("S1") > 0; }, 5000));
    EXPECT_EQ(Query({"--wait", "400", "general", "0xffff"}).replies, 0);
    const std::string log = testfiles::ReadFile(LogPath());
    // 10048 is the Winsock code for an address already in use.
    EXPECT_TRUE(Contains(log, "SapResponderThread>\t bind Failed, Error = 10048\r\n")) << log;
    EXPECT_TRUE(
        Contains(log, "StartSapResponderThread>\t Responder did not start; SAP Socket inuse\r\n"))
        << log;
    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
    client->CloseInput();
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");
}

// A second daemon in the same namespace must step back without touching what the first one uses,
// while a daemon in another namespace runs beside it.
TEST_F(SapTest, ASecondDaemonLeavesTheFirstItsBlockEventsAndLog) {
    auto client = StartClient({"--arg", "VSAP_DEBUG_ALL"});
    EXPECT_EQ(Request(*client, Advertise("S1", 0x1234, Node(1))), "advertise S1 0x1234 result 0");
    // A copy of the log so far. The first daemon may go on writing, so the later check compares
    // only the beginning of the file with it.
    const std::string before = testfiles::ReadFile(LogPath());
    const int64_t started = Now();
    Program second(Bin("vsapdmn"), {"VSAP_DEBUG_ALL"});
    second.CloseInput();
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_LT(Now() - started, 2000);
    const std::string after = testfiles::ReadFile(LogPath());
    EXPECT_EQ(after.substr(0, before.size()), before);  // not started anew
    EXPECT_EQ(Request(*client, Advertise("S2", 0x1234, Node(2))), "advertise S2 0x1234 result 0");
    EXPECT_EQ(Query({"--wait", "500", "general", "0x1234"}).lines.size(), 2u);

    // A server of another namespace has a daemon of its own beside this one.
    Program other(Bin("sap-client"),
                  {"advertise", "X1", "0x1", "1:050505050505:1", "withdraw", "X1", "0x1"},
                  {"VLCORE_NS=" + ns_ + "b"});
    other.CloseInput();
    EXPECT_EQ(other.ReadAll(20000),
              (std::vector<std::string>{"advertise X1 0x0001 result 0",
                                        "withdraw X1 0x0001 result 0", "daemon exit 0"}));
    EXPECT_EQ(other.Wait(5000), 0);
    // The first daemon must still answer after the second one and the one of the other namespace
    // have ended.
    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
}

TEST_F(SapTest, StoppedBySignalTheDaemonSendsWhatIsLeftWithHops16) {
    Listener ears(sapd::kSapSocket);
    auto client = StartClient();
    for (const char* n : {"A", "B", "C"})
        Request(*client, Advertise(n, 0x1234, Node(1)));
    // The input ends with services advertised: the client stops the daemon.
    client->CloseInput();
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");
    EXPECT_EQ(client->Wait(5000), 0);
    // The three services share one address and differ only in name, and each must be withdrawn
    // exactly once. The wait allows for datagrams that the listener takes in after the client has
    // ended.
    EXPECT_TRUE(ears.WaitUntil(
        [](const auto& heard) {
            return Names(heard, 16) == std::multiset<std::string>{"A", "B", "C"};
        },
        2000));
}

// SIGKILL gives the client no chance to withdraw or to stop the daemon, so the daemon has to
// notice the loss by itself.
TEST_F(SapTest, WhenItsServerDiesTheDaemonWithdrawsEverythingAndEnds) {
    Listener ears(sapd::kSapSocket);
    auto client = StartClient();
    EXPECT_EQ(Request(*client, Advertise("A", 0x1234, Node(1))), "advertise A 0x1234 result 0");
    ::kill(client->pid(), SIGKILL);
    // Collects the killed client; its status is not checked, as it cannot be a normal exit.
    client->Wait(5000);
    EXPECT_TRUE(ears.WaitUntil(
        [](const auto& heard) { return Names(heard, 16) == std::multiset<std::string>{"A"}; },
        3000));
    // The daemon's lock is free once it has ended.
    const std::string lock = plat::NamespacedName("VorlinSapMutex");
    const int64_t deadline = Now() + 3000;
    // Polls every 20 ms until the lock can be taken or three seconds have passed. The loop ends
    // the same way in both cases, so the check after it tries once more to tell them apart.
    while (plat::ProcessLock::TryAcquire(lock) == nullptr && Now() < deadline)
        plat::SleepMilliseconds(20);
    EXPECT_NE(plat::ProcessLock::TryAcquire(lock), nullptr);
    // A server killed so leaves its names behind; they go with the test.
    for (const std::string& name : NamespaceObjects())
        ::shm_unlink(("/" + name).c_str());
}

TEST_F(SapTest, AFortyEightCharacterNameGoesOnTheWireWithoutNul) {
    const std::string name = "N234567890123456789012345678901234567890123456_8";
    // Guards the literal itself: with one character fewer the name would no longer fill its field,
    // and the test would miss the case it is for.
    ASSERT_EQ(name.size(), 48u);
    Listener ears(sapd::kSapSocket);
    auto client = StartClient();
    EXPECT_EQ(Request(*client, Advertise(name, 0x0640, Node(1))),
              "advertise " + name + " 0x0640 result 0");
    ASSERT_TRUE(ears.WaitUntil([](const auto& heard) { return !heard.empty(); }, 5000));
    const Datagram d = ears.Heard().at(0);
    ASSERT_EQ(d.bytes.size(), 66u);
    // The name field follows two bytes of operation and two of type, so it covers bytes 4 to 51. A
    // name of 48 characters fills it completely and leaves no room for a terminating NUL.
    EXPECT_EQ(std::string(d.bytes.begin() + 4, d.bytes.begin() + 52), name);
    // The type is written without its leading zero here and must still find the service advertised
    // as 0x0640.
    QueryResult q = Query({"--wait", "500", "nearest", "0x640"});
    ASSERT_EQ(q.lines.size(), 1u);
    EXPECT_TRUE(Contains(q.lines[0], "name " + name + " net ")) << q.lines[0];
    EXPECT_EQ(Request(*client, "withdraw " + name + " 0x0640"),
              "withdraw " + name + " 0x0640 result 0");
}

TEST_F(SapTest, DatagramsThatAreNoQueriesAreIgnoredAndTheDaemonAnswersOn) {
    auto client = StartClient();
    Request(*client, Advertise("S1", 0x1234, Node(1)));
    auto socket = plat::ipx::Socket::Open(plat::ipx::kProtocolIpx);
    ASSERT_NE(socket, nullptr);
    socket->SetBroadcast(true);
    // Binding to 0 asks for a dynamic socket. The daemon's broadcasts go to the SAP socket, so
    // they do not reach this one and are not counted as answers.
    ASSERT_EQ(socket->Bind(0), 0);
    plat::ipx::Address sap;
    sap.node = plat::ipx::kBroadcastNode;
    sap.socket = sapd::kSapSocket;
    // Sends one datagram and counts what comes back during 300 ms. It does not stop at the first
    // answer, so a query answered twice would be noticed; in return each case takes the whole
    // time.
    auto answers_to = [&](const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(socket->SendTo(bytes.data(), bytes.size(), sap), static_cast<int>(bytes.size()));
        int answers = 0;
        uint8_t buffer[plat::ipx::kMaxData];
        const int64_t until = Now() + 300;
        while (Now() < until) {
            if (socket->WaitReadable(50) == 1 &&
                socket->ReceiveFrom(buffer, sizeof buffer, nullptr) > 0)
                ++answers;
        }
        return answers;
    };
    // A general query (operation 1) for type 0x1234, high byte first, with filler behind the four
    // bytes that matter. It is long but still within what the daemon accepts, so it must be
    // answered.
    std::vector<uint8_t> long_query(450, 0x55);
    long_query[0] = 0;
    long_query[1] = 1;
    long_query[2] = 0x12;
    long_query[3] = 0x34;
    std::vector<uint8_t> too_long(plat::ipx::kMaxData, 0);
    too_long[1] = 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int answers;
    };
    // A query needs two bytes of operation and two of type. The first four cases break off before
    // that, the next two are complete but carry an operation that is no query, and the last two
    // are valid and get one answer each.
    const Case cases[] = {
        {"empty", {}, 0},
        {"one byte", {0}, 0},
        {"an operation only", {0, 1}, 0},
        {"three bytes", {0, 3, 0x12}, 0},
        {"a response", {0, 2, 0x12, 0x34}, 0},
        {"operation 9", {0, 9, 0x12, 0x34}, 0},
        {"longer than a query may be", too_long, 0},
        {"a query of 450 bytes", long_query, 1},
        {"a nearest query", {0, 3, 0x12, 0x34}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers_to(c.bytes), c.answers) << c.what;
    // Asked through sap-query after all the cases, to show that none of them stopped the
    // responder.
    EXPECT_EQ(Query({"--wait", "500", "nearest", "0x1234"}).replies, 1);
    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
}

}  // namespace
}  // namespace saptest
