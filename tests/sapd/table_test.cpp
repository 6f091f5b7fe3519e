// The service table, the responses built from it and the request block, inside one daemon
// state with a sink that captures what would go on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daemon.h"
#include "requests.h"
#include "sap_support.h"
#include "sapd/sap_wire.h"
#include "send_packets.h"
#include "service_table.h"
#include "service_threads.h"

namespace {

using sapd::SapDaemon;

struct Sent {
    std::vector<uint8_t> bytes;
    plat::ipx::Address to;
};

// Stands in for the daemon's socket. The bytes are copied, so a test can look at them after the
// call; with fail set, each send returns kSocketError and nothing is kept.
class CaptureSink : public sapd::DatagramSink {
  public:
    int SendTo(const uint8_t* data, size_t size, const plat::ipx::Address& to) override {
        if (fail) return plat::ipx::kSocketError;
        sent.push_back({std::vector<uint8_t>(data, data + size), to});
        return static_cast<int>(size);
    }
    std::vector<Sent> sent;
    bool fail = false;
};

// The name field as the daemon takes it: fixed in size, filled up with zeros. Longer text is cut,
// and text that fills the field has no NUL behind it.
struct Name {
    char bytes[sapd::kNameSize] = {};
    explicit Name(const std::string& text) {
        std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
    }
};

struct Type {
    uint8_t bytes[2];
    // High byte first, as on the wire: 0x1234 becomes 0x12, 0x34.
    explicit Type(uint16_t t) : bytes{static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)} {}
};

// The twelve bytes are net, node and socket: Addr(2) gives 00 00 00 01, six times 02, then 81 04.
std::array<uint8_t, 12> Addr(uint8_t node_byte, uint16_t socket = 0x8104) {
    plat::ipx::Address a;
    a.net = {0, 0, 0, 1};
    a.node.fill(node_byte);
    a.socket = socket;
    return a.Wire();
}

class TableTest : public ::testing::Test {
  public:
    void SetUp() override {
        // A debug request starts the log: in a directory of the test's own.
        env.Set("TMPDIR", dir.path().c_str());
        ASSERT_EQ(sapd::GrowTable(d), 0u);
    }
    uint32_t Add(const std::string& name, uint16_t type, uint8_t node = 2,
                 uint16_t socket = 0x8104) {
        return sapd::AddToSapTable(d, Name(name).bytes, Type(type).bytes,
                                   Addr(node, socket).data());
    }
    // Gives 0 when the service is in the table, withdrawn before or not, and 4 when name and type
    // match no entry.
    uint32_t Withdraw(const std::string& name, uint16_t type) {
        return sapd::ShutdownService(d, Name(name).bytes, Type(type).bytes);
    }
    // General query answer, broadcast, or nearest query answer, as captured.
    std::vector<Sent> Answer(uint16_t op, uint16_t type) {
        CaptureSink sink;
        // Operation and type, high byte first. The operation's high byte is fixed at 0, so op has
        // to be below 256: operation 1 for type 0x1234 is 00 01 12 34.
        uint8_t query[4] = {0, static_cast<uint8_t>(op), static_cast<uint8_t>(type >> 8),
                            static_cast<uint8_t>(type)};
        EXPECT_EQ(sapd::AnswerQuery(d, query, sizeof query, From(), sink), 0u);
        return sink.sent;
    }
    // This changes the table as well as showing it: withdrawn services are freed once they are
    // sent, so two calls in a row can differ.
    std::vector<Sent> Broadcast() {
        CaptureSink sink;
        EXPECT_EQ(sapd::Broadcast(d, sink), 0u);
        return sink.sent;
    }
    // Node and socket differ from those of the advertised services, so an answer sent to a
    // service's address instead of the asker's would be noticed.
    static plat::ipx::Address From() {
        plat::ipx::Address a;
        a.node = {0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A};
        a.socket = 0x4321;
        return a;
    }
    // name:hops of every entry in the datagrams.
    static std::vector<std::string> Shown(const std::vector<Sent>& sent) {
        std::vector<std::string> shown;
        for (const Sent& s : sent) {
            // Entries begin behind the two bytes of the operation. A service S1 withdrawn before a
            // broadcast is shown as "S1:16", a live one as "S1:1".
            for (size_t at = 2; at + 64 <= s.bytes.size(); at += 64) {
                const char* n = reinterpret_cast<const char*>(&s.bytes[at + sapd::kEntryName]);
                shown.push_back(std::string(n, ::strnlen(n, 48)) + ":" +
                                std::to_string(sapd::GetBe16(&s.bytes[at + sapd::kEntryHops])));
            }
        }
        return shown;
    }
    testfiles::TempDir dir;
    saptest::ScopedEnv env;
    SapDaemon d;
};

