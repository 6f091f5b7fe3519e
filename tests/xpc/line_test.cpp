// The line: rings, the pre-read buffer, device names, the dispatcher and the character-mode
// functions, the link-start watch, DTR and the carrier test on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "include/vlxpc.h"
#include "line/line.h"
#include "link/crc.h"
#include "link/link.h"
#include "platform/serial.h"
#include "platform/serial_lines.h"
#include "xpc_env.h"

namespace {

using namespace xpc;
using xpctest::XpcEnv;

// A port set up on COM1, this process its device owner; the port is entered for the test.
class LineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<XpcEnv>();
        ASSERT_EQ(Val(env_->InitPort("COM1", {"1", "0", "0", "0", "4096", "19200"}, &h_)), 0);
        ASSERT_EQ(XPC_ProcessInit(h_, 1), 0);
        ASSERT_EQ(Enter_Port(h_, true), 0);
    }
    void TearDown() override {
        Leave_Port();
        env_.reset();
    }
    // Puts bytes into the input ring as the device owner's reads would.
    void Incoming(const std::string& bytes) {
        Ring* r = InRing();
        for (char c : bytes) {
            r->data[r->put] = static_cast<uint8_t>(c);
            r->put = static_cast<uint16_t>((r->put + 1) % r->size);
            ++r->used;
        }
        r->free = static_cast<uint16_t>(r->size - r->used);
    }
    DeviceRequest& Req() { return Proc().port->request; }
    uint16_t Fn(uint16_t f, uint16_t user = 0, uint16_t length = 0, void* data = nullptr) {
        Req().user = user;
        Req().length = length;
        Proc().request_data = static_cast<uint8_t*>(data);
        return Do_DevFct(f);
    }
    std::unique_ptr<XpcEnv> env_;
    uint32_t h_ = 0;
};

TEST_F(LineTest, OutputRingIsAllOrNothing) {
    Ring* r = OutRing();
    ASSERT_NE(r, nullptr);
    std::string big(4096, 'x');
    EXPECT_EQ(Write_OutRing(reinterpret_cast<const uint8_t*>(big.data()), 4000), 4000);
    EXPECT_EQ(Write_OutRing(reinterpret_cast<const uint8_t*>(big.data()), 97), 0);  // one more
    EXPECT_EQ(Val(r->used), 4000);
    EXPECT_EQ(Write_OutRing(reinterpret_cast<const uint8_t*>(big.data()), 96), 96);  // exactly
    EXPECT_EQ(Val(r->free), 0);
}

TEST_F(LineTest, InputRingWrapsInOrder) {
    Ring* r = InRing();
    r->take = r->put = 4090;
    std::string text = "0123456789ABCDEF";
    Incoming(text);
    uint8_t out[32] = {};
    EXPECT_EQ(Read_InRing(out, 32), text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), text.size()), text);
    EXPECT_EQ(Val(r->used), 0);
}

TEST(XpcDevice, DeviceNames) {
    EXPECT_EQ(DeviceName(9), "COM9");
    EXPECT_EQ(DeviceName(10), "\\\\.\\COM10");
    // Ports above 99 open their own device.
    EXPECT_EQ(DeviceName(120), "\\\\.\\COM120");
    EXPECT_EQ(plat::serial::DevicePath("\\\\.\\COM120").substr(0, 1), "/");
}

TEST_F(LineTest, ReadDevIsAllOrNothingAndUnReadKeepsOrder) {
    Incoming("abcdef");
    uint8_t buf[16] = {};
    EXPECT_EQ(Read_Dev(buf, 7), 0);  // more than is there: nothing consumed
    EXPECT_EQ(Read_Dev(buf, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    UnRead(reinterpret_cast<const uint8_t*>("XYZ"), 3);
    EXPECT_EQ(Read_Dev(buf, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "XYZdef");
}

TEST_F(LineTest, DispatcherStatuses) {
    Line* l = Proc().line;
    ASSERT_EQ(Val(l->io_mode), 1);
    uint8_t buf[8];
    EXPECT_EQ(Fn(31), 1);
    EXPECT_EQ(Fn(16, 0, 8, buf), 4);  // read in command mode
    EXPECT_EQ(Fn(17, 0, 8, buf), 4);  // write
    EXPECT_EQ(Fn(8), 4);              // DTR functions
    EXPECT_EQ(Fn(9), 4);
    EXPECT_EQ(Fn(7), 0);
    EXPECT_EQ(Fn(6), 0);
    EXPECT_EQ(Fn(13), 0);
    EXPECT_EQ(Fn(3), 0);
    EXPECT_EQ(Val(Req().param1), 1);
    EXPECT_EQ(Fn(15, 1), 4);
    Req().user = 1024;
    EXPECT_EQ(Do_DevFct(15), 3);
    Set_IO_Mode(2, 0);
    EXPECT_EQ(Fn(31), 1);
    EXPECT_EQ(Fn(40), 1);
    EXPECT_EQ(Fn(12), 5);
    Enter_PKT_mode();
    EXPECT_EQ(Fn(31), 1);
    EXPECT_EQ(Fn(16, 0, 8, buf), 6);  // packet mode: not on user channel 0
}

TEST_F(LineTest, LinkStartWatchHandsItsBytesBack) {
    Set_IO_Mode(3, 0);
    // A normal link start frame: STX, n 4, kind 8 channel 0, N(R)/N(S) 0, code 0xFB.
    uint8_t f[13] = {0x02, 4, 0x80, 0, 0xFB};
    const uint16_t crc = Crc16X25(f + 1, 4);
    f[5] = static_cast<uint8_t>(crc);
    f[6] = static_cast<uint8_t>(crc >> 8);
    std::string frame(reinterpret_cast<char*>(f), 7);
    std::string bad = frame;
    bad[5] = static_cast<char>(bad[5] ^ 1);  // a candidate with a bad header check
    const std::string before = "ab" + bad + "c";
    Incoming(before);
    EXPECT_EQ(Fn(25), 33);  // not seen: the bad candidate is passed over
    // The user's read gets every byte the watch consumed, in order.
    uint8_t buf[64] = {};
    ASSERT_EQ(Fn(16, 0, sizeof buf, buf), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), Req().count), before);
    // A good link start is seen and handed back for the frame reader.
    Set_IO_Mode(3, 0);
    Proc().line->watch_count = 0;
    Incoming("z" + frame);
    EXPECT_EQ(Fn(25), 0);
    uint8_t got[7] = {};
    ASSERT_EQ(Read_Dev(got, 7), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 7), frame);
}

