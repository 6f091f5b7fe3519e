// Character-mode sessions (raw bytes while the line is in character mode) and signal messages
// posted to the client's signal routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chario/chario.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::XpcEnv;

class CharMode : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<XpcEnv>(std::map<std::string, int32_t>{{"XPC_SIGNAL_MSGS", 1}});
        ASSERT_EQ(env_->InitPort("COM1", {"1", "0", "0", "0"}, &port_), 0);
        ASSERT_EQ(XPC_ProcessInit(port_, 1), 0);
        ASSERT_EQ(Enter_Port(port_, true), 0);
        Proc().line->io_mode = 4;  // character mode; no device: the rings are the line
        Proc().port->call_id = 7;
    }
    void TearDown() override {
        CoreSetSignalRoutine(nullptr);
        Leave_Port();
        for (uint32_t b : buffers_) {
            XPC_FreeBuffer(b);
            CoreNetbfrFree(b);
        }
        env_.reset();
    }
    Netbfr Buffer(uint16_t function, uint16_t size) {
        uint32_t h = 0;
        EXPECT_EQ(CoreNetbfrAlloc(port_, size, size, &h), 0);
        XPC_AllocBuffer(h);
        buffers_.push_back(h);
        Netbfr b(h);
        b.Put<uint16_t>(nb::kFunction, function);
        b.Put<uint16_t>(nb::kLength, size);
        b.Put<uint16_t>(nb::kStatus, 0xFFFF);
        return b;
    }
    // A character-mode session of the current call (network control command 1).
    uint32_t Access() {
        Netbfr b = Buffer(21, 32);
        const uint16_t one = 1;
        std::memcpy(b.payload() + 2, &one, 2);
        NCC_req_ACCESS(b.handle());
        EXPECT_EQ(b.status(), 0);
        Session(FindSession(b.session())).Put<uint32_t>(sr::kCallId, Proc().port->call_id);
        return b.session();
    }
    static bool Done(const Netbfr& b) { return (b.flags() & nb::kCompleted) != 0; }
    void Incoming(const std::string& bytes) {
        Ring* r = InRing();
        for (char c : bytes) {
            r->data[r->put] = static_cast<uint8_t>(c);
            r->put = static_cast<uint16_t>((r->put + 1) % r->size);
            ++r->used;
        }
        r->free = static_cast<uint16_t>(r->size - r->used);
    }
    std::string Outgoing() {
        Ring* r = OutRing();
        std::string out;
        while (r->used > 0) {
            out.push_back(static_cast<char>(r->data[r->take]));
            r->take = static_cast<uint16_t>((r->take + 1) % r->size);
            --r->used;
        }
        r->free = static_cast<uint16_t>(r->size - r->used);
        return out;
    }
    std::unique_ptr<XpcEnv> env_;
    uint32_t port_ = 0;
    std::vector<uint32_t> buffers_;
};

TEST_F(CharMode, ReceivesTakeWhatCameAndSendsFinishLater) {
    const uint32_t id = Access();
    // A receive of 100 bytes when 10 have come completes with 10.
    Incoming("0123456789");
    Netbfr receive = Buffer(7, 100);
    receive.Put<uint32_t>(nb::kSession, id);
    Sess_Dispatch(5, id, receive.handle());
    ASSERT_TRUE(Done(receive));
    EXPECT_EQ(receive.status(), 0);
    EXPECT_EQ(receive.Get<uint16_t>(nb::kLength), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(receive.payload()), 10), "0123456789");
    // A send the line cannot take whole (our output ring takes a write whole or not at all,
    // and holds 200 bytes now) stays queued and finishes on the next transfer.
    const std::string filler(OutRing()->size - 200, 'f');
    ASSERT_EQ(Write_OutRing(reinterpret_cast<const uint8_t*>(filler.data()),
                            static_cast<uint16_t>(filler.size())),
              filler.size());
    std::string text(300, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i);
    Netbfr send = Buffer(6, 300);
    std::memcpy(send.payload(), text.data(), text.size());
    Sess_Dispatch(6, id, send.handle());
    EXPECT_FALSE(Done(send));
    EXPECT_EQ(send.Get<uint16_t>(nb::kLength), 0);
    std::string line = Outgoing().substr(filler.size());
    Sess_Dispatch(0, id, 0);
    ASSERT_TRUE(Done(send));
    EXPECT_EQ(send.status(), 0);
    EXPECT_EQ(send.Get<uint16_t>(nb::kLength), 300);
    line += Outgoing();
    EXPECT_TRUE(line == text);
    // Another call, or a line out of character mode, refuses the request and ends the queued.
    Netbfr waiting = Buffer(7, 10);
    Sess_Dispatch(5, id, waiting.handle());
    EXPECT_FALSE(Done(waiting));
    ++Proc().port->call_id;
    Netbfr refused = Buffer(7, 10);
    Sess_Dispatch(5, id, refused.handle());
    EXPECT_EQ(refused.status(), 0xA14);
    EXPECT_EQ(waiting.status(), 0xA08);
    // A close ends the session.
    Netbfr close = Buffer(1, 10);
    Sess_Dispatch(1, id, close.handle());
    EXPECT_EQ(close.status(), 0xA02);
    EXPECT_EQ(FindSession(id), 0u);
}