// The steps share one table, so each row's counts rest on the rows above it. A withdrawal lowers
// the active count only; the entry stays in use until a broadcast has announced it.
TEST_F(TableTest, CountsFollowTheEntriesThroughEveryTurn) {
    struct Step {
        const char* what;
        std::function<uint32_t(TableTest&)> act;
        uint32_t result;
        uint16_t in_use;
        uint16_t active;
    };
    const Step steps[] = {
        {"advertise A", [](TableTest& t) { return t.Add("A", 0x1234); }, 0, 1, 1},
        {"advertise B", [](TableTest& t) { return t.Add("B", 0x1234); }, 0, 2, 2},
        {"A again, new address", [](TableTest& t) { return t.Add("A", 0x1234, 7); }, 0, 2, 2},
        {"A of another type", [](TableTest& t) { return t.Add("A", 0x9999); }, 0, 3, 3},
        {"a differs from A", [](TableTest& t) { return t.Withdraw("a", 0x1234); }, 4, 3, 3},
        {"withdraw A", [](TableTest& t) { return t.Withdraw("A", 0x1234); }, 0, 3, 2},
        {"withdraw A again", [](TableTest& t) { return t.Withdraw("A", 0x1234); }, 0, 3, 2},
        {"advertise A revives it", [](TableTest& t) { return t.Add("A", 0x1234); }, 0, 3, 3},
        {"withdraw unknown", [](TableTest& t) { return t.Withdraw("Z", 0x1234); }, 4, 3, 3},
        {"withdraw all three",
         [](TableTest& t) {
             // The or is 0 only if all three withdrawals gave 0. The operands may be evaluated in
             // any order, which changes neither the result nor the counts.
             return t.Withdraw("A", 0x1234) | t.Withdraw("B", 0x1234) | t.Withdraw("A", 0x9999);
         },
         0, 3, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(*this), s.result) << s.what;
        EXPECT_EQ(sapd::InUseCount(d), s.in_use) << s.what;
        EXPECT_EQ(sapd::ActiveCount(d), s.active) << s.what;
    }
    // The broadcast sends all three with hops 16 and lets them go; nothing is sent after.
    EXPECT_EQ(Shown(Broadcast()), (std::vector<std::string>{"A:16", "B:16", "A:16"}));
    EXPECT_EQ(sapd::InUseCount(d), 0);
    EXPECT_TRUE(Broadcast().empty());
}

TEST_F(TableTest, ReadvertisingOverwritesTheAddressInPlace) {
    Add("S1", 0x1234, 2, 0x8104);
    Add("S1", 0x1234, 9, 0x9999);
    auto sent = Answer(sapd::kGeneralQuery, 0x1234);
    ASSERT_EQ(sent.size(), 1u);
    // 66 is 2 for the operation and 64 for one entry: the second advertisement did not add a
    // second entry.
    ASSERT_EQ(sent[0].bytes.size(), 66u);
    EXPECT_EQ(plat::ipx::Address::FromWire(&sent[0].bytes[2 + sapd::kEntryAddress]).Wire(),
              Addr(9, 0x9999));
}

// The first ten services fit without growth. From then on, each one that finds no free entry adds
// exactly one.
TEST_F(TableTest, AnEleventhServiceGrowsTheTableByOne) {
    for (int i = 1; i <= 10; ++i)
        Add("S" + std::to_string(i), 0x1234);
    EXPECT_EQ(d.table.entries.size(), 10u);
    Add("S11", 0x1234);
    EXPECT_EQ(d.table.entries.size(), 11u);
    Add("S12", 0x1234);
    EXPECT_EQ(d.table.entries.size(), 12u);
    EXPECT_EQ(sapd::ActiveCount(d), 12);
    // A freed entry is used again before the table grows.
    Withdraw("S3", 0x1234);
    // The withdrawal alone leaves S3's entry in use. The broadcast frees it, and S13 then takes it
    // instead of becoming a thirteenth entry.
    Broadcast();
    Add("S13", 0x1234);
    EXPECT_EQ(d.table.entries.size(), 12u);
    // Type 0xFFFF asks for all types. The twelve are S1 to S13 without S3.
    EXPECT_EQ(Shown(Answer(sapd::kGeneralQuery, 0xFFFF)).size(), 12u);
}

