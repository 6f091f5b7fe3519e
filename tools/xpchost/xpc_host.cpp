/*
 * Loads the XPC driver library and sets up the ports named in the configuration. LoadDriver must
 * succeed first, as SetUpPort calls through a function pointer it fills in. ConfiguredPorts turns
 * the settings into PortConfig records, whose parameter lists SetUpPort hands to the driver.
 */
#include "xpc_host.h"

#include <cstring>

#include "platform/modules.h"
#include "vlcore/network.h"
#include "vlcore/task.h"

namespace xpchost {
namespace {

constexpr uint16_t kErrNoSuchPort = 0xA25, kErrPortInUse = 0xA1F;

template <class F>
bool Take(plat::ModuleHandle module, const char* name, F* out, std::string* missing) {
    *out = reinterpret_cast<F>(plat::GetProcAddress(module, name));
    // Only the first absent name is kept for the message.
    if (*out == nullptr && missing->empty()) *missing = name;
    return *out != nullptr;
}

}  // namespace

std::vector<std::string> SplitList(const std::string& text, char separator) {
    // Empty items are kept, so positions hold: "a,,b" gives three items, and an empty text gives
    // one empty item.
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(separator, at);
        std::string item =
            text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.erase(0, 1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.pop_back();
        out.push_back(item);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

bool LoadDriver(Driver* d, std::string* error) {
    // The driver is looked for beside the module that holds this very function, found through its
    // address. A module name without a slash falls back to the current directory.
    const std::string self = plat::ModuleFileName(reinterpret_cast<const void*>(&LoadDriver));
    const size_t slash = self.rfind('/');
    d->path = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vlxpc.so";
    plat::ModuleHandle m = plat::LoadLibrary(d->path.c_str());
    if (m == nullptr) {
        *error = "cannot load " + d->path;
        return false;
    }
    std::string missing;
    bool ok = Take(m, "XPC_Init", &d->Init, &missing);
    // Take stands before ok so that it runs even after a failure and every pointer gets a value,
    // null where the name is absent.
    ok = Take(m, "XPC_ProcessInit", &d->ProcessInit, &missing) && ok;
    ok = Take(m, "XPC_QueueIO", &d->QueueIO, &missing) && ok;
    ok = Take(m, "XPC_Wait", &d->Wait, &missing) && ok;
    ok = Take(m, "XPC_WaitExtended", &d->WaitExtended, &missing) && ok;
    ok = Take(m, "XPC_CloseSession", &d->CloseSession, &missing) && ok;
    ok = Take(m, "XPC_AllocBuffer", &d->AllocBuffer, &missing) && ok;
    ok = Take(m, "XPC_FreeBuffer", &d->FreeBuffer, &missing) && ok;
    ok = Take(m, "XPC_GetStatus", &d->GetStatus, &missing) && ok;
    ok = Take(m, "XPC_Probe", &d->Probe, &missing) && ok;
    ok = Take(m, "XPC_RegisterDaemon", &d->RegisterDaemon, &missing) && ok;
    ok = Take(m, "XPC_DeRegisterDaemon", &d->DeRegisterDaemon, &missing) && ok;
    if (!ok) *error = d->path + " lacks " + missing;
    // The library stays loaded until the process ends: it detaches from the shared segment
    // when it goes.
    return ok;
}

std::vector<PortConfig> ConfiguredPorts(std::vector<std::string>* missing) {
    std::vector<PortConfig> out;
    // One byte less than the zeroed array is offered, leaving a closing zero in place.
    char list[512] = {};
    if (CoreIniText("XPC_PORTS", list, sizeof list - 1) == 0) return out;
    for (const std::string& name : SplitList(list, ',')) {
        // Such names are passed over without being reported in missing; a trailing comma, for
        // instance, gives an empty one.
        if (name.empty() || name.size() > 31) continue;
        const std::string key = "XPC_PORT_" + name;
        char value[512] = {};
        if (CoreIniText(key.c_str(), value, sizeof value - 1) == 0) {
            if (missing != nullptr) missing->push_back(name);
            continue;
        }
        PortConfig p;
        p.name = name;
        p.params = SplitList(value, ',');
        // The name itself is the first parameter, so at most 63 of the value's items remain under
        // the limit of 64.
        p.params.insert(p.params.begin(), name);
        if (p.params.size() > 64) p.params.resize(64);
        out.push_back(std::move(p));
    }
    return out;
}

uint16_t SetUpPort(const Driver& d, const PortConfig& port, uint32_t* handle) {
    // The pointers lead into port's own strings, which stay unchanged through the calls.
    std::vector<const char*> params;
    for (const std::string& t : port.params)
        params.push_back(t.c_str());
    const auto count = static_cast<uint16_t>(params.size());
    uint16_t status = kErrNoSuchPort;
    // A port can come or go between the lookup and the call. If creating it fails because it is
    // now in use, the next round looks it up again and tries to join it. Three rounds bound the
    // attempts, and any other status ends them at once.
    for (int round = 0; round < 3 && (status == kErrNoSuchPort || status == kErrPortInUse);
         ++round) {
        uint32_t existing = 0;
        *handle = 0;
        if (CoreFindPort(port.name.c_str(), &existing) == 0 && existing != 0)
            status = d.Init(0, 0, port.name.c_str(), 0, existing, "vlxpc.so", count, params.data(),
                            handle);
        // No port, or one left by processes that have all gone: made anew.
        if (existing == 0 || status == kErrNoSuchPort)
            status =
                d.Init(0, 0, port.name.c_str(), 0, 0, "vlxpc.so", count, params.data(), handle);
    }
    return status;
}

}  // namespace xpchost
