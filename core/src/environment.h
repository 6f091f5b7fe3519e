// What a process of the core reads from its environment at CoreInit, and the state that the
// first CoreInit sets up and the last CoreTerm takes down.
#pragma once

#include <string>

#include "vlcore/types.h"

namespace vlcore {

struct Environment {
    std::string ns;        // VLCORE_NS
    std::string data_dir;  // VLCORE_DATA, absolute, no trailing "/"
    std::string log_dir;   // VLCORE_LOG
    std::string ini_path;  // VORLIN_INI
    std::string home_dir;  // VLCORE_HOME
    std::string clock;     // VLCORE_CLOCK
    bool console = false;  // VLCORE_CONSOLE=1
};

// The environment as read by the first CoreInit (read on first use otherwise, so that
// helpers work in a process that never called CoreInit).
const Environment& Env();
// Whether the namespace text is usable.
bool ValidNamespace(const std::string& ns);
// Reads the environment again (the first CoreInit does; tests that change it call it).
void ReloadEnvironment();

// The number of CoreInit calls not yet ended by CoreTerm.
int InitDepth();

// Set-up and take-down hooks of the parts that keep process state (called by CoreInit and
// the last CoreTerm in order).
void TermSharedObjects();
void TermTempFiles();
void TermStatusLine();
void TermDatabases();

}  // namespace vlcore
