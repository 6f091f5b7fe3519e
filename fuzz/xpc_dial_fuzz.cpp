// Random dial requests (functions 1, 11 and 13) through the site machine: random payload
// sizes around the 676 bytes of a dial, numbers and appended texts with any byte, remote names
// without an end, dial waits and hang-up times, and call script names. A request must end or
// be held as the site request; a number or appended text that a modem does not dial ends it
// with 0xA1C and never becomes the port's number; what the port keeps of the request stays
// within its fields (number and text 127 bytes, remote name 255) and the hang-up times in
// ticks do not wrap; every byte written to the modem is a printable character or CR or LF.
// After the call is aborted and run down and the process has left the port as a client does
// (its dial ended whatever state it was in), the pool and the network-buffer pool are whole.
#include <sys/stat.h>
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
#include "modem/responses.h"
#include "requests/netbfr.h"
#include "scratch_dir.h"
#include "site/site.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"
#include "xpc_port.h"

namespace {

using namespace xpc;
using xpcfuzz::g_port;

constexpr uint32_t kDialPayload = 676;

void Write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fputs(text, f);
    std::fclose(f);
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

CorePool* NetPool() {
    CorePool* p = nullptr;
    CoreNetbfrPool(&p);
    return p;
}

// Takes what the machine wrote to the modem and checks it.
void CheckOutput() {
    Ring* r = OutRing();
    if (r == nullptr) return;
    for (uint16_t i = 0, at = r->take; i < r->used;
         ++i, at = static_cast<uint16_t>((at + 1) % r->size)) {
        const uint8_t c = r->data[at];
        if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F)
            Fail("a control byte reached the modem");
    }
    xpcfuzz::DrainOutput();
}