TEST_F(TableTest, AFortyEightCharacterNameIsKeptWholeWithoutNul) {
    const std::string name(48, 'N');
    const std::string longer = name + "tail";  // only 48 bytes reach the table
    EXPECT_EQ(Add(longer, 0x1234), 0u);
    auto sent = Answer(sapd::kNearestQuery, 0x1234);
    ASSERT_EQ(sent.size(), 1u);
    // The name begins at 4, behind operation and type with two bytes each, and ends before 52.
    EXPECT_EQ(std::string(sent[0].bytes.begin() + 4, sent[0].bytes.begin() + 52), name);
    // The entry was added with the longer text and is found by its first 48 characters, so both
    // calls compare the same cut name.
    EXPECT_EQ(Withdraw(name, 0x1234), 0u);
}

// A datagram is 2 bytes and at most three entries of 64: one entry makes 66, two make 130, three
// make 194. Four services of type 0x1234 therefore need 194 and 66.
TEST_F(TableTest, ResponsesCarryThreeEntriesADatagramInTableOrder) {
    for (const char* n : {"S1", "S2", "S3", "S4"})
        Add(n, 0x1234);
    Add("T1", 0x9999);
    struct Case {
        uint16_t op;
        uint16_t type;
        std::vector<size_t> sizes;
        size_t entries;
    };
    const Case cases[] = {
        {sapd::kGeneralQuery, 0x1234, {194, 66}, 4},
        {sapd::kGeneralQuery, 0xFFFF, {194, 130}, 5},
        {sapd::kGeneralQuery, 0x9999, {66}, 1},
        {sapd::kGeneralQuery, 0x5555, {}, 0},  // an empty response is not sent
        {sapd::kNearestQuery, 0x1234, {66}, 1},
        {sapd::kNearestQuery, 0xFFFF, {}, 0},  // nearest wants exactly that type
        {sapd::kNearestQuery, 0x5555, {}, 0},
    };
    for (const Case& c : cases) {
        auto sent = Answer(c.op, c.type);
        std::vector<size_t> sizes;
        for (const Sent& s : sent) {
            sizes.push_back(s.bytes.size());
            // A response carries the operation after its query's: 1 is answered with 2, and 3 with
            // 4.
            EXPECT_EQ(sapd::GetBe16(s.bytes.data()), c.op + 1);
            EXPECT_EQ(s.to, From());
        }
        EXPECT_EQ(sizes, c.sizes) << "op " << c.op << " type " << c.type;
        EXPECT_EQ(Shown(sent).size(), c.entries);
    }
    auto broadcast = Broadcast();
    ASSERT_EQ(broadcast.size(), 2u);
    EXPECT_EQ(broadcast[0].to.node, plat::ipx::kBroadcastNode);
    EXPECT_EQ(broadcast[0].to.socket, sapd::kSapSocket);
    // One entry byte for byte: type, name padded with NULs, address, hops.
    const uint8_t* e = &broadcast[1].bytes[2 + 64];
    EXPECT_EQ(sapd::GetBe16(e), 0x1234);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 2), 48),
              std::string("S1") + std::string(46, '\0'));
    const auto s1_address = Addr(2);
    EXPECT_EQ(std::vector<uint8_t>(e + 50, e + 62),
              std::vector<uint8_t>(s1_address.begin(), s1_address.end()));
    // Offset 62 is 2 for the type, 48 for the name and 12 for the address.
    EXPECT_EQ(sapd::GetBe16(e + 62), 1);
}

TEST_F(TableTest, NearestIsTheFirstLiveServiceOfThatType) {
    Add("S1", 0x1234);
    Add("S2", 0x1234);
    // Free entries are taken from the end of the table: S2 stands before S1.
    EXPECT_EQ(Shown(Answer(sapd::kNearestQuery, 0x1234)), (std::vector<std::string>{"S2:1"}));
    Withdraw("S2", 0x1234);
    // A withdrawn service is passed over although it still holds its entry, since no broadcast has
    // run in between.
    EXPECT_EQ(Shown(Answer(sapd::kNearestQuery, 0x1234)), (std::vector<std::string>{"S1:1"}));
    Withdraw("S1", 0x1234);
    EXPECT_TRUE(Answer(sapd::kNearestQuery, 0x1234).empty());
}