// An answering line waits in mode 3 for the caller's link start: the watch itself takes what
// the caller sent from the device (nothing else reads it then).
TEST_F(LineTest, LinkStartWatchReadsTheLine) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string link = env_->dir() + "/COM1";
    ASSERT_EQ(::symlink(name, link.c_str()), 0);
    auto lines = plat::serial::LineSignals::Create(link, plat::serial::kCarrierOn);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(Comm_Open(), 0);
    Set_IO_Mode(3, 0);
    EXPECT_EQ(Fn(25), 33);  // nothing on the line yet
    uint8_t f[7] = {0x02, 4, 0x80, 0, 0xFB};
    const uint16_t crc = Crc16X25(f + 1, 4);
    f[5] = static_cast<uint8_t>(crc);
    f[6] = static_cast<uint8_t>(crc >> 8);
    ASSERT_EQ(::write(master, "\r\n", 2), 2);
    ASSERT_EQ(::write(master, f, sizeof f), static_cast<ssize_t>(sizeof f));
    uint16_t seen = 33;
    for (int i = 0; i < 100 && seen != 0; ++i) {
        ::usleep(10000);
        seen = Fn(25);
    }
    EXPECT_EQ(seen, 0);
    Comm_Close();
    lines.reset();
    ::close(master);
    ::close(slave);
}

// A real pseudo-terminal behind COM1, with a side-band block for its modem lines.
TEST_F(LineTest, KeepDtrAndCarrierLoss) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string link = env_->dir() + "/COM1";
    ASSERT_EQ(::symlink(name, link.c_str()), 0);
    auto lines = plat::serial::LineSignals::Create(link, plat::serial::kCarrierOn);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(Comm_Open(), 0);
    Set_IO_Mode(2, 0);
    Line* l = Proc().line;
    EXPECT_EQ(Fn(8), 0);
    EXPECT_NE(Val(lines->user_lines() & plat::serial::kLineDtr), 0u);
    l->modem_lines |= kKeepDtr;
    EXPECT_EQ(Fn(9), 0);
    EXPECT_NE(Val(l->modem_lines & kDtrDropped), 0u);
    EXPECT_NE(Val(lines->user_lines() & plat::serial::kLineDtr), 0u);  // the device untouched
    l->modem_lines &= ~(kKeepDtr | kDtrDropped);
    EXPECT_EQ(Fn(13), 0);
    EXPECT_EQ(Val(Req().param1), 1);
    l->flags |= kLnCarrierLoss;
    EXPECT_EQ(Fn(13), 0);
    EXPECT_EQ(Val(Req().param1), 0);  // reported once
    EXPECT_EQ(Fn(13), 0);
    EXPECT_EQ(Val(Req().param1), 1);
    lines->SetFarLines(0, plat::serial::kCarrierOn);
    EXPECT_EQ(Fn(13), 0);
    EXPECT_EQ(Val(Req().param1), 0);
    EXPECT_EQ(Fn(9), 0);
    EXPECT_EQ(Val(lines->user_lines() & plat::serial::kLineDtr), 0u);
    Comm_Close();
    ::close(master);
    ::close(slave);
}

TEST_F(LineTest, OpenErrorsAreMapped) {
    EXPECT_EQ(Comm_Open(), 0xA1E);  // no device at $VLCORE_COMDIR/COM1
    const std::string file = env_->dir() + "/COM1";
    testfiles::WriteFile(file, "not a terminal");
    Proc().port->line_state &= ~kLsOpenReported;
    EXPECT_EQ(Comm_Open(), 0xA24);
}

}  // namespace
