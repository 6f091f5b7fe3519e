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
    uint32_t call_id = 0;                // the call id the last dial gave
    uint32_t char_session = 0;           // the character-mode session "ncc 1" opened
    const volatile int* stop = nullptr;  // set when the user asks the client to stop
};

// A command's outcome: 0 done, 1 the request ended with a failure, 2 bad usage.
using Routine = int (*)(Client& client, const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage;
    Routine routine;
};

const std::vector<Command>& Commands();
// Rows of the table that live beside their own concern.
int Listen(Client& client, const std::vector<std::string>& args);
int Call(Client& client, const std::vector<std::string>& args);
int Ncc(Client& client, const std::vector<std::string>& args);
int CharIO(Client& client, const std::vector<std::string>& args);
// A number of seconds (0 to a day) from a word; false when it is none.
bool ParseSeconds(const std::string& word, double* seconds);
const Command* FindCommand(const std::string& name);

}  // namespace xpcnet