// The modem answers every command with OK (and a dial with CONNECT).
void Answer(const char* text) {
    Ring* r = InRing();
    if (r == nullptr) return;
    for (const char* c = text; *c != '\0' && r->free > 0; ++c) {
        r->data[r->put] = static_cast<uint8_t>(*c);
        r->put = static_cast<uint16_t>((r->put + 1) % r->size);
        ++r->used;
        r->free = static_cast<uint16_t>(r->size - r->used);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = fuzzscratch::Dir("xpcdial");
    ::setenv("VLCORE_DATA", dir.c_str(), 1);
    ::setenv("VLCORE_LOG", dir.c_str(), 1);
    Write(dir + "/auto.mdm",
          "[Commands]\nEscape=+++\nInit=ATZ\nDialPrefix=ATDT\nDialSuffix=;\nAnswer=ATA\n[Responses]"
          "\nOK=OK\n"
          "Connect,19200=CONNECT 19200\nConnect=CONNECT*\nError=ERROR\nBusy=BUSY\n"
          "NoCarrier=NO CARRIER\n[Attributes]\nSettleTicks=1\n");
    Write(dir + "/call.scr", "send HELLO\\r\nexit 0\n");
    xpcfuzz::SetUpPort("xpcdfuzz", xpcfuzz::NoSettings);
    if (Enter_Port(g_port, false) != 0) std::abort();
    // This process is the device owner: the site machine runs here, on rings of its own.
    Proc().sds->daemon = static_cast<uint32_t>(::getpid());
    Proc().port->out_ring = MakeRing();
    Proc().port->in_ring = MakeRing();
    if (Find_Script(0, "auto.mdm") != 0) std::abort();
    Site_st(kSitePoll, 0);
    Leave_Port();
    return 0;
}

// Input: function pick and flags (1 byte), payload size pick (1 byte), then the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const uint16_t kCodes[4] = {1, 11, 13, 1};
    const uint16_t code = kCodes[data[0] & 3];
    const uint16_t room = static_cast<uint16_t>(
        (data[1] & 0x80) != 0 ? kDialPayload + (data[1] & 0x7F) : (data[1] * 6) % kDialPayload);
    if (Enter_Port(g_port, false) != 0) std::abort();
    Port* port = Proc().port;
    Proc().sds->tick = 1000;
    uint32_t h = 0;
    if (CoreNetbfrAlloc(g_port, room, room, &h) != 0) std::abort();
    XPC_AllocBuffer(h);
    Netbfr b(h);
    b.Put<uint16_t>(nb::kFunction, code);
    b.Put<uint16_t>(nb::kStatus, 0xFFFF);
    const size_t n = size - 2 < room ? size - 2 : room;
    if (b.payload() != nullptr) std::memcpy(b.payload(), data + 2, n);
    // A call script only when the input asks for it: a name that loads is rare otherwise.
    if ((data[0] & 4) != 0 && room >= kDialPayload) std::memcpy(b.payload() + 540, "call.scr", 9);
    uint16_t idle = 0;
    if (room >= 24) std::memcpy(&idle, b.payload() + 22, 2);
    Site_st(kSiteDial, h);

    const bool held = port->requests[3] == h || port->requests[2] == h;
    if ((b.flags() & nb::kCompleted) == 0 && !held) Fail("a dial neither ended nor was held");
    if (port->requests[3] == h) {
        if (strnlen(port->dial_number, sizeof port->dial_number) > 127 ||
            strnlen(port->dial_suffix, sizeof port->dial_suffix) > 127 ||
            strnlen(port->remote_name, sizeof port->remote_name) > 255)
            Fail("a text of the request overran its field");
        if (!Check_DialText(port->dial_number, port->dial_suffix))
            Fail("an undiallable number was kept");
        if (room >= kDialPayload && idle != 0 && port->idle_hangup != uint32_t{idle} * 100u)
            Fail("the idle hang-up time wrapped");
    }
    if (code == 1 && room >= kDialPayload) {
        std::string number(reinterpret_cast<const char*>(b.payload()) + 28,
                           strnlen(reinterpret_cast<const char*>(b.payload()) + 28, 127));
        std::string appended(reinterpret_cast<const char*>(b.payload()) + 412,
                             strnlen(reinterpret_cast<const char*>(b.payload()) + 412, 127));
        if (!Check_DialText(number, appended) && held) Fail("a refused dial was held");
    }
    // The modem machine makes the call with what the port kept: every command is answered
    // with OK, a dial with CONNECT (the site machine's own timers follow the machine's clock,
    // so the modem machine is stepped here on the test's).
    if (port->requests[3] == h) {
        Modem_st(kModemStart);
        for (int round = 0; round < 60; ++round) {
            Ring* out = OutRing();
            bool dialled = false;
            for (uint16_t i = 0, at = out->take; i + 3 < out->used;
                 ++i, at = static_cast<uint16_t>((at + 1) % out->size))
                dialled =
                    dialled || (out->data[at] == 'A' && out->data[(at + 1) % out->size] == 'T' &&
                                out->data[(at + 2) % out->size] == 'D');
            const bool command = out->used != 0;
            CheckOutput();
            if (dialled)
                Answer("\r\nCONNECT 19200\r\n");
            else if (command)
                Answer("\r\nOK\r\n");
            Proc().sds->tick += (data[round % size] & 1) != 0 ? 7 : 150;
            const uint16_t got = Modem_st(kModemPoll);
            if (got != 1) break;
        }
        Modem_st(kModemStop);
    }
    CheckOutput();
    // The call is abandoned and runs down.
    Site_st(kSiteAbort, 0);
    for (int round = 0; round < 40; ++round) {
        Proc().sds->tick += 300;
        Site_st(kSitePoll, 0);
        CheckOutput();
    }
    // The process leaves as a client does: what it still has queued or held ends, and the
    // core frees what it left completed on the port's owner queues.
    Release_ProcessRequests(CurrentProcess());
    for (int slot = 1; slot <= 3; ++slot)
        if (port->requests[slot] == h) Fail("a leaving process's dial was kept");
    if ((b.flags() & nb::kCompleted) == 0) Fail("a leaving process's dial did not end");
    if (CoreProcessTerm(g_port) != 0) Fail("the core does not know the port");
    for (int slot = 1; slot <= 3; ++slot)
        Complete_IO(&port->requests[slot], kErrAborted);
    Free_CallScript();
    InRing()->used = InRing()->take = InRing()->put = 0;
    InRing()->free = InRing()->size;
    Leave_Port();
    XPC_FreeBuffer(h);
    CoreNetbfrFree(h);
    if (!Proc().pool->Check()) Fail("pool damaged");
    if (CorePoolDamaged(NetPool()) != 0) Fail("net pool damaged");
    return 0;
}