// Queries and broadcasts look at the same entries, but only a broadcast may free them; if a query
// did, the rest of the segment would never hear of the withdrawal.
TEST_F(TableTest, OnlyTheBroadcastLetsAWithdrawnServiceGo) {
    Add("S1", 0x1234);
    Add("S2", 0x1234);
    Withdraw("S1", 0x1234);
    // Queries leave withdrawn services out and keep them for the broadcast.
    EXPECT_EQ(Shown(Answer(sapd::kGeneralQuery, 0xFFFF)), (std::vector<std::string>{"S2:1"}));
    EXPECT_EQ(sapd::InUseCount(d), 2);
    // While the daemon stops, answers show hops 16 but let nothing go.
    d.stopping = true;
    EXPECT_EQ(Shown(Answer(sapd::kGeneralQuery, 0xFFFF)), (std::vector<std::string>{"S2:16"}));
    EXPECT_EQ(sapd::InUseCount(d), 2);
    d.stopping = false;
    EXPECT_EQ(Shown(Broadcast()), (std::vector<std::string>{"S2:1", "S1:16"}));
    EXPECT_EQ(Shown(Broadcast()), (std::vector<std::string>{"S2:1"}));
    d.stopping = true;
    // S2 was never withdrawn. While stopping is set, the broadcast announces live services with
    // hops 16 too and frees them, so the table ends empty.
    EXPECT_EQ(Shown(Broadcast()), (std::vector<std::string>{"S2:16"}));
    EXPECT_EQ(sapd::InUseCount(d), 0);
}

TEST_F(TableTest, AFailedSendIsReportedAndTheRestStillTried) {
    for (const char* n : {"S1", "S2", "S3", "S4"})
        Add(n, 0x1234);
    CaptureSink sink;
    // The sink keeps nothing when it fails, so the returned code is all there is to check.
    // Broadcast and query answer both have to pass the error on.
    sink.fail = true;
    EXPECT_EQ(sapd::Broadcast(d, sink), sapd::kSocketError);
    uint8_t query[4] = {0, 1, 0xFF, 0xFF};
    EXPECT_EQ(sapd::AnswerQuery(d, query, 4, From(), sink), sapd::kSocketError);
}

// These are either too short to hold an operation and a type, or carry an operation other than 1
// and 3. Operations 2 and 4 are responses; {1, 1, ...} is operation 257 and would pass for 1 if
// only the low byte were read.
TEST_F(TableTest, DatagramsThatAreNoQueryAreIgnored) {
    Add("S1", 0x1234);
    const std::vector<std::vector<uint8_t>> ignored = {
        {},
        {0},
        {0, 1},
        {0, 1, 0x12},
        {0, 2, 0x12, 0x34},
        {0, 4, 0x12, 0x34},
        {1, 1, 0x12, 0x34},
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& bytes : ignored) {
        CaptureSink sink;
        EXPECT_EQ(sapd::AnswerQuery(d, bytes.data(), bytes.size(), From(), sink), 0u);
        EXPECT_TRUE(sink.sent.empty()) << bytes.size();
    }
    // A query with more behind its type is still a query.
    std::vector<uint8_t> longer(450, 0xEE);
    longer[0] = 0;
    longer[1] = 3;
    longer[2] = 0x12;
    longer[3] = 0x34;
    CaptureSink sink;
    sapd::AnswerQuery(d, longer.data(), longer.size(), From(), sink);
    EXPECT_EQ(sink.sent.size(), 1u);
}

