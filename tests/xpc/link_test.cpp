// The link layer: acknowledgements with wrap-around, rejects and the frame size, the
// retransmission timer, giving a channel up, the link start and the enhanced-format
// agreement, and the frame reader on damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/vlxpc.h"
#include "line/line.h"
#include "link/crc.h"
#include "link/frame_fields.h"
#include "link/link.h"
#include "xpc_env.h"

namespace {

using namespace xpc;
using namespace xpc::frm;
using xpctest::XpcEnv;

class LinkTest : public ::testing::Test {
  protected:
    void Start(std::map<std::string, int32_t> settings = {}) {
        env_ = std::make_unique<XpcEnv>(std::move(settings));
        ASSERT_EQ(Val(env_->InitPort("COM1", {"1", "0", "0", "0", "4096", "19200"}, &h_)), 0);
        ASSERT_EQ(XPC_ProcessInit(h_, 1), 0);
        ASSERT_EQ(Enter_Port(h_, true), 0);
        entered_ = true;
        Proc().sds->tick = 1000;
    }
    void TearDown() override {
        if (entered_) Leave_Port();
        env_.reset();
    }
    Line* L() { return Proc().line; }
    // Packet mode with the link up, and channel 1 connected on user channel 1.
    Channel* Connected() {
        L()->flags = 0;
        Enter_PKT_mode();
        L()->flags = 0;
        Channel* c = Init_LCI(1);
        c->state = 3;
        Bind_Channel(c, 1);
        L()->user_state[1] = 3;
        return c;
    }
    // Queues a data frame of n bytes on the channel.
    uint32_t QueueData(Channel* c, uint16_t n) {
        const uint32_t h = Get_Free_FRM();
        uint8_t* b = FrameBytes(h);
        b[kNKind] = 0;
        b[kNLen] = static_cast<uint8_t>(n);
        Queue_Frame(c, h);
        return h;
    }
    // A received normal frame handed to the link.
    void Receive(uint8_t kind, uint16_t lci, uint16_t nr, uint16_t ns, uint8_t code,
                 const std::vector<uint8_t>& data = {}) {
        const uint32_t h = Get_Free_FRM();
        uint8_t* b = FrameBytes(h);
        b[14] = 2;
        b[kNLen] = static_cast<uint8_t>(data.size());
        b[kNKind] = static_cast<uint8_t>(kind << 4 | (lci & 15));
        b[kNSeq] = static_cast<uint8_t>(nr << 4 | (ns & 15));
        b[kNCode] = code;
        if (!data.empty()) std::memcpy(b + kNData, data.data(), data.size());
        ProcessIncomingFrame(h);
    }
    // Everything written to the output ring so far (taken out of it).
    std::string Output() {
        Ring* r = OutRing();
        std::string out;
        while (r->used > 0) {
            out.push_back(static_cast<char>(r->data[r->take]));
            r->take = static_cast<uint16_t>((r->take + 1) % r->size);
            --r->used;
        }
        r->take = r->put = 0;
        r->free = r->size;
        return out;
    }
    void Transmit() {
        L()->flags |= kLnOutputPending;
        for (int i = 0; i < 100 && (L()->flags & kLnOutputPending) != 0; ++i)
            FRM_Transmit();
    }
    void Incoming(const std::string& bytes) {
        Ring* r = InRing();
        for (char c : bytes) {
            r->data[r->put] = static_cast<uint8_t>(c);
            r->put = static_cast<uint16_t>((r->put + 1) % r->size);
            ++r->used;
        }
        r->free = static_cast<uint16_t>(r->size - r->used);
    }
    static std::string NormalWire(uint8_t kind, uint8_t lci, uint8_t nr, uint8_t ns, uint8_t code,
                                  const std::string& data) {
        std::string f = {2, static_cast<char>(data.size()), static_cast<char>(kind << 4 | lci),
                         static_cast<char>(nr << 4 | ns), static_cast<char>(code)};
        const uint16_t h = Crc16X25(reinterpret_cast<const uint8_t*>(f.data()) + 1, 4);
        f += static_cast<char>(h);
        f += static_cast<char>(h >> 8);
        if (!data.empty()) {
            f += data;
            const uint16_t d = Crc16X25(reinterpret_cast<const uint8_t*>(data.data()),
                                        static_cast<uint32_t>(data.size()));
            f += static_cast<char>(d);
            f += static_cast<char>(d >> 8);
        }
        return f;
    }
    uint16_t Fn(uint16_t f, uint16_t user = 0, uint16_t length = 0, void* data = nullptr) {
        DeviceRequest& r = Proc().port->request;
        r.user = user;
        r.length = length;
        Proc().request_data = static_cast<uint8_t*>(data);
        return Do_DevFct(f);
    }
    uint16_t UserStatus(uint16_t user) {
        Fn(15, user);
        return Proc().port->request.result[0];
    }
    std::unique_ptr<XpcEnv> env_;
    uint32_t h_ = 0;
    bool entered_ = false;
};

TEST_F(LinkTest, AcknowledgementWrapsAround) {
    Start();
    Channel* c = Connected();
    c->x_lo = 14;
    c->x_hi = 14;
    c->max_pkts = 15;
    for (int i = 0; i < 4; ++i)
        QueueData(c, 10);
    Transmit();  // N(S) 14, 15, 0, 1
    EXPECT_EQ(Val(c->x_hi), 2);
    EXPECT_EQ(Val(c->cur_pkts), 4);
    const uint32_t due = c->response_due;
    Receive(8, 1, 14, 0, 1);  // N(R) equal to x_lo: nothing
    EXPECT_EQ(Val(c->cur_pkts), 4);
    EXPECT_EQ(Val(c->response_due), due);
    Receive(8, 1, 1, 0, 1);  // N(R) 1 releases 14, 15 and 0
    EXPECT_EQ(Val(c->cur_pkts), 1);
    EXPECT_EQ(Val(c->x_lo), 1);
    EXPECT_EQ(Ns(FrameBytes(c->xmt.first), false), 1);
}

TEST_F(LinkTest, RejectsShrinkTheFrameSize) {
    Start();
    Connected();
    ASSERT_EQ(Val(L()->cur_xmt), 128);
    ASSERT_EQ(Val(L()->increment), 64);
    const uint16_t sizes[] = {96, 64, 32, 20, 20};
    const uint16_t incs[] = {33, 17, 9, 5, 5};
    for (int i = 0; i < 5; ++i) {
        Receive(8, 1, 0, 0, 9);  // a reject
        EXPECT_EQ(Val(L()->cur_xmt), sizes[i]) << i;
        EXPECT_EQ(Val(L()->increment), incs[i]) << i;
    }
    Increase_FrameSize();
    EXPECT_EQ(Val(L()->cur_xmt), 25);
}

TEST_F(LinkTest, RetransmissionTimerAndGivingUp) {
    Start();
    Channel* c = Connected();
    QueueData(c, 10);
    Transmit();
    Output();
    EXPECT_EQ(Val(c->response_due - Now()), 1000u);  // 10 s for the first
    Proc().sds->tick = c->response_due;
    Check_RexmtTimers(c);
    Transmit();
    EXPECT_EQ(Val(L()->retransmissions), 1);
    EXPECT_EQ(Val(c->response_due - Now()), 1200u);  // 12 s for every later one
    // The retransmitted frame comes after a spacer.
    const std::string out = Output();
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out.substr(0, 8), std::string(8, '\xFF'));
    for (int i = 0; i < 20 && c->state == 3; ++i) {
        Proc().sds->tick = c->response_due;
        Check_RexmtTimers(c);
        Transmit();
    }
    EXPECT_EQ(Val(c->state), 8);  // reset sent
    EXPECT_EQ(UserStatus(1), 8);  // reported once
    EXPECT_EQ(UserStatus(1), 0);
}

