/*
 * Gives a test a private driver environment and takes it down afterwards. The constructor sets the
 * environment variables to a new namespace and scratch directory before it resets the process
 * state and starts the core; the destructor shuts the ports before it removes the shared blocks
 * and pools. Settings and trace lines sit in globals because the driver reaches them through plain
 * function pointers, so environments must not overlap.
 */
#include "xpc_env.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "daemon/daemon.h"
#include "include/vlxpc.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "vlcore/vlcore.h"

namespace xpctest {
namespace {

std::map<std::string, int32_t> g_settings;
std::vector<std::string> g_trace;
std::mutex g_trace_mutex;
std::atomic<int> g_counter{0};

// A name the test did not set reads as 0.
int32_t Lookup(const char* name) {
    auto it = g_settings.find(name);
    return it == g_settings.end() ? 0 : it->second;
}

void Sink(const char* line) {
    std::lock_guard<std::mutex> lock(g_trace_mutex);
    g_trace.emplace_back(line);
}

}  // namespace

XpcEnv::XpcEnv(std::map<std::string, int32_t> settings) {
    // The counter separates environments within one process: process 1234 gets xpct1234n0, then
    // xpct1234n1.
    ns_ = "xpct" + std::to_string(::getpid()) + "n" + std::to_string(g_counter++);
    ::setenv("VLCORE_NS", ns_.c_str(), 1);
    ::setenv("VLCORE_DATA", dir_.path().c_str(), 1);
    ::setenv("VLCORE_LOG", dir_.path().c_str(), 1);
    ::setenv("VLCORE_HOME", dir_.path().c_str(), 1);
    ::setenv("VLCORE_COMDIR", dir_.path().c_str(), 1);
    ::setenv("VORLIN_INI", dir_.File("vorlin.ini").c_str(), 1);
    g_settings = std::move(settings);
    ClearTrace();
    xpc::ResetProcess();
    CoreInit(0, nullptr);  // the core reads this environment's directories
    xpc::Proc().ini_number = Lookup;
    xpc::Proc().trace_sink = Sink;
}

XpcEnv::~XpcEnv() {
    for (uint16_t n = 1; n < 512; ++n) {
        xpc::Port* p = xpc::Find_PortByNumber(n);
        if (p == nullptr) continue;
        // Copied out first, so neither call below needs p to be still valid.
        const uint32_t h = p->core_port;
        XPC_ProcessInit(h, 0);
        XPC_Terminate(h);
    }
    xpc::ResetProcess();
    plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
    CorePoolRemove(0x94011430u);
    CorePoolRemove(0x94000001u);
    plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
    CoreTerm();
    CoreNamespaceClean(ns_.c_str(), nullptr);
    xpc::Proc().ini_number = nullptr;
    xpc::Proc().trace_sink = nullptr;
    g_settings.clear();
}

uint16_t XpcEnv::InitPort(const std::string& name, const std::vector<std::string>& params,
                          uint32_t* handle, uint32_t existing) {
    // The port name is text 0, so two parameters give a count of 3. The pointers borrow from name
    // and params, which outlive the call.
    std::vector<const char*> texts = {name.c_str()};
    for (const std::string& p : params)
        texts.push_back(p.c_str());
    *handle = 0;
    const uint16_t status = XPC_Init(0, 0, name.c_str(), 0, existing, "vlxpc.so",
                                     static_cast<uint16_t>(texts.size()), texts.data(), handle);
    // The test process owns the devices and polls its ports itself: no daemon is started.
    if (xpc::Proc().sds != nullptr && xpc::Proc().sds->daemon == 0)
        XPC_RegisterDaemon(static_cast<uint32_t>(::getpid()), xpc::kDaemonPollsItself);
    return status;
}

std::vector<std::string> XpcEnv::TraceLines() const {
    std::lock_guard<std::mutex> lock(g_trace_mutex);
    // The copy is made under the lock, so tracing can go on while the test reads it.
    return g_trace;
}

void XpcEnv::ClearTrace() {
    std::lock_guard<std::mutex> lock(g_trace_mutex);
    g_trace.clear();
}

// Needs a non-null sds, so a port must be set up first.
void SetSetting(const std::string& key, int32_t value) {
    g_settings[key] = value;
    // The cast keeps the number to 16 bits: 65535 is followed by 0.
    xpc::Proc().sds->settings_seq = static_cast<uint16_t>(xpc::Proc().sds->settings_seq + 1);
    xpc::GetDebugVariables(false);
}

}  // namespace xpctest