// Results of 0 and above are no errors; 66 is what a send of one entry returns. For kSocketError
// the mapping depends on the error the last socket call left behind, so nothing may come between
// provoking it and mapping it.
TEST(MapSapErr, ErrorsAfterWhichTheSocketIsOfNoUseAreFatal) {
    SapDaemon d;
    EXPECT_EQ(sapd::MapSapErr(d, 0), 0u);
    EXPECT_EQ(sapd::MapSapErr(d, 66), 0u);
    // Each error as the socket layer reports it.
    plat::ipx::Startup();
    struct Case {
        const char* how;
        std::function<void()> provoke;
        uint32_t mapped;
    };
    auto socket = plat::ipx::Socket::Open(plat::ipx::kProtocolIpx);
    ASSERT_NE(socket, nullptr);
    uint8_t byte = 0;
    // The cases share one socket and run in this order: after the shutdown and the close it could
    // no longer give the milder errors.
    const Case cases[] = {
        {"would block",
         [&] {
             socket->Bind(0);
             // Nothing has been sent to the socket, so a blocking receive would wait here instead
             // of failing.
             socket->SetNonBlocking(true);
             socket->ReceiveFrom(&byte, 1, nullptr);
         },
         6},
        {"broadcast refused",
         [&] {
             plat::ipx::Address a;
             a.node = plat::ipx::kBroadcastNode;
             socket->SendTo(&byte, 1, a);
         },
         6},
        {"shut down",
         [&] {
             socket->Shutdown();
             socket->ReceiveFrom(&byte, 1, nullptr);
         },
         7},
        {"closed",
         [&] {
             socket->Close();
             socket->ReceiveFrom(&byte, 1, nullptr);
         },
         7},
    };
    for (const Case& c : cases) {
        c.provoke();
        EXPECT_EQ(sapd::MapSapErr(d, plat::ipx::kSocketError), c.mapped) << c.how;
    }
    plat::ipx::Cleanup();
    // Open after Cleanup fails, and the error it leaves is the one mapped on the next line.
    EXPECT_EQ(plat::ipx::Socket::Open(plat::ipx::kProtocolIpx), nullptr);
    EXPECT_EQ(sapd::MapSapErr(d, plat::ipx::kSocketError), 7u);  // not initialised
}

// The request block as the daemon reads it, each request word in turn.
TEST_F(TableTest, RequestsAreReadFromTheBlockAndServed) {
    uint8_t block[sapd::kBlockSize] = {};
    // Lays out a request in the shared block. The block is cleared first so that nothing of the
    // request before shows through. The request word is stored low byte first, the type high byte
    // first.
    auto put = [&](uint16_t request, const std::string& name, uint16_t type, uint8_t node) {
        std::memset(block, 0, sizeof block);
        sapd::PutLe16(block + sapd::kRequestOffset, request);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 48), block + sapd::kNameOffset);
        block[sapd::kTypeOffset] = static_cast<uint8_t>(type >> 8);
        block[sapd::kTypeOffset + 1] = static_cast<uint8_t>(type);
        auto a = Addr(node);
        std::memcpy(block + sapd::kAddressOffset, a.data(), 12);
    };
    sapd::ClientRequest r;
    put(sapd::kAdvertise, std::string(48, 'x'), 0x1234, 5);
    // TakeRequest reads the block into r, and ServeRequest then acts on r alone.
    ASSERT_EQ(sapd::TakeRequest(d, block, &r), 0u);
    EXPECT_EQ(sapd::ServeRequest(d, r), 0u);
    EXPECT_EQ(sapd::ActiveCount(d), 1);
    EXPECT_FALSE(d.stopping);
    // A withdraw takes no address; an unknown request word is answered with 0.
    put(sapd::kWithdraw, "nobody", 0x1234, 0);
    sapd::TakeRequest(d, block, &r);
    EXPECT_EQ(sapd::ServeRequest(d, r), sapd::kServiceNotFound);
    // The same holds for the counts: an unknown word neither adds a service nor stops the daemon.
    put(77, "", 0, 0);
    sapd::TakeRequest(d, block, &r);
    EXPECT_EQ(sapd::ServeRequest(d, r), 0u);
    // Debug requests turn full debug on and everything off.
    put(sapd::kSetDebug, "", 0, 0);
    sapd::PutLe16(block + sapd::kDebugOffset, 3);
    sapd::TakeRequest(d, block, &r);
    // The debug level is in force once the request is taken, before ServeRequest is called.
    EXPECT_TRUE(d.log.All());
    // Set by hand so that the 0 below has a second switch to turn off.
    d.log.SetSap(true);
    sapd::PutLe16(block + sapd::kDebugOffset, 0);
    sapd::TakeRequest(d, block, &r);
    EXPECT_FALSE(d.log.All());
    EXPECT_FALSE(d.log.Sap());
    EXPECT_EQ(sapd::ServeRequest(d, r), 0u);
    EXPECT_FALSE(d.stopping);
    // The last withdrawal stops the daemon.
    put(sapd::kWithdraw, std::string(48, 'x'), 0x1234, 0);
    sapd::TakeRequest(d, block, &r);
    EXPECT_EQ(sapd::ServeRequest(d, r), 0u);
    EXPECT_TRUE(d.stopping);
}

}  // namespace
