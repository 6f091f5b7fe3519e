// Random port parameters carried in a buffer (XPC_QueueIO function 12): the input gives the
// parameter count, the payload's size and the parameter texts (the modem file name and the
// connect script name among them), the payload then holds the count and the texts' addresses
// as a caller in this process would put them. Every request must end; the port's modem files
// must lie in the data directory (a valid modem file and a valid script wait beside it, one
// level up, for a name that climbs out), the compiled files' reference counts must match what
// the port holds, and the pool must stay whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "modem/modem_files.h"
#include "requests/netbfr.h"
#include "scratch_dir.h"
#include "vlcore/memory.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"
#include "xpc_port.h"

namespace {

using namespace xpc;
using xpcfuzz::g_port;

constexpr const char* kModem =
    "[Commands]\nInit=ATZ\nDialPrefix=ATDT\n[Responses]\nOK=OK\nConnect=CONNECT*\n"
    "[Attributes]\nName=Fuzz\n";

std::string g_data;  // the data directory
std::string g_up;    // its parent's scratch directory, where the climbing names lead

void Write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fputs(text, f);
    std::fclose(f);
}

std::string PathOfEntry(uint16_t index) {
    if (index == 0 || index >= 1028) return {};
    const uint32_t h = Proc().sds->modem_handles[index];
    const auto* b = static_cast<const char*>(CoreHandleLock(h));
    const uint32_t size = CoreHandleSize(h);
    std::string path;
    if (b != nullptr && size > kMfPath)
        path.assign(b + kMfPath, strnlen(b + kMfPath, size - kMfPath));
    CoreHandleUnlock(h);
    return path;
}

// The data directory goes before the scratch directory (whose clean-up takes plain files).
void RemoveData() {
    for (const char* name : {"m.mdm", "n.mdm", "bad.mdm", "c.scr", "bad.scr"})
        ::unlink((g_data + "/" + name).c_str());
    ::rmdir(g_data.c_str());
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_up = fuzzscratch::Dir("xpcparams");
    // The data directory is a subdirectory of the scratch directory, so that "../up.mdm"
    // names a real, valid file outside it.
    g_data = g_up + "/data";
    if (::mkdir(g_data.c_str(), 0700) != 0) std::abort();
    std::atexit(RemoveData);
    ::setenv("VLCORE_DATA", g_data.c_str(), 1);
    ::setenv("VLCORE_LOG", g_up.c_str(), 1);
    Write(g_data + "/m.mdm", kModem);
    Write(g_data + "/n.mdm", kModem);
    Write(g_data + "/bad.mdm", "[Commands]\nInit=\\9\nNoSuchKey=1\n");
    Write(g_data + "/c.scr", "send ATZ\\r\nexpect OK 2\nexit 0\n");
    Write(g_data + "/bad.scr", "jump somewhere\n");
    Write(g_up + "/up.mdm", kModem);
    Write(g_up + "/up.scr", "exit 0\n");
    xpcfuzz::SetUpPort("xpcpfuzz", xpcfuzz::NoSettings);
    // Requests need an entry of the calling process on the port: this process is the device
    // owner that polls for itself (no daemon is started, no pulse loop is made).
    XPC_RegisterDaemon(static_cast<uint32_t>(::getpid()), kDaemonPollsItself);
    if (XPC_ProcessInit(g_port, 1) != 0) std::abort();
    // Leaving stops the port's write thread before the shared objects go.
    std::atexit([] { XPC_ProcessInit(g_port, 0); });
    return 0;
}

// Input: count (1 byte), payload size pick (1 byte), then the parameter texts, each ended
// by a NUL (a missing text gives a null address).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t count = data[0] % 24;
    std::vector<std::string> texts;
    for (size_t at = 2; at < size && texts.size() < 24;) {
        const auto* start = reinterpret_cast<const char*>(data + at);
        const size_t n = strnlen(start, size - at);
        texts.emplace_back(start, n);
        at += n + 1;
    }
    const uint32_t whole = 2 + sizeof(const char*) * 24;
    const auto room = static_cast<uint16_t>(data[1] < 0xF0 ? whole : data[1] - 0xF0);
    if (Enter_Port(g_port, false) != 0) std::abort();
    const uint16_t files_before = Proc().port->modem_files[0];
    Leave_Port();

    uint32_t h = 0;
    if (CoreNetbfrAlloc(g_port, room, room, &h) != 0) std::abort();
    XPC_AllocBuffer(h);
    Netbfr b(h);
    b.Put<uint16_t>(nb::kFunction, 12);
    b.Put<uint16_t>(nb::kStatus, 0xFFFF);
    std::vector<uint8_t> payload(whole, 0);
    std::memcpy(payload.data(), &count, 2);
    for (size_t i = 0; i < 24 && i < texts.size(); ++i) {
        const char* address = texts[i].c_str();
        std::memcpy(payload.data() + 2 + i * sizeof address, &address, sizeof address);
    }
    std::memcpy(b.payload(), payload.data(), room < whole ? room : whole);
    XPC_QueueIO(g_port, h);
    if ((b.flags() & nb::kCompleted) == 0) Fail("a parameter request did not end");
    const uint16_t status = b.status();
    if (count > 17 && status != 0xA2B) Fail("more than 17 parameters were taken");
    XPC_FreeBuffer(h);
    CoreNetbfrFree(h);

    if (Enter_Port(g_port, false) != 0) std::abort();
    Port* port = Proc().port;
    uint32_t refs = 0, held = 0;
    for (uint16_t i = 1; i < 1028; ++i)
        refs += Proc().sds->modem_refs[i];
    for (size_t w = 0; w < sizeof port->modem_files / sizeof port->modem_files[0]; ++w) {
        const uint16_t index = port->modem_files[w];  // a field of a packed block: copied
        if (index == 0) continue;
        ++held;
        const std::string path = PathOfEntry(index);
        if (path.rfind(g_data + "/", 0) != 0 || path.find("/..") != std::string::npos)
            Fail("a modem file outside the data directory was read");
    }
    if (refs != held) Fail("the compiled files' references do not match the port's");
    // A request that failed before its modem file was found leaves the port's file alone.
    if (status == kErrModemOpen && port->modem_files[0] != files_before)
        Fail("a refused modem file replaced the port's");
    Leave_Port();
    if (!Proc().pool->Check()) Fail("pool damaged");
    return 0;
}
