// The commands of xpcnet: one table, each command a name, its usage and a routine over the
// words that follow it up to the next "+".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xpc_host.h"

namespace xpcnet {

// What a command works on: the driver and the port it was given.
struct Client {
    xpchost::Driver driver;
    uint32_t port = 0;
    std::string port_name;
};

// A command's outcome: 0 done, 1 the request ended with a failure, 2 bad usage.
using Routine = int (*)(Client& client, const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage;
    Routine routine;
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

}  // namespace xpcnet
