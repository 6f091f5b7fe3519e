// Random modem output through the modem machine: the bytes arrive on the line in pieces
// between polls while the machine initialises, identifies the modem, dials and connects, so
// that ModemRead collects and Match_Response and Match_Identity classify every line it makes
// of them. The machine must stay in its states and phases, the response line within its 40
// bytes, one response buffer at most, the command buffer terminated and the pool whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "modem/modem.h"
#include "modem/modem_files.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "scratch_dir.h"
#include "vlcore/network.h"
#include "vlcore/vlcore.h"

namespace {

using namespace xpc;

uint32_t g_port = 0;

int32_t NoSettings(const char*) {
    return 0;
}

void RemoveObjects() {
    plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
    plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
    CorePoolRemove(0x94011430u);
    CorePoolRemove(0x94000001u);
}

void Write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fputs(text, f);
    std::fclose(f);
}

// Puts bytes into the input ring as the device owner's reads would.
void Arrive(const uint8_t* data, size_t n) {
    Ring* r = InRing();
    for (size_t i = 0; i < n && r->free > 0; ++i) {
        r->data[r->put] = data[i];
        r->put = static_cast<uint16_t>((r->put + 1) % r->size);
        ++r->used;
        r->free = static_cast<uint16_t>(r->size - r->used);
    }
}

// What the machine wrote goes nowhere.
void Drain() {
    Ring* r = OutRing();
    r->used = 0;
    r->take = r->put = 0;
    r->free = r->size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "xpcrfuzz" + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    const std::string dir = fuzzscratch::Dir("xpcread");
    ::setenv("VLCORE_DATA", dir.c_str(), 1);
    ::setenv("VLCORE_LOG", dir.c_str(), 1);
    Write(dir + "/m.mdm",
          "[Commands]\nEscape=+++\nInit=ATZ\nInit=ATE0\nIdentify=ATI\nIdentify=ATI3\n"
          "[Responses]\nOK=OK\nError=ERROR\n[Secondary command files]\nm2.mdm=Vorlin\n");
    Write(dir + "/m2.mdm",
          "[Commands]\nEscape=+++\nInit=ATZ\nPreSetup=AT&F\nSetup=ATS0=0\nLevel0=AT&D2\n"
          "Final=AT\nPreDial=ATX4\nDialPrefix=ATDT\nAnswer=ATA\n"
          "[Responses]\nOK=OK\nRing=RING\nConnect,19200,14400=CONNECT 19200*\n"
          "Connect=CONNECT*\nIgnore=*RINGING\nError=ERROR\nBusy=BUSY\nNoDialTone=NO DIAL*\n"
          "NoCarrier=NO CARRIER\nNoAnswer=NO ANSWER\n[Attributes]\nSettleTicks=2\n");
    Proc().ini_number = NoSettings;
    Proc().trace_sink = [](const char*) {};
    std::atexit(RemoveObjects);
    const char* params[] = {"COM1", "1", "0", "0", "0", "4096", "19200", "0", "m.mdm"};
    if (XPC_Init(0, 0, "COM1", 0, 0, "vlxpc.so", 9, params, &g_port) != 0) std::abort();
    if (Enter_Port(g_port, false) != 0) std::abort();
    Proc().port->out_ring = MakeRing();
    Proc().port->in_ring = MakeRing();
    Leave_Port();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (Enter_Port(g_port, false) != 0) std::abort();
    Port* port = Proc().port;
    Proc().sds->tick = 1000;
    // A fresh machine: stopped, its state and timers cleared, the line in command mode.
    Modem_st(kModemStop);
    const uint32_t resp = port->modem.resp_buffer;
    std::memset(&port->modem, 0, sizeof port->modem);
    port->modem.resp_buffer = resp;
    port->modem_state = 0;
    port->modem_options = 0;
    port->dtr_guard = 0;
    port->state_flags &= static_cast<uint16_t>(~kPsNewPort);
    port->pending_listens = data[0] & 1;
    std::strcpy(port->dial_number, "5552");
    Drain();
    InRing()->used = InRing()->take = InRing()->put = 0;
    InRing()->free = InRing()->size;
    Proc().line->pre_count = Proc().line->pre_take = Proc().line->pre_put = 0;
    Modem_st(kModemStart);
    size_t at = 1;
    for (int round = 0; round < 400 && at < size; ++round) {
        const size_t piece = 1 + data[at] % 24;
        ++at;
        const size_t n = piece < size - at ? piece : size - at;
        Arrive(data + at, n);
        at += n;
        // Time passes: sometimes a tick, sometimes past every timer.
        Proc().sds->tick += (data[at - 1] & 0x80) != 0 ? 900 : 3;
        if ((data[0] & 2) != 0 && port->modem.state == kMsD) port->modem_options |= kMoDial;
        const uint16_t result = Modem_st(kModemPoll);
        Drain();
        const ModemRun& m = port->modem;
        if (result > 3 || m.state > kMsB || m.phase > kPhDial || m.resp_length > 40 ||
            m.speed_index > 9 || m.max_index > 9 || m.backoff > 60 ||
            std::strlen(CommandBuffer()) > 256 || Proc().sds->pool_count[kPoolResponse] > 1) {
            std::fprintf(stderr, "bad machine: result %u state %u phase %u length %u\n", result,
                         m.state, m.phase, m.resp_length);
            std::abort();
        }
        if (result != 1) Modem_st(kModemStart);
    }
    Leave_Port();
    if (!Proc().pool->Check()) {
        std::fprintf(stderr, "pool damaged\n");
        std::abort();
    }
    return 0;
}
