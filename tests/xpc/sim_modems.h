// The modem command files the tests give the driver for modemsim's modems: what modemsim
// answers, and the second file that ATI chooses, holding the set-up and dial commands
// ("sim.mdm" and "sim2.mdm" in the data directory).
#pragma once

namespace xpctest {

extern const char* const kSimModemFile;
extern const char* const kSimSecondFile;

}  // namespace xpctest