TEST_F(LinkTest, EnhancedFormatAgreement) {
    struct Case {
        bool off_here;
        bool offered;
        uint32_t format_after_answer;
    } cases[] = {{false, true, kFmtEnhanced}, {true, true, 0}, {false, false, 0}};
    for (const Case& k : cases) {
        Start(k.off_here ? std::map<std::string, int32_t>{{"XPC_ENH_FORMAT_OFF", 1}}
                         : std::map<std::string, int32_t>{});
        Proc().port->calling_end = 0;
        ASSERT_EQ(Fn(2), 0);  // the answering end waits for the link start
        EXPECT_EQ(Val(L()->flags), kLnWaitPeerStart);
        if (k.offered) {
            Receive(8, 0, 0, 0, 0xFB, {0, 0, 1, 0});
        } else {
            Receive(8, 0, 0, 0, 0xFB, {0, 0});
        }
        EXPECT_EQ(Val(L()->flags & kLnLinkStarting), 0);
        Transmit();
        const std::string out = Output();
        ASSERT_GE(out.size(), 7u);
        EXPECT_EQ(static_cast<uint8_t>(out[4]), 0xFF);  // the answer, in the normal format
        EXPECT_EQ(static_cast<uint8_t>(out[1]), k.off_here ? 0 : 2);
        EXPECT_EQ(Val(L()->format), k.format_after_answer);
        Leave_Port();
        entered_ = false;
        env_.reset();
    }
}

