// The daemon's side of a port inside one process: the entry table that grows by ten, the
// device kept while anything needs it and let go 500 ticks after, and the poll that hands the
// port's phone-call records to the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::XpcEnv;

// COM1 on a pseudo-terminal, this process its device owner.
class PulseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<XpcEnv>(
            std::map<std::string, int32_t>{{"XPC_LOGINITTERM", 1}, {"XPC_SHOW_FLAGS", 1}});
        char name[128];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ASSERT_EQ(::symlink(name, (env_->dir() + "/COM1").c_str()), 0);
        ASSERT_EQ(env_->InitPort("COM1", {"1", "0", "0", "0"}, &port_), 0);
        ASSERT_EQ(XPC_ProcessInit(port_, 1), 0);
    }
    void TearDown() override {
        env_.reset();
        ::close(master_);
        ::close(slave_);
    }
    std::string Log() const { return testfiles::ReadFile(env_->dir() + "/vorlin.log"); }
    std::unique_ptr<XpcEnv> env_;
    uint32_t port_ = 0;
    int master_ = -1, slave_ = -1;
};

TEST_F(PulseTest, TheEntryTableStartsWithOneAndGrowsByTen) {
    ASSERT_EQ(Enter_Port(port_, true), 0);
    EXPECT_EQ(Val(Proc().port->entry_count), 1);
    ASSERT_NE(Find_ProcEntry(), nullptr);
    for (uint32_t fake = 1; fake <= 11; ++fake) {
        ProcEntry* e = Find_XPCProcEntry(false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Val(e->device), kDeviceClosed);
        e->process = 0x7FFF0000u + fake;
        Release_XPCProcEntry();
    }
    EXPECT_EQ(Val(Proc().port->entry_count), 21);
    // The entries made before the table grew are kept, this process's too.
    ProcEntry* mine = Find_ProcEntry();
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(Val(mine->flags) & kPeWriteThread, 0);
    auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(Proc().port->entries));
    int fakes = 0;
    for (uint16_t i = 0; i < Proc().port->entry_count; ++i)
        if (table[i].process > 0x7FFF0000u) {
            ++fakes;
            FreeXPCProcEntry(&table[i], false);
            EXPECT_EQ(Val(table[i].process), 0u);
            EXPECT_EQ(Val(table[i].device2), kDeviceClosed);
        }
    EXPECT_EQ(fakes, 11);
    // A second set-up of the same process adds nothing.
    EXPECT_EQ(SetupXPCProcEntry(port_), 0);
    int mine_count = 0;
    for (uint16_t i = 0; i < Proc().port->entry_count; ++i)
        mine_count += table[i].process == static_cast<uint32_t>(::getpid()) ? 1 : 0;
    EXPECT_EQ(mine_count, 1);
    Leave_Port();
}

// Each need keeps the device; without one it goes once 500 ticks have passed since the last
// need, and another user's wish for the device outweighs every need.
TEST_F(PulseTest, TheDeviceIsKeptWhileNeededAndGoesFiveSecondsAfter) {
    ASSERT_EQ(Enter_Port(port_, true), 0);
    Port* p = Proc().port;
    Line* l = Proc().line;
    ASSERT_NE(Val(p->device), kDeviceClosed);
    Sds* sds = Proc().sds;
    const std::pair<const char*, std::function<void(bool)>> needs[] = {
        {"listen", [&](bool on) { p->pending_listens = on ? 1 : 0; }},
        {"slot 1", [&](bool on) { p->requests[1] = on ? 0x1234 : 0; }},
        {"slot 3", [&](bool on) { p->requests[3] = on ? 0x1234 : 0; }},
        {"mode 4", [&](bool on) { l->io_mode = on ? 4 : 1; }},
        {"keep", [&](bool on) { p->line_state = on ? kLsKeepDevice : 0; }},
        {"script", [&](bool on) { p->modem_options = on ? 0x800 : 0; }},
        {"modem", [&](bool on) { l->modem_lines = on ? kModemHoldsDevice : 0; }},
        {"queued", [&](bool on) { p->site_requests.count = on ? 1 : 0; }},
    };
    for (const auto& [name, set] : needs) {
        SCOPED_TRACE(name);
        set(true);
        sds->tick += 1000;
        EXPECT_TRUE(IsDeviceNeeded(1));
        EXPECT_EQ(Val(p->release_due), sds->tick + 500);
        CorePortWant(port_, 1);
        sds->tick += 600;
        EXPECT_FALSE(IsDeviceNeeded(0));  // not needed, but only a release call lets it go
        EXPECT_NE(Val(p->device), kDeviceClosed);
        CorePortWant(port_, 0);
        set(false);
    }
    p->requests[3] = 0x1234;
    EXPECT_TRUE(IsDeviceNeeded(1));  // the last need
    p->requests[3] = 0;
    sds->tick += 499;
    EXPECT_TRUE(IsDeviceNeeded(1));  // not yet
    EXPECT_NE(Val(p->device), kDeviceClosed);
    sds->tick += 1;
    EXPECT_FALSE(IsDeviceNeeded(1));
    EXPECT_EQ(Val(p->device), kDeviceClosed);
    EXPECT_NE(Val(p->state_flags) & kPsReleasePending, 0);
    const auto lines = env_->TraceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Reset Cause:  Device no longer needed"),
              lines.end());
    Leave_Port();
}

// A call's phone-call record becomes one log line, with a remote's control characters shown
// as "?", and is given back.
TEST_F(PulseTest, ThePollLogsPhoneCalls) {
    CorePool* pool = nullptr;
    ASSERT_EQ(CoreNetbfrPool(&pool), 0);
    uint32_t record = 0;
    ASSERT_EQ(CorePoolAlloc(pool, CORE_PHONE_CALL_SIZE, &record), 0);
    auto* r = static_cast<uint8_t*>(CorePoolBlockPtr(pool, record));
    std::memcpy(r + 12, &port_, 4);
    const uint32_t sent = 1234, received = 567, speed = 19200;
    std::memcpy(r + 46, &sent, 4);
    std::memcpy(r + 50, &received, 4);
    std::memcpy(r + 54, &speed, 4);
    TIMEDATE now;
    CoreTimeNow(&now);
    std::memcpy(r + 26, &now, 8);
    std::memcpy(r + 34, &now, 8);
    std::strcpy(reinterpret_cast<char*>(r) + 324, "HUB\rATH");
    std::strcpy(reinterpret_cast<char*>(r) + 580, "5552");
    auto* head = reinterpret_cast<CorePoolList*>(CorePortBlock(port_) + 616);
    CorePoolListAppend(pool, head, record);
    Poll_Port(port_, CoreTicks());
    const std::string log = Log();
    EXPECT_NE(log.find("Phone call: port COM1, called, number \"5552\", remote \"HUB?ATH\", "
                       "cause 0x0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("bytes 1234 sent 567 received, speed 19200"), std::string::npos);
    EXPECT_EQ(head->first, 0u);
    EXPECT_EQ(CorePoolBlockPtr(pool, record), nullptr);
}

}  // namespace