// A receive queued before the bytes come is completed by the master poll's session part once
// they are there (a client queues it and waits).
TEST_F(CharMode, ThePollCompletesAWaitingReceive) {
    const uint32_t id = Access();
    Netbfr receive = Buffer(7, 100);
    receive.Put<uint32_t>(nb::kSession, id);
    Sess_Dispatch(5, id, receive.handle());
    EXPECT_FALSE(Done(receive));
    Sess_PollPending();
    EXPECT_FALSE(Done(receive));
    Incoming("late");
    Sess_PollPending();
    ASSERT_TRUE(Done(receive));
    EXPECT_EQ(receive.status(), 0);
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(receive.payload()), receive.Get<uint16_t>(nb::kLength)),
        "late");
}

TEST_F(CharMode, ExpiredBuffersAndPortErrors) {
    const uint32_t id = Access();
    Netbfr late = Buffer(7, 10);
    late.Put<uint32_t>(nb::kListenValue, Now() + 10);
    Sess_Dispatch(5, id, late.handle());
    EXPECT_FALSE(Done(late));
    Proc().sds->tick += 11;
    Sess_Dispatch(0, id, 0);
    EXPECT_EQ(late.status(), 0xA07);
    Netbfr flaky = Buffer(7, 10);
    Proc().port->line_state |= kLsPortError;
    Sess_Dispatch(5, id, flaky.handle());
    EXPECT_EQ(flaky.status(), 0xA04);
    EXPECT_EQ(Proc().port->line_state & kLsPortError, 0);
}

std::vector<std::pair<std::string, uint16_t>> g_shown;
void Shown(const char* text, uint16_t kind) {
    g_shown.emplace_back(text, kind);
}

TEST_F(CharMode, SignalMessagesArePostedOrExpire) {
    g_shown.clear();
    // The set-up opened the device for this process, the owner: there is none, and its
    // message is not this test's.
    Free_SignalMsgs();
    // Without a routine they wait.
    Queue_SignalMsg("CONNECT 19200");
    Post_SignalMsgs();
    EXPECT_NE(Val(Proc().port->signal_msgs.first), 0u);
    CoreSetSignalRoutine(Shown);
    Post_SignalMsgs();
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].first, "COM1: CONNECT 19200");
    EXPECT_EQ(g_shown[0].second, 6);
    EXPECT_EQ(Val(Proc().port->signal_msgs.first), 0u);
    // One queued 61 seconds before the next post is dropped.
    Queue_SignalMsg("NO CARRIER");
    Proc().sds->tick += 6100;
    env_->ClearTrace();
    Post_SignalMsgs();
    EXPECT_EQ(g_shown.size(), 1u);
    bool expired = false;
    for (const std::string& t : env_->TraceLines())
        expired = expired || t == "SIGNAL MSG EXPIRD: NO CARRIER";
    EXPECT_TRUE(expired);
    // A text longer than a message holds is cut to 275 characters.
    Queue_SignalMsg(std::string(400, 'x').c_str());
    Post_SignalMsgs();
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1].first, "COM1: " + std::string(275, 'x'));
    EXPECT_EQ(Val(Proc().sds->pool_count[kPoolSignal]), 0);
}

}  // namespace
