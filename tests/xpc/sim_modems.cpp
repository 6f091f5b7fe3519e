/*
 * Holds two modem command files as literal text, in bracketed sections of Key=value lines; a rig
 * writes them into a data directory before the driver reads them.
 */
#include "sim_modems.h"

namespace xpctest {

const char* const kSimModemFile =
    "[Commands]\n"
    "Escape=+++\n"
    "Init=ATZ\n"
    "Init=ATE1V1\n"
    "Identify=ATI\n"
    "[Responses]\n"
    "OK=OK\n"
    "Error=ERROR\n"
    "[Attributes]\n"
    "Name=Simulated modem\n"
    "[Secondary command files]\n"
    "sim2.mdm=Vorlin modemsim\n";

// The rig must write this text as sim2.mdm, the name listed in the last section of kSimModemFile.
const char* const kSimSecondFile =
    "[Commands]\n"
    "Escape=+++\n"
    "Init=ATZ\n"
    "Setup=ATS0=0\n"
    "Level0=AT&D2\n"
    "Final=AT\n"
    "AnswerMode=ATS0=1\n"
    "DialPrefix=ATDT\n"
    "Answer=ATA\n"
    "[Responses]\n"
    "OK=OK\n"
    "Ring=RING\n"
    "Connect,19200=CONNECT 19200\n"
    "Connect,115200=CONNECT 115200\n"
    "Connect=CONNECT*\n"
    "Error=ERROR\n"
    "Busy=BUSY\n"
    "NoDialTone=NO DIALTONE\n"
    "NoCarrier=NO CARRIER\n"
    "NoAnswer=NO ANSWER\n"
    "[Attributes]\n"
    "Name=Simulated modem, identified\n";

}  // namespace xpctest
