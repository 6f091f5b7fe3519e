// What the programs that load the serial port driver share: the driver library and its
// exports, and the ports that vorlin.ini configures ("XPC_PORTS=COM1,COM2" and
// "XPC_PORT_COM1=" the port parameters 1 to 11 as comma-separated decimal texts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xpchost {

// The driver's exports (include/vlxpc.h), taken from vlxpc.so.
struct Driver {
    uint16_t (*Init)(uint16_t, uint16_t, const char*, uint32_t, uint32_t, const char*, uint16_t,
                     const char* const*, uint32_t*) = nullptr;
    uint16_t (*ProcessInit)(uint32_t, uint16_t) = nullptr;
    void (*QueueIO)(uint32_t, uint32_t) = nullptr;
    uint16_t (*Wait)(uint32_t, uint32_t, uint16_t) = nullptr;
    uint16_t (*WaitExtended)(uint32_t, uint32_t, uint16_t) = nullptr;
    uint16_t (*CloseSession)(uint32_t, uint32_t) = nullptr;
    uint16_t (*AllocBuffer)(uint32_t) = nullptr;
    uint16_t (*FreeBuffer)(uint32_t) = nullptr;
    uint16_t (*GetStatus)(uint16_t, uint8_t*) = nullptr;
    uint16_t (*Probe)(uint32_t, uint16_t, const uint32_t*) = nullptr;
    uint16_t (*RegisterDaemon)(uint32_t, uint32_t) = nullptr;
    uint16_t (*DeRegisterDaemon)() = nullptr;
    std::string path;
};

// Loads vlxpc.so from beside the running program; false (with the reason in *error) when it
// or one of its exports is missing.
bool LoadDriver(Driver* driver, std::string* error);

struct PortConfig {
    std::string name;
    std::vector<std::string> params;  // parameter 0 is the name
};

// The ports of vorlin.ini in their order; a port listed without its parameters is left out
// and named in *missing.
std::vector<PortConfig> ConfiguredPorts(std::vector<std::string>* missing);

// Sets the port up in this process: a port that another process registered already is taken
// with its parameters applied again, else the port is made. 0 or the driver's status; the
// port's handle at *handle.
uint16_t SetUpPort(const Driver& driver, const PortConfig& port, uint32_t* handle);

std::vector<std::string> SplitList(const std::string& text, char separator);

}  // namespace xpchost