TEST_F(LinkTest, OriginatorOffersUnlessSwitchedOff) {
    for (bool off : {false, true}) {
        Start(off ? std::map<std::string, int32_t>{{"XPC_ENH_FORMAT_OFF", 1}}
                  : std::map<std::string, int32_t>{});
        Proc().port->calling_end = 1;
        ASSERT_EQ(Fn(2), 0);
        FRM_Receive();
        const std::string out = Output();
        ASSERT_GE(out.size(), 7u);
        EXPECT_EQ(static_cast<uint8_t>(out[4]), 0xFB);
        EXPECT_EQ(static_cast<uint8_t>(out[1]), off ? 2 : 4);
        // The answer, offering the enhanced format back.
        Receive(8, 0, 0, 0, 0xFF, {1, 0});
        EXPECT_EQ(Val(L()->flags & kLnLinkStarting), 0);
        EXPECT_EQ(Val(L()->format), off ? 0u : kFmtAgreed);
        Leave_Port();
        entered_ = false;
        env_.reset();
    }
}

TEST_F(LinkTest, LinkStartMidLinkRestarts) {
    Start();
    Channel* c = Connected();
    QueueData(c, 10);
    ASSERT_NE(Val(L()->by_lci[1]), 0u);
    Receive(8, 0, 0, 0, 0xFB, {0, 0});
    EXPECT_EQ(Val(L()->by_lci[1]), 0u);  // every channel released
    EXPECT_EQ(Val(L()->user_state[1]), 0);
    Transmit();
    const std::string out = Output();
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(static_cast<uint8_t>(out[4]), 0xFF);
}

TEST_F(LinkTest, ReaderSkipsGarbageAndRejectsBadData) {
    Start();
    Channel* c = Connected();
    const std::string good = NormalWire(0, 1, 0, 0, 'H', "ello");
    std::string bad = NormalWire(0, 1, 0, 1, 'W', "orld");
    bad[9] = static_cast<char>(bad[9] ^ 0x40);  // a data byte
    // Garbage with a false STX, a good frame split over two polls, then a damaged one.
    Incoming(std::string("3D", 4) + good.substr(0, 9));
    FRM_Receive();
    EXPECT_EQ(Val(c->rcv_count), 0);
    Incoming(good.substr(9) + bad);
    FRM_Receive();
    EXPECT_EQ(Val(c->rcv_count), 1);
    EXPECT_EQ(Val(L()->crc_errors), 2);  // the false start and the damaged data
    uint8_t buf[16] = {};
    EXPECT_EQ(Fn(16, 1, sizeof buf, buf), 0);
    EXPECT_EQ(Val(std::string(reinterpret_cast<char*>(buf), Proc().port->request.count)), "Hello");
    // The damaged frame was answered with a reject on its own channel.
    const std::string out = Output();
    bool reject = false;
    for (size_t i = 0; i + 4 < out.size(); ++i)
        reject = reject || (out[i] == 2 && static_cast<uint8_t>(out[i + 2]) == 0x81 &&
                            static_cast<uint8_t>(out[i + 4]) == 9);
    EXPECT_TRUE(reject);
}

TEST_F(LinkTest, EnhancedChannelNumbersAreChecked) {
    Start();
    Connected();
    L()->format = kFmtEnhanced;
    const uint32_t h = Get_Free_FRM();
    uint8_t* b = FrameBytes(h);
    b[14] = 2;
    b[kEType] = 0x81;
    Put16(b, kELci, 1024);
    const uint32_t before = Proc().pool->in_use();
    ProcessIncomingFrame(h);  // dropped, its block given back
    EXPECT_LT(Val(Proc().pool->in_use()), before);
}

}  // namespace
